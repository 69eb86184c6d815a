// The recorders behind the modules' listeners: installed before main, so
// every test program that reads a record has them from its start.
#include "standin_records.h"

#include "screen_probe.h"

#include "interface.h"
#include "game_window.h"

#include <map>

#include "input_task.h"
#include "map_constructors.h"
#include "shapes.h"
#include "FileHandler.h"
#include "preferences.h"
#include "sound_fixtures.h"
#include "world_call_recorder.h"

namespace {

// Room for many is kept, so that keeping them allocates nothing.
std::vector<sound_manager_request>& sound_calls()
{
  // Built on first use, so a request heard while other static objects are still being initialised
  // finds the list ready.
  static std::vector<sound_manager_request> calls = [] {
    std::vector<sound_manager_request> room;
    // Holds 4096 requests; one more than that and push_back has to reallocate.
    room.reserve(1 << 12);
    return room;
  }();
  return calls;
}

void record_sound(int16 sound_index, const world_location3d* source, int16 identifier, _fixed pitch)
{
  // The braces zero the whole record, so direction and volume read 0 for a sound of this kind.
  sound_manager_request call{};
  call.kind = sound_manager_request::played;
  call.sound_index = sound_index;
  // A null source is a sound without a place: the flag tells it apart from a source that really
  // lies at the origin, as the location stays zero in both.
  call.has_source = source != nullptr;
  if (source)
    call.source = *source;
  call.identifier = identifier;
  call.pitch = pitch;
  sound_calls().push_back(call);
}

void record_detach(int16 identifier)
{
  sound_manager_request call{};
  call.kind = sound_manager_request::detached;
  // Set outright, since the zeroed record would otherwise name sound 0.
  call.sound_index = NONE;
  call.identifier = identifier;
  sound_calls().push_back(call);
}

void record_sound_load(int16 sound_index)
{
  sound_manager_request call{};
  call.kind = sound_manager_request::loaded;
  call.sound_index = sound_index;
  call.identifier = NONE;
  sound_calls().push_back(call);
}

void record_directional_sound(int16 sound_index, angle direction, int16 volume, _fixed pitch)
{
  sound_manager_request call{};
  call.kind = sound_manager_request::directional;
  call.sound_index = sound_index;
  call.identifier = NONE;
  call.pitch = pitch;
  call.direction = direction;
  call.volume = volume;
  sound_calls().push_back(call);
}

void record_sound_stop(int16 identifier, int16 sound_index)
{
  sound_manager_request call{};
  call.kind = sound_manager_request::stopped;
  call.sound_index = sound_index;
  call.identifier = identifier;
  sound_calls().push_back(call);
}

void record_stop_and_unload()
{
  sound_manager_request call{};
  call.kind = sound_manager_request::all_stopped_and_unloaded;
  call.sound_index = NONE;
  call.identifier = NONE;
  sound_calls().push_back(call);
}

// The sound manager's requests, kept in order; a sound of none plays or
// loads nothing and is not kept.
void hear_sound_played(int16 sound_index, const world_location3d* source, int16 identifier, _fixed pitch)
{
  if (sound_index != NONE)
    record_sound(sound_index, source, identifier, pitch);
}
void hear_directional_sound(int16 sound_index, angle direction, int16 volume, _fixed pitch)
{
  if (sound_index != NONE)
    record_directional_sound(sound_index, direction, volume, pitch);
}
void hear_sound_loaded(int16 sound_index)
{
  if (sound_index != NONE)
    record_sound_load(sound_index);
}
// The entries are positional. Stops and detaches go straight to their recorders without the NONE
// filter, because for a stop NONE means any sound and the request still counts.
const sound_request_listener sound_requests_kept = {hear_sound_played, hear_directional_sound, record_sound_stop,
                                                    record_detach,     hear_sound_loaded,      record_stop_and_unload};

// What tests have installed, keyed by sequence_key. The map keeps its keys sorted, so the
// sequences of one collection come out together and in rising order.
std::map<uint16, shape_animation_data>& shape_store()
{
  static std::map<uint16, shape_animation_data> records;
  return records;
}

// Collection and sequence, without the colour table.
inline uint16 sequence_key(uint16 shape) { return uint16(shape & 0x1FFF); }

// The collections built from the store, one per collection it names; the
// sequences it lacks below the last one it has are empty, without sounds.
void install_stored_collections()
{
  std::map<int16, shape_collection*> built;
  for (const auto& entry : shape_store()) {
    // The key's low 8 bits are the sequence and the 5 above them the collection: shape 0x2A03 is
    // stored under 0x0A03, which gives collection 10, sequence 3.
    const int16 collection = int16(entry.first >> 8);
    const size_t sequence = entry.first & 0xFF;
    // A reference into the map: a collection seen for the first time starts as null, and the one
    // allocated below is stored through it.
    shape_collection*& c = built[collection];
    if (!c)
      c = new shape_collection();
    // With only sequences 2 and 5 stored, the first grows the list to 3 and the second to 6,
    // leaving 0, 1, 3 and 4 as empty records.
    if (c->sequences.size() <= sequence) {
      sequence_record empty = sequence_record();
      // A zeroed record would name sound 0 in all three places, and a walk over the collection's
      // sounds would hand that over.
      empty.animation.first_frame_sound = empty.animation.key_frame_sound = empty.animation.last_frame_sound = NONE;
      c->sequences.resize(sequence + 1, empty);
    }
    c->sequences[sequence].animation = entry.second;
  }
  // Goes through every collection number, not just the built ones, so that a collection no longer
  // in the store is replaced by null. The new collection is handed over to install_collection, and
  // whatever pointer comes back is deleted here.
  for (int16 collection = 0; collection < MAXIMUM_COLLECTIONS; ++collection) {
    auto found = built.find(collection);
    delete install_collection(collection, found == built.end() ? nullptr : found->second);
  }
}

std::vector<shapes_collection_request>& collection_requests()
{
  static std::vector<shapes_collection_request> requests;
  return requests;
}

void record_collection_request(int16 collection_code, bool load)
{
  collection_requests().push_back({collection_code, load});
}

std::vector<std::string>& headers_read()
{
  static std::vector<std::string> paths;
  return paths;
}

// A null path is kept as an empty string, since a std::string cannot be made from null, and the
// read still counts as one entry.
void record_headers_read(const char* path) { headers_read().push_back(path ? path : ""); }

// The shapes module's collection requests and the headers it read, kept in
// order.
const shapes_request_listener shapes_requests_kept = {record_collection_request, nullptr, nullptr,
                                                      record_headers_read, nullptr};

// The world's calls into the game flow, as the world's tests see them (they
// hear them typed with world_call_recorder): the state kept as asked; a
// level change just goes on.
void keep_requested_state(int16 new_state) { game_state.state = new_state; }
// The level number is dropped; only the state matters to these tests.
void keep_level_destination(int16) {}
// Answers true once for each requested change: putting the state back to in progress makes the
// next call answer false until a change is asked for again.
bool go_on_at_level_change()
{
  if (game_state.state != _change_level)
    return false;
  game_state.state = _game_in_progress;
  return true;
}
const game_flow_requests world_alone = {keep_requested_state, keep_level_destination, go_on_at_level_change};

std::vector<interface_call>& interface_record()
{
  static std::vector<interface_call> calls = [] {
    std::vector<interface_call> room;
    // Room for 65536 calls before keeping one has to allocate.
    room.reserve(1 << 16);
    return room;
  }();
  return calls;
}

// Stamps the call with the next heard order as it is kept, so its place among whatever else draws
// from that counter can be compared. Arguments a call lacks stay 0.
void keep_interface_call(interface_call::kind_type kind, int32 first = 0, int32 second = 0)
{
  interface_record().push_back({kind, first, second, next_heard_order()});
}

// The listener takes plain function pointers, which carry no data of their own, so the kind is a
// template argument and each kind gets its own function. The variants differ only in the arguments
// they pass on; a flag is kept as 0 or 1.
template <interface_call::kind_type Kind>
void keep_plain() { keep_interface_call(Kind); }
template <interface_call::kind_type Kind>
void keep_one(int16 argument) { keep_interface_call(Kind, argument); }
template <interface_call::kind_type Kind>
void keep_flag(bool argument) { keep_interface_call(Kind, argument); }
template <interface_call::kind_type Kind>
void keep_two(int16 first, int16 second) { keep_interface_call(Kind, first, second); }

// Matched to the listener's members by position, so the order here must follow theirs; two entries
// of the same signature could be swapped without a compile error.
const interface_listener interface_calls_kept = {
    keep_one<interface_call::hud_updated>,
    keep_plain<interface_call::weapon_redraw_flagged>,
    keep_plain<interface_call::ammo_redraw_flagged>,
    keep_plain<interface_call::energy_redraw_flagged>,
    keep_plain<interface_call::oxygen_redraw_flagged>,
    keep_two<interface_call::inventory_item_changed>,
    keep_two<interface_call::inventory_screen_forced>,
    keep_flag<interface_call::interface_collection_requested>,
    keep_flag<interface_call::microphone_indicator_set>,
    keep_one<interface_call::motion_sensor_cleared>,
    keep_plain<interface_call::interface_panel_redrawn>,
    keep_plain<interface_call::hud_blit_flagged>,
};

// Its constructor does the installing, run by the one object defined with it during static
// initialisation. Tests therefore start with the listeners set, the world's requests kept here and
// a game in progress.
struct recorders_installed {
  recorders_installed()
  {
    // The interface's record takes its room now, not in a count of allocations.
    interface_record();
    set_interface_listener(&interface_calls_kept);
    set_sound_request_listener(&sound_requests_kept);
    set_shapes_request_listener(&shapes_requests_kept);
    take_game_flow_requests(true);
    game_state.state = _game_in_progress;
  }
} installed;

} // namespace




// Null takes the recorder's functions away, leaving the requests to the game flow.
void take_game_flow_requests(bool take) { set_game_flow_requests(take ? &world_alone : nullptr); }


// Opening when already open restarts the manager, because start_sound_manager stops it first.
void set_pending_sound_device_open(bool open)
{
  if (!open) {
    stop_sound_manager();
    return;
  }
  sound_preferences_data preferences;
  default_sound_parameters(&preferences);
  start_sound_manager(preferences);
}




// Changes the state alone; whether the game counts as live stays as it was.
void set_pending_game_state(int16 state) { game_state.state = state; }
int16 pending_game_state() { return game_state.state; }
void set_pending_game_played_live(bool live) { game_state.user = live ? _single_player : _replay; }
// The counter can only be advanced, so the difference is passed: from 30 to a count of 100 it
// advances by 70.
void set_pending_input_tick_count(int32 count) { advance_input_tick_count(count - get_input_tick_count()); }





void set_pending_game_state(int16 state, bool played_live)
{
  game_state.state = state;
  game_state.user = played_live ? _single_player : _replay;
}

// Replaces any record of the same collection and sequence, whatever colour table the shape names,
// then builds all stored collections anew.
void install_shape_animation(uint16 shape, const shape_animation_data& data)
{
  shape_animation_data& record = shape_store()[sequence_key(shape)];
  record = data;
  // A view or frame count that is not positive counts as 0, which keeps the product below from
  // turning into a huge size.
  const int views = actual_view_count(data.number_of_views) > 0 ? actual_view_count(data.number_of_views) : 0;
  const int frames = data.frames_per_view > 0 ? data.frames_per_view : 0;
  // 8 views of 6 frames give 48 indexes. Those supplied are kept, missing ones become 0 and any
  // beyond the 48 are cut off.
  record.low_level_shape_indexes.resize(size_t(views * frames), 0);
  install_stored_collections();
}
// The store must be emptied before the rebuild, which then finds nothing and installs null for
// every collection.
void clear_shape_animations()
{
  shape_store().clear();
  install_stored_collections();
}

const std::vector<shapes_collection_request>& shapes_collection_requests() { return collection_requests(); }
void clear_shapes_collection_requests() { collection_requests().clear(); }
const std::vector<std::string>& shapes_headers_read() { return headers_read(); }
void clear_shapes_headers_read() { headers_read().clear(); }



// Hands out the live list: later requests show up in it and a clear empties it. Copy it, or use
// the by-kind version, to keep a snapshot.
const std::vector<sound_manager_request>& sound_manager_requests() { return sound_calls(); }
std::vector<sound_manager_request> sound_manager_requests_of(sound_manager_request::kind_type kind)
{
  std::vector<sound_manager_request> of_kind;
  for (const sound_manager_request& call : sound_calls())
    if (call.kind == kind)
      of_kind.push_back(call);
  return of_kind;
}
void clear_sound_manager_requests() { sound_calls().clear(); }
// Returns only the plain plays, not directional ones, yet clears requests of every kind; read
// stops, loads and detaches before calling this.
std::vector<int16> take_sound_manager_plays()
{
  std::vector<int16> sounds;
  for (const sound_manager_request& call : sound_calls())
    if (call.kind == sound_manager_request::played)
      sounds.push_back(call.sound_index);
  sound_calls().clear();
  return sounds;
}


const std::vector<interface_call>& interface_calls() { return interface_record(); }
// Returns copies, which outlast a later clear.
std::vector<interface_call> interface_calls_of(interface_call::kind_type kind)
{
  std::vector<interface_call> of_kind;
  for (const interface_call& call : interface_record())
    if (call.kind == kind)
      of_kind.push_back(call);
  return of_kind;
}
int count_interface_calls(interface_call::kind_type kind) { return int(interface_calls_of(kind).size()); }
void clear_interface_calls() { interface_record().clear(); }

void clear_interface_and_screen_records()
{
  clear_interface_calls();
  reset_screen_probe();
}
