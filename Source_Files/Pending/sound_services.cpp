// Stand-ins for the sound manager and the music player: nothing plays.
#include "mixer.h"
#include "music.h"
#include "sound_manager.h"
#include "resource_manager.h"
#include "standin_hooks.h"
#include "accept_any_parser.h"
#include "game_wad.h"
#include "preferences.h"

void (*standin_sound_played)(int16, const world_location3d*, int16, _fixed) = nullptr;
void (*standin_sounds_detached)(int16) = nullptr;
void (*standin_sound_loaded)(int16) = nullptr;

// Stands in for the sound manager's play_sound; NONE plays nothing.
void play_sound(int16 sound_index, const world_location3d* source, int16 identifier, _fixed pitch)
{
  if (sound_index != NONE && standin_sound_played)
    standin_sound_played(sound_index, source, identifier, pitch);
}

// Stands in for detaching an object's sounds.
void detach_sounds_from_object(int16 identifier)
{
  if (standin_sounds_detached)
    standin_sounds_detached(identifier);
}

// Stands in for loading sounds: there are no samples yet.
void load_sound(int16 sound_index)
{
  if (sound_index != NONE && standin_sound_loaded)
    standin_sound_loaded(sound_index);
}
void load_sounds(const int16* sound_indexes, int16 count)
{
  for (int16 i = 0; i < count; ++i)
    load_sound(sound_indexes[i]);
}

// Stand in for the configured purpose sounds: their built-in indexes.
int16 breathing_sound() { return 6; }
int16 oxygen_warning_sound() { return 7; }
int16 teleport_in_sound() { return 1; }
int16 terminal_logon_sound() { return 141; }
int16 terminal_logoff_sound() { return 142; }
int16 terminal_page_sound() { return 143; }
int16 teleport_out_sound() { return 2; }
int16 crunched_sound() { return 3; }
int16 exploding_sound() { return 198; }

// Stands in for stopping and releasing every sound until the sound manager
// is built.
void stop_all_sounds_and_unload() { report_standin_call("stop_all_sounds_and_unload", {}); }

// Stands in for refreshing the ambient sound channels: nothing to refresh.
void update_ambient_sounds() {}

// Stands in for stopping sounds: nothing plays.
void stop_sounds(int16 identifier, int16 sound_index)
{
  report_standin_call("stop_sounds", {identifier, sound_index});
}

// Stand in for the configured item sounds: their defaults.
int16 got_item_sound() { return 20; }
int16 got_powerup_sound() { return 19; }

// The sound manager's "sounds" element accepts its content silently until it is built.
XML_ElementParser* get_sounds_parser()
{
  static XML_AcceptAnyParser parser("sounds");
  return &parser;
}

void (*standin_directional_sound_played)(int16, angle, int16, _fixed) = nullptr;

// Stands in for a sound attached to nothing; NONE plays nothing.
void play_directional_sound(int16 sound_index, angle direction, int16 volume, _fixed pitch)
{
  if (sound_index != NONE && standin_directional_sound_played)
    standin_directional_sound_played(sound_index, direction, volume, pitch);
}

// Stands in for the choice of a random image's sound: the sound itself.
int16 random_sound_index(int16 sound_index) { return sound_index; }

// Stand in for the sound manager's volume, tracked sounds and button sounds.
void update_tracked_sounds() {}
void set_sound_manager_volume(int16 volume) { standin_says("set_sound_manager_volume", {volume}); }
int16 interface_button_sound(int16 which) { return int16(which + 1); }

// Stand in for the start-up of this subsystem until it is built.
void initialize_sound_manager(const sound_preferences_data*) { standin_says("initialize_sound_manager"); }


// Stands in for the sound manager's default parameters.
void default_sound_parameters(sound_preferences_data* parameters)
{
  std::memset(parameters, 0, sizeof(*parameters));
  parameters->channel_count = 8;
  parameters->volume = 2;
  parameters->flags = 0x3B;
  parameters->pitch = FIXED_ONE;
  parameters->music_volume = 4;
}

// Stands in for the sound manager's records: always there.
bool sound_manager_records_allocated() { return true; }

// Stands in for the device the sound manager opens: open, so that what
// would play reaches the mixer.
bool sound_manager_is_open() { return true; }

bool standin_sound_device_open = false;

// Stands in for the sound manager's device state: closed unless a test opens it.
bool sound_device_is_open() { return standin_sound_device_open; }
