// The preference records: what every subsystem reads of the player's
// settings, without the file that holds them.  One record of each kind lives
// for the whole run; every field is read and written in place through its
// pointer.
#ifndef CORVANE_PREFERENCE_RECORDS_H
#define CORVANE_PREFERENCE_RECORDS_H

#include "ColorParser.h" // rgb_color
#include "cstypes.h"

// The screen mode at the head of the graphics record; the screen code takes
// it whole, and the game flow compares it as one block.
struct screen_mode_data {
  int16 size;         // view-size index
  int16 acceleration; // 0 software rendering (the only one), 1 OpenGL
  bool high_resolution;
  bool fullscreen;
  int16 bit_depth;   // 8, 16 or 32
  int16 gamma_level; // brightness 0 to 7
  int16 unused[8];   // zero
};

struct graphics_preferences_data {
  screen_mode_data screen_mode;
  bool double_corpse_limit;    // the world keeps twice as many dead bodies
  bool experimental_rendering; // read from the file, never written
};

// The chase camera's settings inside the player record.
struct chase_cam_data {
  int16 behind;    // world units behind the eye
  int16 upward;    // added to the height
  int16 rightward; // sideways, positive to the right of the facing
  int16 flags;     // CHASE_CAM_ bits
  float damping;
  float spring;
  float opacity;
};

const int16 CHASE_CAM_FREE = 0x0001;        // not kept inside the map
const int16 CHASE_CAM_FORBIDDEN = 0x0002;   // may not be used
const int16 CHASE_CAM_ON_AT_START = 0x0004; // on when a level starts

// The crosshair's settings inside the player record.
struct crosshair_data {
  rgb_color color;
  uint16 color_pad; // 0
  int16 thickness;
  int16 from_center;
  int16 length;
  int16 shape;
  float opacity;
};

const int PREFERENCES_NAME_LENGTH = 32;

struct player_preferences_data {
  unsigned char name[PREFERENCES_NAME_LENGTH + 1]; // length byte, then the characters
  int16 color;                                     // 0 to 7
  int16 team;                                      // 0 to 7
  uint32 last_time_ran;
  int16 difficulty_level; // 0 to 4
  bool background_music;
  chase_cam_data chase_cam;
  crosshair_data crosshairs;
};

const int NUMBER_OF_KEYS = 21;
const int MAXIMUM_MOUSE_BUTTONS = 5;

// The input devices.
enum { _keyboard_or_game_pad, _mouse_yaw_pitch };

// The modifier bits.
const uint16 _inputmod_interchange_run_walk = 0x0001;    // always run
const uint16 _inputmod_interchange_swim_sink = 0x0002;   // always swim
const uint16 _inputmod_dont_switch_to_new_weapon = 0x0004;
const uint16 _inputmod_invert_mouse = 0x0008;
const uint16 _inputmod_use_button_sounds = 0x0010;
const uint16 _inputmod_dont_auto_recenter = 0x0020;

// Mouse button actions.
enum { _mouse_button_does_nothing, _mouse_button_fires_left_trigger, _mouse_button_fires_right_trigger };

struct input_preferences_data {
  int16 input_device;
  int16 keycodes[NUMBER_OF_KEYS]; // SDL key codes, or 65 to 72 for mouse buttons 1 to 8
  uint16 modifiers;
  _fixed sens_horizontal;
  _fixed sens_vertical;
  bool mouse_acceleration;
  int16 mouse_button_actions[MAXIMUM_MOUSE_BUTTONS];
  uint16 control_scheme; // 0 to 3, 3 the custom one of "./gp2x.conf"
  bool invert;           // swaps looking up and down on the buttons
  bool alternate_column; // held while the alternate-column buttons are down; not in the file
};

// The sound manager's parameters, kept as the sound record.
struct sound_preferences_data {
  int16 channel_count; // 0 to 8
  int16 volume;        // 0 to 8
  uint16 flags;        // SOUND_ bits; others kept as read
  _fixed pitch;        // not in the file
  int16 music_volume;
  int16 unused[8]; // zero
};

const uint16 _stereo_flag = 0x0001;
const uint16 _dynamic_tracking_flag = 0x0002;
const uint16 _ambient_sound_flag = 0x0008;
const uint16 _16bit_sound_flag = 0x0010;
const uint16 _more_sounds_flag = 0x0020;

const int PREFERENCES_PATH_LENGTH = 256;

struct network_preferences_data {
  bool allow_microphone;
  bool game_is_untimed;
  int16 type;      // 0 to 3
  int16 game_type; // 0 to 7
  int16 difficulty_level;
  uint16 game_options;
  int32 time_limit; // ticks
  int16 kill_limit;
  int16 entry_point;
  bool autogather;
  bool join_by_address;
  char join_address[PREFERENCES_PATH_LENGTH];
  uint16 game_port;
  int16 game_protocol; // _network_game_protocol_ring or _star
  bool use_speex_encoder;
  uint16 speex_encoder_quality;
  uint16 speex_encoder_complexity;
  bool use_netscript;
  char netscript_file[PREFERENCES_PATH_LENGTH];
  uint16 cheat_flags;
  bool advertise_on_metaserver;
};

enum { _network_game_protocol_ring, _network_game_protocol_star };

struct environment_preferences_data {
  char map_file[PREFERENCES_PATH_LENGTH];
  char physics_file[PREFERENCES_PATH_LENGTH];
  char shapes_file[PREFERENCES_PATH_LENGTH];
  char sounds_file[PREFERENCES_PATH_LENGTH];
  uint32 map_checksum;
  uint32 physics_checksum;
  uint32 shapes_mod_date;
  uint32 sounds_mod_date;
  char theme_dir[PREFERENCES_PATH_LENGTH];
  bool group_by_directory;
  bool reduce_singletons;
  bool non_vantro_warning; // the world's one-time warnings about foreign data
};

// Set once, never changed; each record lives for the whole run.
extern graphics_preferences_data* graphics_prefs;
extern player_preferences_data* player_prefs;
extern input_preferences_data* input_prefs;
extern sound_preferences_data* sound_prefs;
extern network_preferences_data* network_prefs;
extern environment_preferences_data* environment_prefs;

chase_cam_data* get_chase_cam_settings();
crosshair_data* get_crosshair_settings();

#endif
