// The pictures of the sample shapes, drawn from code: canvases of palette
// values, palettes of hue runs, and the painters of textures, landscapes,
// creatures, items, projectiles, effects, scenery and weapons in hand.
// Everything is integer arithmetic and a fixed hash, so the pictures are
// the same on every machine.
#ifndef CORVANE_SCENARIO_SAMPLE_SHAPES_ART_H
#define CORVANE_SCENARIO_SAMPLE_SHAPES_ART_H

#include <vector>

#include "cstypes.h"
#include "shapes_writer.h"

namespace scenario {
namespace art {

// A picture of palette values, row after row; 0 is transparent.
struct canvas {
  canvas(int width, int height, uint8 fill = 0);
  void put(int x, int y, uint8 value); // outside: nothing
  uint8 at(int x, int y) const;        // outside: 0
  int width, height;
  std::vector<uint8> pixels;
};

// A palette is a list of hues; each hue is a run of SHADES colours from its
// full brightness down, so that the colours of a hue darken along one run.
// The value of hue h at shade s is 3 + h * SHADES + s; values 0 to 2 are the
// table's unused colours.
const int SHADES = 8;
uint8 ink(int hue, int shade);
struct rgb {
  uint16 red, green, blue;
  bool luminous = false; // glows in the dark (self-luminous)
};
// One colour table of the hues.  The 8-bit versions' colours are coarser:
// each component is rounded to a sixth of full scale.
std::vector<shape_color> palette_table(const std::vector<rgb>& hues, bool eight_bit);

// Noise and waves.
uint32 hash(uint32 a, uint32 b, uint32 c = 0);
// A sine of angle in 256ths of a turn, -64..64.
int wave(int angle);

// Drawing; shades are clamped to 0..SHADES-1.
void fill_rect(canvas& c, int x0, int y0, int x1, int y1, int hue, int shade);
// A filled ellipse lit from the upper left: brighter toward the light.
void fill_ellipse(canvas& c, int cx, int cy, int rx, int ry, int hue, int shade, bool lit = true);
void thick_line(canvas& c, int x0, int y0, int x1, int y1, int radius, int hue, int shade);

// Textures, 128 x 128, in the wall hues.
enum wall_hue {
  H_STONE,
  H_BRICK,
  H_METAL,
  H_WOOD,
  H_WATER,
  H_LAVA,
  H_SLIME,
  H_SKY,
  H_LAMP,
  H_RED,
  H_GREEN,
  H_TILE,
  H_CLOUD,
  WALL_HUE_COUNT
};
enum class texture_kind {
  switch_on,
  switch_off,
  recharger_on,
  recharger_off,
  terminal,
  stone,
  bricks,
  panels,
  door,
  heavy_door,
  grate,
  deck,
  lift,
  tiles,
  wall_tiles,
  mosaic,
  flagstone,
  beams,
  lights,
  vault,
  water,
  lava,
  sewage,
  sky
};
const int TEXTURE_SIZE = 128;
canvas texture(texture_kind kind, uint32 seed);

// Landscapes, 256 wide and 128 high, in the landscape hues.
enum landscape_hue { L_SKY_HIGH, L_SKY_LOW, L_FAR, L_NEAR, L_SUN, L_SPARK, LANDSCAPE_HUE_COUNT };
const int LANDSCAPE_WIDTH = 256, LANDSCAPE_HEIGHT = 128;
canvas landscape(int which);

// Sprites, in the sprite hues.
enum sprite_hue { S_BODY, S_TRIM, S_GLOW, S_FLASH, S_BLOOD, S_DARK, SPRITE_HUE_COUNT };

enum class body_kind { humanoid, floater, robot, beast, spider, tank, cloaked };
struct creature_look {
  body_kind body;
  int width, height; // pixels
  bool armed;        // a gun in the hand, else claws or a staff
  bool staff;
};
enum class pose { stand, step_a, step_b, melee, ranged, hit, dying, dead, teleport, legs, torso, torso_firing };
// View 0 faces the viewer, 2 shows the right side, 4 the back; stage counts
// the frames of a dying, teleport or legs sequence, and for a torso the
// weapon held.
canvas creature(const creature_look& look, int view, pose p, int stage);

// Small things, drawn from a number that varies them.
canvas item(int kind, int variant);       // 32 x 32
canvas projectile(int variant, int frame); // 16 x 16
canvas effect(int variant, int frame, int frames); // 48 x 48
canvas scenery(int variant, bool hanging, bool solid, bool broken); // 32 x 64
canvas shell_casing(int frame);            // 8 x 8
canvas shimmer(int frame);                 // 32 x 48
canvas weapon_in_hand(int weapon, int state, int frame); // 96 x 72; state 0 idle, 1 firing, 2 reloading, 3 charging

} // namespace art
} // namespace scenario

#endif
