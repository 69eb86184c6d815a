// What the sound manager, the shapes module and the interface were asked,
// for the tests to read, as the modules' listeners hear it, and the
// test-side settings of the game flow, the sounds and the shapes.
#ifndef CORVANE_STANDIN_RECORDS_H
#define CORVANE_STANDIN_RECORDS_H

#include <cstddef>
#include <string>
#include <vector>

#include "map.h"
#include "shapes.h"
#include "sound_manager.h"


// The world's calls into the game flow (state requests, the level to change
// to, the level change) keep the state as asked, as the world's tests want
// them (the default; they hear the calls typed with world_call_recorder);
// false gives them to the game flow itself.
void take_game_flow_requests(bool take);

// Sounds: the sound manager started with the default preferences, its
// device paused, or stopped (closed at first).
void set_pending_sound_device_open(bool open);



// The game flow: its state, whether the game is played live (a game in
// progress, played live, until a test says).
void set_pending_game_state(int16 state);
void set_pending_game_state(int16 state, bool played_live);
int16 pending_game_state();
void set_pending_game_played_live(bool live);
// The real input side's tick count, set as if it had produced that many
// words.
void set_pending_input_tick_count(int32 count);




// Shapes: the animation records sequence_animation_info answers with.  The
// index table is sized to the views of the view kind times the frames per
// view (missing entries become 0).
void install_shape_animation(uint16 shape, const shape_animation_data& data);
void clear_shape_animations();

// Shapes: the sounds of the sequences installed above, first-frame,
// key-frame and last-frame, sequence by sequence, are what walking a
// collection's sequence sounds hands over.

// Shapes: the collection requests the shapes module was given, in order,
// from whichever caller (the world's own are heard typed by
// world_call_recorder).
struct shapes_collection_request {
  int16 collection_code;
  bool load;
};
const std::vector<shapes_collection_request>& shapes_collection_requests();
void clear_shapes_collection_requests();
// Shapes: the files whose collection headers were read, by path, in order.
const std::vector<std::string>& shapes_headers_read();
void clear_shapes_headers_read();


// Sounds: what the sound manager was asked to play, stop, detach and load,
// in order, from whichever caller, as its listener hears it (the world's own
// sounds are heard typed by world_call_recorder too); a directional sound
// (attached to nothing) has a direction and a volume instead of a source.
// A sound of none is not kept.
struct sound_manager_request {
  enum kind_type { played, detached, loaded, directional, stopped, all_stopped_and_unloaded } kind;
  int16 sound_index; // NONE for a detach; for a stop, NONE for any
  bool has_source;
  world_location3d source;
  int16 identifier; // for a stop, NONE for any
  _fixed pitch;
  angle direction;
  int16 volume;
};
// The requests of one kind, in order.
std::vector<sound_manager_request> sound_manager_requests_of(sound_manager_request::kind_type kind);
const std::vector<sound_manager_request>& sound_manager_requests();
void clear_sound_manager_requests();
// The sounds played since the last clear, in order; the record is cleared.
std::vector<int16> take_sound_manager_plays();

// The interface: its calls, from whichever caller, in order, as its
// listener hears them (the world's own are heard typed by
// world_call_recorder too).  Room for many is kept, so that keeping them
// allocates nothing.
struct interface_call {
  enum kind_type {
    hud_updated,
    weapon_redraw_flagged,
    ammo_redraw_flagged,
    energy_redraw_flagged,
    oxygen_redraw_flagged,
    inventory_item_changed,
    inventory_screen_forced,
    interface_collection_requested,
    microphone_indicator_set,
    motion_sensor_cleared,
    interface_panel_redrawn,
    hud_blit_flagged
  } kind;
  int32 first, second; // the arguments, in order; 0 where there is none
  uint32 order;        // when it was heard (next_heard_order)
};
const std::vector<interface_call>& interface_calls();
std::vector<interface_call> interface_calls_of(interface_call::kind_type kind);
int count_interface_calls(interface_call::kind_type kind);
void clear_interface_calls();

// The interface's calls and the screen probe's messages and view marks,
// none.
void clear_interface_and_screen_records();

#endif
