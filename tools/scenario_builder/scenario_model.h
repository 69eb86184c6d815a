// A level as a person describes it: named points, convex rooms over them with
// their heights, textures and lights, doors and lifts, liquids, sound images,
// control panels, placed objects, labels and a terminal.  The compiler
// (level_compiler.h) turns it into the level's records; lines, sides and
// everything the world derives from the geometry are worked out there.
//
// Distances are world distances (WU to a world unit), angles 512 to a turn.
// Every "id" handed back by a level's add_ routines is the index of that
// record in its array (rooms are polygons, points are endpoints).
#ifndef CORVANE_SCENARIO_MODEL_H
#define CORVANE_SCENARIO_MODEL_H

#include <stdexcept>
#include <string>
#include <vector>

#include "lightsource.h"
#include "map.h"
#include "media.h"
#include "physics.h"
#include "platforms.h"

namespace scenario {

const world_distance WU = WORLD_ONE;

// A description the compiler cannot turn into a sound level.
class scenario_error : public std::runtime_error {
public:
  explicit scenario_error(const std::string& what) : std::runtime_error(what) {}
};

// Game kinds a level can be started in (entry point flags).
const uint32 ENTRY_SOLO = 0x01;
const uint32 ENTRY_COOPERATIVE = 0x02;
const uint32 ENTRY_CARNAGE = 0x04;
const uint32 ENTRY_CAPTURE = 0x08;
const uint32 ENTRY_KING = 0x10;
const uint32 ENTRY_DEFENSE = 0x20;
const uint32 ENTRY_RUGBY = 0x40;

// The level an automatic exit leads to when it ends the game, won.
const int16 END_OF_GAME = 256;

// Map object kinds.
enum object_kind : int16 {
  OBJECT_MONSTER = _saved_monster,
  OBJECT_SCENERY = _saved_object,
  OBJECT_ITEM = _saved_item,
  OBJECT_PLAYER_START = _saved_player,
  OBJECT_GOAL = _saved_goal,
  OBJECT_SOUND_SOURCE = _saved_sound_source
};

enum class level_form {
  fresh,       // vertices only ('PNTS'); the loader derives the rest
  preprocessed // whole endpoints ('EPNT') and the map indexes ('iidx')
};

inline shape_ref texture(int collection, int frame)
{
  return shape_ref(((collection & 0x1F) << 8) | (frame & 0xFF));
}

// A fraction of full intensity as 16.16.
inline _fixed fraction(double f) { return _fixed(f * FIXED_ONE + (f < 0 ? -0.5 : 0.5)); }

// ---- Lights ----

// One state of a light: function, period (plus a random 0..delta), target
// intensity (plus a random 0..delta).
struct light_state {
  int16 function = _constant_lighting_function;
  int16 period = 30;
  int16 delta_period = 0;
  _fixed intensity = 0;
  _fixed delta_intensity = 0;
};

inline light_state state(int16 function, int16 period, double intensity, int16 delta_period = 0,
                         double delta_intensity = 0)
{
  light_state s;
  s.function = function;
  s.period = period;
  s.delta_period = delta_period;
  s.intensity = fraction(intensity);
  s.delta_intensity = fraction(delta_intensity);
  return s;
}

struct light_plan {
  int16 type = 0;
  bool initially_active = true;
  int16 phase = 0;
  int16 tag = 0;
  light_state primary_active, secondary_active, becoming_active;
  light_state primary_inactive, secondary_inactive, becoming_inactive;
};

// A light that holds one intensity while on and another while off, moving
// smoothly between them over a second when switched.
light_plan steady_light(double on, double off = 0.0);

// ---- Liquids ----

struct liquid_plan {
  int16 type = 0; // 0 water, 1 lava, 2 goo, 3 sewage, 4 the fifth kind
  int16 light = 0; // its surface follows this light: low when off, high when fully on
  world_distance low = 0;
  world_distance high = 0;
  angle current_direction = 0;
  world_distance current_magnitude = 0;
  _fixed minimum_light_intensity = 0;
};

// ---- Rooms ----

struct platform_plan {
  int16 type = 0;
  int16 speed = 0;
  int16 delay = 0;
  world_distance maximum_height = NONE; // NONE: from the neighbours
  world_distance minimum_height = NONE;
  uint32 static_flags = 0;
  int16 tag = 0;
};

// A door: the ceiling comes down to the floor; closed at the start, opened
// by a player's action key or by walking monsters, closing again after its
// delay.
platform_plan door(int16 speed = 2 * WU / 30, int16 delay = 60);
// A lift: the floor moves between the lowest and highest neighbouring floors,
// starting at the bottom; a player standing on it starts it.
platform_plan lift(int16 speed = WU / 30, int16 delay = 90);

struct room_plan {
  std::string name;             // for error messages only
  std::vector<int16> points;    // convex, 3..8 corners, in either turning order
  world_distance floor = 0;
  world_distance ceiling = WU;
  shape_ref floor_texture = NONE_SHAPE;
  shape_ref ceiling_texture = NONE_SHAPE;
  shape_ref wall_texture = NONE_SHAPE; // the walls this room shows
  int16 floor_light = 0;
  int16 ceiling_light = 0;
  int16 type = _polygon_is_normal;
  int16 permutation = 0;
  uint16 flags = 0;
  int16 floor_transfer_mode = 0;
  int16 ceiling_transfer_mode = 0;
  int16 liquid = NONE;
  int16 liquid_light = NONE; // the light the surface is drawn with; NONE: the floor light
  int16 ambient_sound = NONE;
  int16 random_sound = NONE;
  bool is_platform = false;
  platform_plan platform;
};

// ---- Walls with panels ----

// A control panel on the wall of room between its corners a and b.
struct panel_plan {
  int16 room = NONE;
  int16 a = NONE, b = NONE;
  int16 type = 0;        // control panel definition
  int16 permutation = 0; // light, platform room, tag or terminal by class
  uint16 flags = 0;      // besides the control-panel bit
  shape_ref texture = NONE_SHAPE; // NONE_SHAPE: the definition's frame for its state
};

// A wall across an opening between two rooms (their shared line made solid).
struct wall_plan {
  int16 a = NONE, b = NONE;
  bool transparent = false; // a window
};

// ---- Objects, labels, sound images ----

// A monster's map flags: it starts hidden and teleports in when it wakes; it
// sees nothing (only sounds and alerts wake it); it hears nothing.
const uint16 MONSTER_TELEPORTS_IN = 0x0001;
const uint16 MONSTER_BLIND = 0x0004;
const uint16 MONSTER_DEAF = 0x0008;

struct object_plan {
  int16 kind = OBJECT_SCENERY;
  int16 index = 0; // monster, scenery, item or sound type, team, checkpoint
  angle facing = 0; // a sound source's volume
  int16 room = NONE;
  world_coord3d location = {0, 0, 0}; // z above the floor (below the ceiling when hanging)
  uint16 flags = 0;
};

struct annotation_plan {
  int16 type = 0;
  int16 room = NONE;
  world_point2d location = {0, 0};
  std::string text; // at most 63 bytes
};

struct random_sound_plan {
  uint16 flags = 0;
  int16 sound = 0;
  int16 volume = 0, delta_volume = 0;
  int16 period = 0, delta_period = 0;
  angle direction = 0, delta_direction = 0;
  _fixed pitch = FIXED_ONE, delta_pitch = 0;
  int16 phase = 0;
};

// ---- Terminals ----

enum terminal_group_type : int16 {
  TERMINAL_LOGON = 0,
  TERMINAL_UNFINISHED = 1,
  TERMINAL_SUCCESS = 2,
  TERMINAL_FAILURE = 3,
  TERMINAL_INFORMATION = 4,
  TERMINAL_END = 5,
  TERMINAL_INTERLEVEL_TELEPORT = 6,
  TERMINAL_INTRALEVEL_TELEPORT = 7,
  TERMINAL_CHECKPOINT = 8,
  TERMINAL_SOUND = 9,
  TERMINAL_PICTURE = 12,
  TERMINAL_LOGOFF = 13,
  TERMINAL_TIMED = 15,
  TERMINAL_TAG = 16
};

// Group flags: the picture on the right half, or centred.
const int16 TERMINAL_PICTURE_ON_RIGHT = 1;
const int16 TERMINAL_PICTURE_CENTRED = 2;
// Faces of the text.
const int16 TERMINAL_BOLD = 1;
const int16 TERMINAL_ITALIC = 2;
const int16 TERMINAL_UNDERLINE = 4;

struct terminal_group_plan {
  int16 flags = 0;
  int16 type = TERMINAL_INFORMATION;
  int16 permutation = 0;
  std::string text;
  int16 maximum_line_count = 0; // used in network games; 0: counted from the text's lines
};

struct terminal_face_plan {
  int16 index = 0; // text position where the change takes effect
  int16 face = 0;  // bold 1, italic 2, underline 4
  int16 color = 0; // 0..7
};

struct terminal_plan {
  uint16 flags = 0; // bit 0: the text is stored encoded
  int16 lines_per_page = 22;
  std::vector<terminal_group_plan> groups;
  std::vector<terminal_face_plan> faces;
};

// ---- The level ----

struct level {
  std::string name;
  level_form form = level_form::fresh;
  int16 environment_code = 0;
  int16 physics_model = 0;
  int16 landscape = 0;
  int16 mission_flags = 0;
  int16 environment_flags = 0;
  uint32 entry_point_flags = ENTRY_SOLO;

  std::vector<world_point2d> points;
  std::vector<room_plan> rooms;
  std::vector<light_plan> lights;
  std::vector<liquid_plan> liquids;
  std::vector<panel_plan> panels;
  std::vector<wall_plan> walls;
  std::vector<object_plan> objects;
  std::vector<annotation_plan> annotations;
  std::vector<ambient_sound_image_data> ambient_sounds;
  std::vector<random_sound_plan> random_sounds;
  std::vector<terminal_plan> terminals;
  // 64 item rules then 64 monster rules; empty: all zero.  Items lie only
  // where placement puts them: an item object is a place for one.
  std::vector<object_frequency_definition> placement;
  // The level's own player physics ('PXpx'), replacing the physics file's
  // models while the level runs; empty: none.
  std::vector<physics_constants> physics_models;
  // A 'pict' record stored with the level: the scenario's picture whose id
  // is the level's index; empty: none.
  std::vector<uint8> picture;

  int16 point(world_distance x, world_distance y);
  int16 light(const light_plan& light);
  int16 liquid(const liquid_plan& liquid);
  int16 room(const room_plan& room);
  // A rectangular room x0 <= x <= x1, y0 <= y <= y1 over points made (or
  // found) at its corners.
  int16 rectangle(world_distance x0, world_distance y0, world_distance x1, world_distance y1, room_plan room);
  int16 ambient_sound(int16 sound, int16 volume);
  int16 random_sound(const random_sound_plan& sound);
  int16 terminal(const terminal_plan& terminal);
  void panel(const panel_plan& panel);
  // A panel of that definition on room's wall between the points at (ax, ay)
  // and (bx, by).
  void panel(int16 room, world_distance ax, world_distance ay, world_distance bx, world_distance by, int16 type,
             int16 permutation = 0);
  void wall(int16 a, int16 b, bool transparent = false);

  // Objects; z is the height above the room's floor.
  int16 object(int16 kind, int16 index, int16 room, world_distance x, world_distance y, world_distance z = 0,
               angle facing = 0, uint16 flags = 0);
  int16 player_start(int16 room, world_distance x, world_distance y, angle facing, int16 team = 0);
  int16 goal(int16 room, world_distance x, world_distance y, int16 checkpoint);
  int16 scenery(int16 room, world_distance x, world_distance y, int16 scenery_type, angle facing = 0);
  // An item lying there when the level starts: like monster() below, each
  // raises its type's placement rule's initial (and maximum) count.
  int16 item(int16 room, world_distance x, world_distance y, int16 item_type);
  // A monster of the type; flags are the MONSTER_ ones below, z its height
  // above the floor (a flyer's).  Placement puts monsters at their objects
  // only by their type's rule: each one raises the rule's initial (and
  // maximum) count, so that every monster object is filled at the start.
  int16 monster(int16 room, world_distance x, world_distance y, int16 monster_type, angle facing = 0,
                uint16 flags = 0, world_distance z = 0);
  int16 sound_source(int16 room, world_distance x, world_distance y, int16 sound, int16 volume);
  void annotation(int16 room, world_distance x, world_distance y, const std::string& text, int16 type = 0);
  // The placement rule of an item or monster type (the rules are made all
  // zero on first use).
  object_frequency_definition& item_rule(int16 item_type);
  object_frequency_definition& monster_rule(int16 monster_type);

  // The point at (x, y), NONE when there is none.
  int16 point_at(world_distance x, world_distance y) const;
};

} // namespace scenario

#endif
