// The fixtures that go through the terminals module itself: programs of the
// whole engine only.
#include "terminal_fixtures.h"

std::vector<uint8> packed_level_terminals()
{
  std::vector<uint8> bytes(static_cast<size_t>(packed_terminal_data_size()));
  pack_terminal_records(bytes.data(), int32(bytes.size()));
  return bytes;
}

void load_test_terminals(int16 count)
{
  terminal_fixture notes;
  notes.text = "Notes.";
  notes.groups = {terminal_group(_information_group, 0, 6), terminal_group(_end_group)};
  const std::vector<uint8> bytes = pack_terminal_fixtures(std::vector<terminal_fixture>(size_t(count), notes));
  unpack_terminal_records(bytes.data(), int32(bytes.size()));
}

void reset_terminal_states()
{
  allocate_player_terminal_states();
  unpack_terminal_records(nullptr, 0);
}
