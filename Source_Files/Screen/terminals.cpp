// The level's terminal records, their stored form, and each player's
// progress through a terminal's groups.
#include "terminals.h"

#include <SDL.h>

#include <array>
#include <cstring>

#include "csalerts.h"
#include "csstrings.h"
#include "game_wad.h"
#include "gp2x_buttons.h"
#include "lightsource.h"
#include "map.h"
#include "objects.h"
#include "platforms.h"
#include "player.h"
#include "screen.h"
#include "screen_drawing.h"
#include "script_hooks.h"
#include "script_interpreter.h"
#include "sound_manager.h"
#include "stored_record.h"
#include "terminal_text.h"

namespace {

// Reads and writes the level's terminals in packed form, and moves players through a terminal's
// groups. Unpacked records wait in one shared list, and get_indexed_terminal_data hands them out
// by id. Opening a terminal puts the player in the reading state and enters the first suitable
// group; after that, key handling and the phase countdown drive him on through next_terminal_group
// and goto_terminal_group until the groups run out or something aborts. The per-player states
// share one array, which must be reset by initialize_terminal_manager before it is used, and the
// loaders and savers copy to and from the same array.
constexpr stored_field static_preprocessed_terminal_data_fields[] = {
    STORED_INTEGER(static_preprocessed_terminal_data, total_length),
    STORED_INTEGER(static_preprocessed_terminal_data, flags),
    STORED_INTEGER(static_preprocessed_terminal_data, lines_per_page),
    STORED_INTEGER(static_preprocessed_terminal_data, grouping_count),
    STORED_INTEGER(static_preprocessed_terminal_data, font_changes_count),
};
STORED_LAYOUT(static_preprocessed_terminal_data);

// Six 16-bit integers make the 12 bytes of SIZEOF_terminal_groupings. The size sums for reading
// and packing use that constant, so a field added here has to change it too.
constexpr stored_field terminal_groupings_fields[] = {
    STORED_INTEGER(terminal_groupings, flags),       STORED_INTEGER(terminal_groupings, type),
    STORED_INTEGER(terminal_groupings, permutation), STORED_INTEGER(terminal_groupings, start_index),
    STORED_INTEGER(terminal_groupings, length),      STORED_INTEGER(terminal_groupings, maximum_line_count),
};
STORED_LAYOUT(terminal_groupings);

constexpr stored_field text_face_data_fields[] = {
    STORED_INTEGER(text_face_data, index),
    STORED_INTEGER(text_face_data, face),
    STORED_INTEGER(text_face_data, color),
};
STORED_LAYOUT(text_face_data);

// Eight 16-bit integers and the 32-bit last_action_flag give 20 bytes a player.
constexpr stored_field player_terminal_data_fields[] = {
    STORED_INTEGER(player_terminal_data, flags),
    STORED_INTEGER(player_terminal_data, phase),
    STORED_INTEGER(player_terminal_data, state),
    STORED_INTEGER(player_terminal_data, current_group),
    STORED_INTEGER(player_terminal_data, level_completion_state),
    STORED_INTEGER(player_terminal_data, current_line),
    STORED_INTEGER(player_terminal_data, maximum_line),
    STORED_INTEGER(player_terminal_data, terminal_id),
    STORED_INTEGER(player_terminal_data, last_action_flag),
};
STORED_LAYOUT(player_terminal_data);

STORED_FORM_ROUTINES(player_terminal_data, vassert)

std::vector<terminal_record> map_terminal_records;
// _reading_terminal is 0, so the zeroed array a program starts with would count all players as
// reading terminal 0. allocate_player_terminal_states has to run before anyone asks for a state.
std::array<player_terminal_data, MAXIMUM_NUMBER_OF_PLAYERS> player_terminals;

// Ticks a logon or logoff screen stays before the next group.
const int16 LOGON_PHASE_TICKS = 60;
// Ticks before an interlevel teleport from a terminal.
const int16 INTERLEVEL_TELEPORT_DELAY = 15;
// The width at which information groups count their lines, and the frame
// picture groups count theirs in.
const int32 INFORMATION_LINE_WIDTH = 514;
// Line counts for picture groups are taken against this fixed frame, so they do not change with
// the size at which the terminal is shown.
const screen_rectangle LINE_COUNT_FRAME = {0, 0, 480, 640};

void clear_terminal_state(player_terminal_data& t)
{
  t.flags = 0;
  t.phase = NONE;
  t.state = _no_terminal_state;
  t.current_group = NONE;
  t.level_completion_state = 0;
  t.current_line = 0;
  t.maximum_line = 0;
  t.terminal_id = 0;
  // All bits set means "every key was already down" to terminal_key_flags, so a key held at this
  // moment is not reported as new.
  t.last_action_flag = -1;
}

// Null covers both a missing record and an index outside its groups, NONE included, so callers
// need just one test before using either pointer.
const terminal_groupings* group_at(const terminal_record* record, int32 group)
{
  if (!record || group < 0 || size_t(group) >= record->groupings.size())
    return nullptr;
  return &record->groupings[size_t(group)];
}

// A player's record when his index names one of the game's players.
player_data* player_or_null(int16 player_index)
{
  if (!dynamic_world || player_index < 0 || player_index >= dynamic_world->player_count)
    return nullptr;
  return player_data_at(size_t(player_index));
}

void play_terminal_sound(int16 player_index, int16 sound_index)
{
  // Without a player or an object to attach the sound to, it is played with no place in the world.
  const player_data* player = player_or_null(player_index);
  if (player && player->object_index != NONE)
    sound_at_object(player->object_index, sound_index);
  else
    play_sound(sound_index, nullptr, NONE, FIXED_ONE);
}

// One terminal read from its stored form; false when it does not fit the
// bytes left or its groups and font changes point outside its text.
bool unpack_one_terminal(const uint8*& p, int32& remaining, terminal_record& record)
{
  if (remaining < int32(SIZEOF_static_preprocessed_terminal_data))
    return false;
  static_preprocessed_terminal_data head;
  const uint8* start = p;
  const uint8* after_head = unpack_records(static_preprocessed_terminal_data_layout, p, &head, 1);
  vassert((after_head - start) == static_cast<ptrdiff_t>(SIZEOF_static_preprocessed_terminal_data));
  // Two groups and one font change take 10 + 24 + 6 = 40 bytes, so a total of 100 leaves 60 bytes
  // of text. Both counts are 16-bit and unsigned, so the sum stays well inside an int32.
  const int32 fixed = int32(SIZEOF_static_preprocessed_terminal_data) +
                      int32(SIZEOF_terminal_groupings) * head.grouping_count +
                      int32(SIZEOF_text_face_data) * head.font_changes_count;
  const int32 total = head.total_length;
  // A total below the fixed part would make the text length negative, and one above the remaining
  // bytes would read past the data. Since an accepted total is at least 10, the caller's loop is
  // sure to move forward.
  if (total < fixed || total > remaining)
    return false;
  const int32 text_length = total - fixed;

  record.flags = head.flags;
  record.lines_per_page = head.lines_per_page;
  record.groupings.resize(head.grouping_count);
  record.font_changes.resize(head.font_changes_count);
  const uint8* q = unpack_records(terminal_groupings_layout, after_head, record.groupings.data(),
                                  record.groupings.size());
  q = unpack_records(text_face_data_layout, q, record.font_changes.data(), record.font_changes.size());
  record.text.assign(q, q + text_length);
  // The closing zero is added after the length was taken, and text_length() leaves it out again,
  // so it is neither decoded nor packed.
  record.text.push_back(0);

  for (const terminal_groupings& group : record.groupings)
    if (group.start_index < 0 || group.length < 0 || int32(group.start_index) + group.length > text_length)
      return false;
  // An index equal to text_length is allowed: it is a change that takes effect at the very end of
  // the text.
  for (const text_face_data& face : record.font_changes)
    if (face.index < 0 || face.index > text_length || face.color < 0 || face.color > 7)
      return false;

  p = start + total;
  remaining -= total;
  return true;
}

void goto_terminal_group(int16 player_index, player_terminal_data& t, int16 group_index);

// Steps one group on from the current one, or finds the starting group when there is none yet.
// Running past the last group ends the session.
void next_terminal_group(int16 player_index, player_terminal_data& t)
{
  const terminal_record* record = get_indexed_terminal_data(t.terminal_id);
  if (!record) {
    abort_terminal(player_index);
    return;
  }
  if (t.current_group == NONE) {
    // The first group after the marker that suits the level's state; a
    // terminal without that marker starts at its first group.
    auto first_of = [record](int16 type) -> int16 {
      for (size_t g = 0; g < record->groupings.size(); ++g)
        if (record->groupings[g].type == type)
          return int16(g);
      return NONE;
    };
    // A finished or failed level whose terminal lacks the matching marker falls back to the
    // unfinished one. With groups unfinished, logon, information, end and completion state 0, the
    // marker is group 0 and reading starts at group 1, the logon.
    int16 marker = NONE;
    if (t.level_completion_state == 1)
      marker = first_of(_success_group);
    else if (t.level_completion_state == 2)
      marker = first_of(_failure_group);
    if (marker == NONE)
      marker = first_of(_unfinished_group);
    t.current_group = marker;
  }
  const int32 next = int32(t.current_group) + 1;
  if (next >= int32(record->groupings.size()))
    abort_terminal(player_index);
  else
    goto_terminal_group(player_index, t, int16(next));
  // After an abort the state is no longer reading, so this does nothing then.
  mark_terminal_dirty(player_index);
}

// Makes the group current at its first line and sets how long it stays (phase) and how many lines
// it scrolls through (maximum_line). Sounds, tags and teleports are not carried out here;
// terminal_handle_keys does that on a later pass through its switch.
void goto_terminal_group(int16 player_index, player_terminal_data& t, int16 group_index)
{
  const terminal_record* record = get_indexed_terminal_data(t.terminal_id);
  const terminal_groupings* group = group_at(record, group_index);
  if (!group) {
    abort_terminal(player_index);
    t.maximum_line = 1;
    return;
  }
  t.current_group = group_index;
  t.current_line = 0;
  // The stored count stands unless a case below replaces it with a fresh one.
  int16 maximum_line = group->maximum_line_count;
  switch (group->type) {
    case _logon_group:
    case _logoff_group:
      play_terminal_sound(player_index,
                          group->type == _logon_group ? terminal_logon_sound() : terminal_logoff_sound());
      t.phase = LOGON_PHASE_TICKS;
      break;
    case _unfinished_group:
    case _success_group:
    case _failure_group:
      // Markers are starting points that next_terminal_group steps over. One reached by reading on
      // becomes current but leaves phase and maximum_line as the previous group set them.
      warning_report(CS_FILE, __LINE__, "You shouldn't be coming to this group");
      return;
    case _end_group:
      abort_terminal(player_index);
      t.maximum_line = 1;
      return;
    case _information_group:
      t.phase = NONE;
      // A networked game keeps the stored count, just as open_terminal keeps the stored lines per
      // page, so paging there does not rest on values worked out on one machine.
      if (!game_is_networked)
        maximum_line = count_total_lines(*record, INFORMATION_LINE_WIDTH, group->start_index);
      break;
    case _checkpoint_group:
    case _pict_group:
      t.phase = NONE;
      if (!game_is_networked) {
        // The text box narrows or widens with the group's picture flags, so the same text can wrap
        // to a different number of lines from one group to another.
        const screen_rectangle text_box = calculate_bounds_for_text_box(
            terminal_text_area(LINE_COUNT_FRAME), group->flags);
        maximum_line = count_total_lines(*record, text_box.right - text_box.left, group->start_index);
      }
      break;
    case _timed_group:
      // Here the permutation is a tick count, which count_down_terminal_phase runs down.
      t.phase = group->permutation;
      break;
    default:
      if (group->type >= NUMBER_OF_GROUP_TYPES)
        return;
      t.phase = NONE;
      break;
  }
  t.maximum_line = maximum_line;
}

// Looking back from the group before the current one for the page to show
// when the reader scrolls above the first line.
void scroll_to_previous_group(int16 player_index, player_terminal_data& t, const terminal_record& record)
{
  for (int32 g = int32(t.current_group) - 1; g >= 0; --g) {
    const int16 type = record.groupings[size_t(g)].type;
    if (type == _sound_group || type == _tag_group)
      continue;
    if (type == _logon_group || type == _unfinished_group || type == _success_group || type == _failure_group ||
        type == _end_group || type == _timed_group)
      break;
    goto_terminal_group(player_index, t, int16(g));
    return;
  }
  t.current_line = 0;
}

} // namespace

// ---- Records ----

bool unpack_terminal_records(const uint8* data, int32 length)
{
  // The old records go first, so a failure below leaves an empty list and not the previous level's
  // terminals.
  map_terminal_records.clear();
  if (!data || length <= 0)
    return true;
  std::vector<terminal_record> records;
  const uint8* p = data;
  int32 remaining = length;
  // The data must be used up exactly: 4 stray bytes after the last terminal are too few for a
  // 10-byte head and count as damage.
  while (remaining > 0) {
    terminal_record record;
    if (!unpack_one_terminal(p, remaining, record)) {
      warning_report(CS_FILE, __LINE__, format_into_buffer(shared_text_buffer,
                                                           "terminal #%d is damaged; the level has no terminals",
                                                           int(records.size())));
      return false;
    }
    records.push_back(std::move(record));
  }
  // Records reach the shared list together, after the last one has passed, so one bad terminal
  // discards the good ones before it as well.
  map_terminal_records = std::move(records);
  return true;
}

// Decoding happens in place and does not alter any length, so the size is the same whether or not
// a terminal has been opened.
int32 packed_terminal_data_size()
{
  int32 size = 0;
  for (const terminal_record& record : map_terminal_records)
    size += int32(SIZEOF_static_preprocessed_terminal_data + SIZEOF_terminal_groupings * record.groupings.size() +
                  SIZEOF_text_face_data * record.font_changes.size()) +
            record.text_length();
  return size;
}

void pack_terminal_records(uint8* buffer, int32 size)
{
  vassert(size == packed_terminal_data_size());
  uint8* p = buffer;
  for (const terminal_record& record : map_terminal_records) {
    static_preprocessed_terminal_data head;
    // Flag and text are written as they stand. A terminal already decoded has its flag cleared and
    // is packed as plain text; one not yet opened keeps both the flag and the encoded bytes.
    head.flags = record.flags;
    head.lines_per_page = record.lines_per_page;
    head.grouping_count = uint16(record.groupings.size());
    head.font_changes_count = uint16(record.font_changes.size());
    // A record that came from unpack_terminal_records fits in 16 bits, because its own stored
    // total did.
    head.total_length = uint16(SIZEOF_static_preprocessed_terminal_data +
                               SIZEOF_terminal_groupings * record.groupings.size() +
                               SIZEOF_text_face_data * record.font_changes.size() + size_t(record.text_length()));
    uint8* const p_start = p;
    p = pack_records(static_preprocessed_terminal_data_layout, p, &head, 1);
    vassert((p - p_start) == static_cast<ptrdiff_t>(SIZEOF_static_preprocessed_terminal_data));
    p = pack_records(terminal_groupings_layout, p, record.groupings.data(), record.groupings.size());
    p = pack_records(text_face_data_layout, p, record.font_changes.data(), record.font_changes.size());
    if (record.text_length() > 0)
      memcpy(p, record.text.data(), size_t(record.text_length()));
    p += record.text_length();
  }
  vassert((p - buffer) == static_cast<ptrdiff_t>(size));
}

// Text is decoded on first request. Clearing the flag along with it matters, since a second toggle
// would run over text that is already readable. The pointer goes into the shared list and does not
// outlive the next unpack_terminal_records.
terminal_record* get_indexed_terminal_data(int16 terminal_id)
{
  if (terminal_id < 0 || size_t(terminal_id) >= map_terminal_records.size())
    return nullptr;
  terminal_record& record = map_terminal_records[size_t(terminal_id)];
  if (record.flags & _text_is_encoded_flag) {
    toggle_terminal_text_encoding(record.text.data(), size_t(record.text_length()));
    record.flags &= uint16(~_text_is_encoded_flag);
  }
  return &record;
}

int16 terminal_record_count() { return int16(map_terminal_records.size()); }

// ---- Player states ----

void allocate_player_terminal_states()
{
  for (player_terminal_data& t : player_terminals)
    clear_terminal_state(t);
}

void initialize_terminal_manager() { allocate_player_terminal_states(); }

player_terminal_data* get_player_terminal_data(int16 player_index)
{
  if (player_index < 0 || player_index >= MAXIMUM_NUMBER_OF_PLAYERS)
    assertion_failure(CS_FILE, __LINE__,
                      format_into_buffer(shared_text_buffer, "player index #%d is out of range", player_index));
  return &player_terminals[size_t(player_index)];
}

void load_player_terminal_states(const uint8* data, int16 player_count)
{
  if (player_count <= 0)
    return;
  vassert(player_count <= MAXIMUM_NUMBER_OF_PLAYERS);
  // States of players beyond player_count are left as they were.
  unpack_player_terminal_data(data, player_terminals.data(), size_t(player_count));
  // A state that is neither reading nor away would hold the player at a
  // terminal that no key can leave.
  for (int16 p = 0; p < player_count; ++p)
    if (player_terminals[size_t(p)].state != _reading_terminal)
      player_terminals[size_t(p)].state = _no_terminal_state;
}

void save_player_terminal_states(uint8* buffer, int16 player_count)
{
  if (player_count <= 0)
    return;
  vassert(player_count <= MAXIMUM_NUMBER_OF_PLAYERS);
  pack_player_terminal_data(buffer, player_terminals.data(), size_t(player_count));
}

bool player_at_terminal(int16 player_index)
{
  return get_player_terminal_data(player_index)->state != _no_terminal_state;
}

void mark_terminal_dirty(int16 player_index)
{
  // The lookup is fatal for an index outside the array, even when no terminal is open.
  player_terminal_data* t = get_player_terminal_data(player_index);
  if (t->state != _no_terminal_state)
    t->flags |= _terminal_is_dirty;
}

// ---- Opening and leaving ----

void open_terminal(int16 player_index, int16 terminal_id, int16 completion_state)
{
  // An id without a record gives the logon sound and nothing more; the player's state is
  // untouched.
  terminal_record* record = get_indexed_terminal_data(terminal_id);
  if (!record) {
    play_terminal_sound(player_index, terminal_logon_sound());
    return;
  }
  if (!game_is_networked) {
    screen_rectangle view;
    view_size_destination_rect(2, &view);
    // The page size is worked out from the local view and written into the shared record, so
    // pack_terminal_records will save it. A view 320 high with lines of 12 gives (320 - 36) / 12 -
    // 1 = 22 lines.
    const int16 line_height = interface_font_line_height(4);
    if (line_height > 0)
      record->lines_per_page = int16((view.bottom - view.top - 36) / line_height - 1);
  }
  player_terminal_data& t = *get_player_terminal_data(player_index);
  t.last_action_flag = -1;
  t.phase = NONE;
  t.current_group = NONE;
  t.level_completion_state = completion_state;
  t.terminal_id = terminal_id;
  // This must be set before next_terminal_group: abort_terminal and mark_terminal_dirty do nothing
  // for a player who is not reading, so a terminal with no group to show could not close itself.
  t.state = _reading_terminal;
  t.current_line = 0;
  t.maximum_line = 1;
  next_terminal_group(player_index, t);
}

void leave_terminal(int16 player_index)
{
  player_terminal_data& t = *get_player_terminal_data(player_index);
  if (t.state != _no_terminal_state) {
    // The exit event and the script hook need terminal_id, which the clearing below resets to 0,
    // so they come first.
    raise_terminal_exit_event(t.terminal_id);
    script_hook_terminal_exited(t.terminal_id);
  }
  clear_terminal_state(t);
}

void abort_terminal(int16 player_index)
{
  // A second abort finds the state already cleared and does nothing, so the exit event is not
  // raised twice for one session.
  if (get_player_terminal_data(player_index)->state == _reading_terminal)
    leave_terminal(player_index);
}

void kick_player_from_terminal(int16 player_index)
{
  player_terminal_data& t = *get_player_terminal_data(player_index);
  if (t.state != _no_terminal_state) {
    raise_terminal_exit_event(t.terminal_id);
    script_hook_terminal_exited(t.terminal_id);
    // Just the state changes here. The other fields keep their old values until open_terminal sets
    // them or the record is cleared.
    t.state = _no_terminal_state;
  }
}

// ---- Each tick ----

void terminal_handle_keys(int16 player_index, uint32 action_flags)
{
  player_terminal_data& t = *get_player_terminal_data(player_index);
  if (t.state != _reading_terminal)
    return;
  const terminal_record* record = get_indexed_terminal_data(t.terminal_id);
  const terminal_groupings* group = group_at(record, t.current_group);
  // This also covers a missing record, so the code below can use record freely.
  if (!group) {
    abort_terminal(player_index);
    return;
  }
  const int16 initial_group = t.current_group;
  const int16 initial_line = t.current_line;
  int32 change = 0;
  bool advance = false;

  switch (group->type) {
    case _end_group:
      abort_terminal(player_index);
      break;
    case _interlevel_teleport_group:
      if (player_data* first = player_or_null(0)) {
        // The complement turns a level number of 0 or above negative, level 3 becoming -4, while
        // the polygon of an intralevel teleport is stored unchanged. The destination goes to
        // player 0, whoever is reading.
        first->teleporting_destination = int16(~group->permutation);
        first->delay_before_teleport = INTERLEVEL_TELEPORT_DELAY;
      }
      abort_terminal(player_index);
      break;
    case _intralevel_teleport_group:
      // A player already on his way keeps his destination.
      if (player_data* player = player_or_null(player_index))
        if (!player->delay_before_teleport)
          player->teleporting_destination = group->permutation;
      abort_terminal(player_index);
      break;
    case _sound_group:
      play_terminal_sound(player_index, group->permutation);
      next_terminal_group(player_index, t);
      break;
    case _tag_group:
      switch_tagged_lights(group->permutation, true);
      request_tagged_platforms_state(group->permutation, true);
      next_terminal_group(player_index, t);
      break;
    case _keyless_group_10:
    case _keyless_group_11:
      break;
    default:
      // Later tests overwrite earlier ones: page up beats page down, and next state beats both, so
      // page up with next state moves forward.
      if (action_flags & _terminal_line_up)
        change = -1;
      if (action_flags & _terminal_line_down)
        change = 1;
      if (action_flags & _terminal_page_down) {
        play_terminal_sound(player_index, terminal_page_sound());
        change = record->lines_per_page;
      }
      if (action_flags & _terminal_page_up) {
        play_terminal_sound(player_index, terminal_page_sound());
        change = -record->lines_per_page;
      }
      if (action_flags & _terminal_next_state) {
        play_terminal_sound(player_index, terminal_page_sound());
        change = record->lines_per_page;
        advance = true;
      }
      if (action_flags & _any_abort_key_mask)
        abort_terminal(player_index);
      break;
  }
  // An abort has cleared the record. Going on would treat it as a place in terminal 0 and move
  // that idle state into one of its groups.
  if (t.state != _reading_terminal)
    return;

  t.current_line = int16(t.current_line + change);
  // The group is compared too, since a sound or tag step can change it while the line stays 0.
  if (t.current_group == initial_group && t.current_line == initial_line)
    return;
  if (t.current_line < 0)
    scroll_to_previous_group(player_index, t, *record);
  if (t.current_line >= t.maximum_line) {
    if (int32(t.current_group) + 1 < int32(record->groupings.size()) || advance)
      next_terminal_group(player_index, t);
    else
      t.current_line = int16(t.current_line - change);
  }
  mark_terminal_dirty(player_index);
}

void count_down_terminal_phase(int16 player_index)
{
  player_terminal_data& t = *get_player_terminal_data(player_index);
  if (t.state != _reading_terminal || t.phase == NONE)
    return;
  // A phase of 60 moves on at the 60th call. A timed group with 0 ticks moves on at the first,
  // because 0 - 1 is already below the limit.
  t.phase = int16(t.phase - 1);
  if (t.phase <= 0)
    next_terminal_group(player_index, t);
}

// Reports key presses, not held keys, by comparing with the flags of the previous call. A second
// call while the same keys are down returns none of them, so the result has to be used when it is
// obtained. The buttons are read even when keys is null.
uint32 terminal_key_flags(const uint8* keys)
{
  uint32 pressed = 0;
  if (keys) {
    if (keys[SDLK_UP] || keys[SDLK_PAGEUP])
      pressed |= _terminal_page_up;
    if (keys[SDLK_DOWN] || keys[SDLK_PAGEDOWN])
      pressed |= _terminal_page_down;
    if (keys[SDLK_TAB] || keys[SDLK_KP_ENTER] || keys[SDLK_RETURN] || keys[SDLK_SPACE])
      pressed |= _terminal_next_state;
    if (keys[SDLK_ESCAPE])
      pressed |= _any_abort_key_mask;
  }
  const uint32 buttons = gp2x_read_buttons();
  if (buttons & GP2X_L)
    pressed |= _terminal_page_up;
  if (buttons & GP2X_R)
    pressed |= _terminal_page_down;
  if (buttons & GP2X_B)
    pressed |= _terminal_next_state;
  if (buttons & GP2X_A)
    pressed |= _any_abort_key_mask;

  static int32 no_local_player_keys = 0;
  // The reference ties the memory to the local player's own record, where opening a terminal sets
  // it to -1. The key that opened the terminal therefore has to be released before it can act
  // inside. With no local player, a separate static keeps the memory.
  int32& last = local_player_index >= 0 && local_player_index < MAXIMUM_NUMBER_OF_PLAYERS
                    ? get_player_terminal_data(local_player_index)->last_action_flag
                    : no_local_player_keys;
  // If the last flags were 0x4 and 0x6 is down now, just 0x2 is new.
  const uint32 fresh = pressed & ~uint32(last);
  last = int32(pressed);
  return fresh;
}
