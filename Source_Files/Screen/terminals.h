// Terminals: the level's terminal texts and each player's reading state.
#ifndef CORVANE_TERMINALS_H
#define CORVANE_TERMINALS_H

#include <cstddef>
#include <vector>

#include "cstypes.h"
#include "terminal_text_encoding.h"
#include "world_services.h"

const size_t SIZEOF_static_preprocessed_terminal_data = 10;
const size_t SIZEOF_terminal_groupings = 12;
const size_t SIZEOF_text_face_data = 6;

// Group types.
enum {
  _logon_group,
  _unfinished_group,
  _success_group,
  _failure_group,
  _information_group,
  _end_group,
  _interlevel_teleport_group,
  _intralevel_teleport_group,
  _checkpoint_group,
  _sound_group,
  _keyless_group_10, // keys do nothing
  _keyless_group_11,
  _pict_group,
  _logoff_group,
  _frame_only_group_14, // scrolls, only the frame drawn
  _timed_group,
  _tag_group,
  NUMBER_OF_GROUP_TYPES
};

// Group flags: where the group's picture goes.
const int16 _draw_object_on_right = 0x0001;
const int16 _center_object = 0x0002;

// Face bits of a font change.
const int16 _bold_text = 0x0001;
const int16 _italic_text = 0x0002;
const int16 _underline_text = 0x0004;

// Terminal record flags.
const uint16 _text_is_encoded_flag = 0x0001;

// Terminal states.
enum { _reading_terminal, _no_terminal_state };

// The terminal keys, in a player's action flags while he reads.
const uint32 _terminal_page_up = 0x2;
const uint32 _terminal_page_down = 0x4;
const uint32 _terminal_line_up = 0x8000;
const uint32 _terminal_line_down = 0x10000;
const uint32 _terminal_next_state = 0x1000000;
const uint32 _any_abort_key_mask = 0x4000000;

struct terminal_groupings {
  int16 flags;
  int16 type;
  int16 permutation; // a picture, sound, level, polygon, tag or tick count by type
  int16 start_index;
  int16 length;
  int16 maximum_line_count;
};

struct text_face_data {
  int16 index; // text position where the change takes effect
  int16 face;
  int16 color; // 0..7: interface colour 18 + color
};

// The stored head of one terminal.
struct static_preprocessed_terminal_data {
  uint16 total_length;
  uint16 flags;
  int16 lines_per_page;
  uint16 grouping_count;
  uint16 font_changes_count;
};

struct terminal_record {
  uint16 flags;
  int16 lines_per_page;
  std::vector<terminal_groupings> groupings;
  std::vector<text_face_data> font_changes;
  // The text as stored, followed by one zero byte that is not part of it,
  // so that every walk through it stops inside the buffer.
  std::vector<uint8> text;
  int32 text_length() const { return int32(text.empty() ? 0 : text.size() - 1); }
};

struct player_terminal_data {
  int16 flags;
  int16 phase; // ticks, NONE for none
  int16 state;
  int16 current_group;
  int16 level_completion_state;
  int16 current_line;
  int16 maximum_line;
  int16 terminal_id;
  int32 last_action_flag;
};

// The terminal frame the screen hands over.
struct view_terminal_data {
  int16 top, left, bottom, right;
  int16 vertical_offset;
};

// Start-up: every player not at a terminal.
void initialize_terminal_manager();
void allocate_player_terminal_states();

// Whether the player has a terminal open.
bool player_at_terminal(int16 player_index);
// One tick of a reading player's keys; may set the player's teleport.
void terminal_handle_keys(int16 player_index, uint32 action_flags);
void count_down_terminal_phase(int16 player_index);
// Ends the player's session (an open terminal raises its exit event).
void leave_terminal(int16 player_index);
// Leaves only while reading.
void abort_terminal(int16 player_index);
// Ends the session because the player was hurt.
void kick_player_from_terminal(int16 player_index);
void mark_terminal_dirty(int16 player_index);
// Opens the terminal for the player; completion_state is the level's
// mission state (0 not finished, 1 finished, 2 failed).
void open_terminal(int16 player_index, int16 terminal_id, int16 completion_state);
// The terminal keys newly pressed by the local player, from SDL's key state.
uint32 terminal_key_flags(const uint8* keys);

// The player's state; an index outside 0..7 is fatal.
player_terminal_data* get_player_terminal_data(int16 player_index);
// The record, its text decoded, or null for an id with none.
terminal_record* get_indexed_terminal_data(int16 terminal_id);
int16 terminal_record_count();

// Replaces the level's terminal records (length 0: none).  Damaged data
// leaves the level without terminals, with a warning; false then.
bool unpack_terminal_records(const uint8* data, int32 length);
// Restores each player's terminal state, 20 bytes a player.
void load_player_terminal_states(const uint8* data, int16 player_count);
// The level's terminal records in their packed form, for saved games: its
// size in bytes, and the records packed into a buffer of that size.
int32 packed_terminal_data_size();
void pack_terminal_records(uint8* buffer, int32 size);
// Each player's terminal state packed, 20 bytes a player.
void save_player_terminal_states(uint8* buffer, int16 player_count);

// Draws the viewed player's terminal into the drawing surface when it needs
// redrawing.
void render_computer_interface(const view_terminal_data* frame);

#endif
