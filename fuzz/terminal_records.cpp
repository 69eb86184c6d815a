// Fuzz target: a level's terminal chunk ('term') as a level load reads it,
// then each terminal read through by a player.  Accepted data packs back to
// the same bytes; every group is laid out into pages and entered, and its
// keys are pressed, without the walk leaving the records.  Refused data
// leaves the level without terminals.
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "game_wad.h"
#include "map.h"
#include "player.h"
#include "terminal_text.h"
#include "terminals.h"

namespace {

int narrow(uint8) { return 6; }

// Every page of the group at the width, up to the lines the text holds.
void lay_out(const terminal_record& record, const terminal_groupings& group, int32 width)
{
  const int16 lines = count_total_lines(record, width, group.start_index, narrow);
  for (int16 first = 0; first <= lines && first < 64; first = int16(first + 8))
    for (const text_range& line : page_line_ranges(record, group, width, first, narrow))
      if (line.start < group.start_index || line.end > int32(group.start_index) + group.length ||
          line.end < line.start)
        fuzz::fail("a line [%d, %d) outside its group", int(line.start), int(line.end));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::prepare_process();
  allocate_world_records();
  dynamic_world->player_count = 0;
  allocate_player_terminal_states();
  game_is_networked = size > 0 && (data[0] & 1);

  if (!unpack_terminal_records(data, int32(size))) {
    if (terminal_record_count() != 0 || packed_terminal_data_size() != 0)
      fuzz::fail("refused terminal data left %d terminals", int(terminal_record_count()));
    return 0;
  }
  std::vector<uint8> again(static_cast<size_t>(packed_terminal_data_size()));
  pack_terminal_records(again.data(), int32(again.size()));
  if (again != std::vector<uint8>(data, data + size))
    fuzz::fail("%zu bytes of terminals packed back as %zu other bytes", size, again.size());

  for (int16 id = 0; id < terminal_record_count(); ++id) {
    const terminal_record* record = get_indexed_terminal_data(id);
    for (const terminal_groupings& group : record->groupings)
      for (int32 width : {1, 307, 514})
        lay_out(*record, group, width);
    for (int16 completion = 0; completion < 3; ++completion) {
      open_terminal(0, id, completion);
      const uint32 keys[] = {_terminal_line_down, _terminal_page_down, _terminal_page_up, _terminal_line_up,
                             _terminal_next_state, 0};
      for (int step = 0; step < 200 && player_at_terminal(0); ++step) {
        terminal_handle_keys(0, keys[step % 6]);
        count_down_terminal_phase(0);
        const player_terminal_data* t = get_player_terminal_data(0);
        if (player_at_terminal(0) && (t->current_group < -1 || t->current_group >= int16(record->groupings.size())))
          fuzz::fail("terminal %d reads group %d of %zu", int(id), int(t->current_group), record->groupings.size());
      }
      leave_terminal(0);
    }
  }
  unpack_terminal_records(nullptr, 0);
  return 0;
}
