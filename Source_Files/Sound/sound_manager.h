// The sound manager: sounds at places and on objects, ambient sounds.
#ifndef CORVANE_SOUND_MANAGER_H
#define CORVANE_SOUND_MANAGER_H

#include <cstddef>
#include <string>
#include <vector>

#include "world.h"

class XML_ElementParser;

// Plays the sound (NONE: nothing); with a source its volume and pan follow
// the listener, with an identifier (an object) it follows that object; a
// null source is heard as local.
void play_sound(int16 sound_index, const world_location3d* source, int16 identifier, _fixed pitch);
// A sound attached to nothing; direction NONE gives no pan.
void play_directional_sound(int16 sound_index, angle direction, int16 volume, _fixed pitch);
// Stops every playing sound that matches both; NONE matches any, so (NONE,
// NONE) stops all, the ambient channels included.
void stop_sounds(int16 identifier, int16 sound_index);
// The sound to play for a random sound image's sound, or NONE.
int16 random_sound_index(int16 sound_index);
// Makes sure the sound's samples are loaded; NONE, and any call while sound
// is off, do nothing.
void load_sound(int16 sound_index);
void load_sounds(const int16* sound_indexes, int16 count);
// The sounds configured for these purposes.
int16 breathing_sound();
int16 oxygen_warning_sound();
int16 teleport_in_sound();
int16 teleport_out_sound();
int16 crunched_sound();
int16 exploding_sound();

// Stops every sound and releases all loaded sound data.
void stop_all_sounds_and_unload();

// The object's sounds play on without following it.
void detach_sounds_from_object(int16 identifier);
// Refreshes the ambient sound channels from the sources around the listener.
void update_ambient_sounds();

// The sounds configured for picking up items and powerups.
int16 got_item_sound();
int16 got_powerup_sound();

// The "sounds" element for the configuration tree.
XML_ElementParser* get_sounds_parser();

struct sound_preferences_data;
// Clears the parameters, then the default channels, volumes, flags and pitch.
void default_sound_parameters(sound_preferences_data* parameters);
// Whether the sound manager's records exist, which a sounds file is read into.
bool sound_manager_records_allocated();
// Reads the default sounds file and opens the device as the preferences say;
// without a sounds file every call here does nothing for the run.
void initialize_sound_manager(const sound_preferences_data* preferences);
// Clamps the record in place and applies it, closing and reopening the device.
void set_sound_manager_parameters(sound_preferences_data* parameters);
void set_sound_active(bool active);
// Whether the sound manager is initialized and its audio device open.
bool sound_device_is_open();
// Follows moving sources, frees finished channels, refreshes ambient sounds.
void update_tracked_sounds();
// The master volume for a volume preference of 0..8.
void set_sound_manager_volume(int16 volume);
// Plays the sound at a volume 0..8 and waits (a bounded time) while it plays.
void play_sound_at_volume(int16 volume, int16 sound_index);
// One step down or up in the record and the master volume, then the sound;
// true when the volume changed.
bool lower_master_volume(sound_preferences_data* preferences, int16 sound_index);
bool raise_master_volume(sound_preferences_data* preferences, int16 sound_index);
bool sound_is_playing(int16 sound_index);
// The interface's button sounds: 0 success, 1 failure, 2 inoperative.
int16 interface_button_sound(int16 which);
int16 terminal_logon_sound();
int16 terminal_logoff_sound();
int16 terminal_page_sound();
int16 adjust_volume_sound();
int16 button_success_sound();
int16 button_failure_sound();
int16 button_inoperative_sound();
int16 ogl_reset_sound();

// The sounds ZML's "sound" elements recorded.
struct custom_sound_option {
  int16 index;
  int16 slot;
  std::string file;
};
const std::vector<custom_sound_option>& custom_sound_options();

// Who hears the requests the rest of the program makes, as they are made,
// whether sound is on or not: one entry for each kind of request, any of
// them left null.
struct sound_request_listener {
  void (*sound_played)(int16 sound_index, const world_location3d* source, int16 identifier, _fixed pitch);
  void (*directional_sound_played)(int16 sound_index, angle direction, int16 volume, _fixed pitch);
  void (*sounds_stopped)(int16 identifier, int16 sound_index);
  void (*sounds_detached)(int16 identifier);
  void (*sound_loaded)(int16 sound_index);
  void (*all_sounds_stopped_and_unloaded)();
};
// Installs the listener (the caller keeps it alive; null, none); returns the
// one it replaces.
const sound_request_listener* set_sound_request_listener(const sound_request_listener* listener);

// Defined with the sounds file, the sound resources and the mixer; declared
// here for their callers.
class FileSpecifier;
// Reads a sounds file into the definition table; false when it is none.
bool open_sound_file(FileSpecifier& file);
// A picture's 'snd ' resource on the sound resource channel, and its stop.
class ResourceBlock;
void play_sound_resource(ResourceBlock& resource);
void stop_sound_resource();

#endif
