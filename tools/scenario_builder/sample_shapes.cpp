/*
 * Draws the sample scenario's shape collections and packs them into the bytes of a shapes file.
 * The game's own definition tables are walked once into a catalog saying which sequence of which
 * collection is needed and in what role. For each collection present, an assembler then turns
 * those uses into bitmaps, frames and sequences, reusing a picture or frame it has already made,
 * and the colour tables are added last. The result comes in two versions, eight and sixteen, that
 * differ in their colour tables. The catalog is kept from its first use, so the definition tables
 * must be in their final state before anything here is called.
 */
#include "sample_shapes.h"

#include "sample_interface_shapes.h"

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>

#include "effect_definitions.h"
#include "items.h"
#include "monster_definitions.h"
#include "player.h"
#include "projectile_definitions.h"
#include "sample_shapes_art.h"
#include "scenery.h"
#include "shapes.h"
#include "weapons.h"

namespace scenario {

namespace {

using namespace art;

// Collection types.
enum { _wall_collection = 1, _object_collection = 2, _scenery_collection = 4 };

const int16 PLAYER_COLLECTION_CLUTS = 8; // one per team colour

// Gives the index of a sprite hue; declared early because build_sprite_sequence calls it above its
// definition.
int effect_hue(int type);

// Holds one use for each pair of collection and sequence, in the order of first registration.
struct catalog {
  std::vector<sequence_use> uses;
  // The highest colour table asked for plus one, by collection; 0 means that nothing was added.
  int16 clut_count[MAXIMUM_COLLECTIONS] = {};

  // A collection code carries the colour table in bits 5-7.
  void add(int16 code, int32 sequence, sequence_role role, int16 variant)
  {
    // A negative code or sequence marks a shape that is not there, and gather passes -1 on purpose
    // for it. The upper bound keeps the sequence within what a collection can hold.
    if (code < 0 || sequence < 0 || sequence >= MAXIMUM_SHAPES_PER_COLLECTION)
      return;
    // Code 0x45 splits into collection 5 and colour table 2, which raises the count for collection
    // 5 to at least 3.
    const int16 collection = int16(code & 0x1F), clut = int16((code >> 5) & 7);
    // This comes before the search for duplicates, because a second definition may reuse a known
    // sequence with a higher colour table, and that table still has to be made.
    clut_count[collection] = std::max<int16>(clut_count[collection], int16(clut + 1));
    // The first registration wins: a later one with another role or variant is dropped, so the
    // order of the calls in gather decides how a shared sequence looks.
    for (const sequence_use& u : uses)
      if (u.collection == collection && u.sequence == sequence)
        return;
    uses.push_back({collection, int16(sequence), role, variant});
  }
  void add_shape(shape_ref shape, sequence_role role, int16 variant)
  {
    // The high byte is the collection code with its colour table and the low byte the sequence, so
    // 0x4503 becomes code 0x45 and sequence 3.
    if (shape != NONE_SHAPE)
      add(int16(shape >> 8), shape & 0xFF, role, variant);
  }
};

// Registers every shape the definition tables name. Moving one block ahead of another can change
// the role, and so the picture, of a sequence both of them use.
catalog gather()
{
  catalog k;
  // The players first: their legs and torsos share the marines' collection.
  const player_shape_definitions& p = player_shapes;
  // The variant tells action 0 from the rest: its legs get one frame in each view, those of the
  // other actions four.
  for (int i = 0; i < NUMBER_OF_PLAYER_ACTIONS; ++i)
    k.add(p.collection, p.legs[i], sequence_role::legs, int16(i == 0 ? 0 : 1));
  // Firing torsos go in first, so a torso that uses the same sequence for firing and for rest gets
  // the two firing frames. The variant is the torso's index and gives each its own picture.
  for (int i = 0; i < PLAYER_TORSO_SHAPE_COUNT; ++i) {
    k.add(p.collection, p.firing_torsos[i], sequence_role::torso_firing, int16(i));
    k.add(p.collection, p.torsos[i], sequence_role::torso, int16(i));
    k.add(p.collection, p.charging_torsos[i], sequence_role::torso, int16(i));
  }
  // Here the variant only decides mirroring: hard deaths, with 1, are mirrored and soft ones are
  // not.
  k.add(p.collection, p.dying_hard, sequence_role::dying, 1);
  k.add(p.collection, p.dying_soft, sequence_role::dying, 0);
  k.add(p.collection, p.dead_hard, sequence_role::dead, 1);
  k.add(p.collection, p.dead_soft, sequence_role::dead, 0);
  // Forces a table for each team, whatever the collection code carried. Later calls of add cannot
  // raise it further, since a colour table of three bits is at most 7.
  k.clut_count[p.collection & 0x1F] = PLAYER_COLLECTION_CLUTS;

  for (int16 type = 0; type < NUMBER_OF_MONSTER_TYPES; ++type) {
    const monster_definition& m = monster_definitions[type];
    const int16 c = m.collection;
    // Turns the unsigned marker for an absent shape into -1, which add then ignores; passed on as
    // it is, it would count as a sequence number.
    auto seq = [](uint16 s) { return s == NONE_SHAPE ? int32(-1) : int32(s); };
    k.add(c, seq(m.stationary_shape), sequence_role::stand, type);
    k.add(c, seq(m.moving_shape), sequence_role::move, type);
    k.add(c, seq(m.hit_shape), sequence_role::hit, type);
    k.add(c, seq(m.hard_dying_shape), sequence_role::dying, type);
    k.add(c, seq(m.soft_dying_shape), sequence_role::dying, type);
    k.add(c, seq(m.hard_dead_shape), sequence_role::dead, type);
    k.add(c, seq(m.soft_dead_shape), sequence_role::dead, type);
    // The attack shape is registered only if the attack has a type, so the shape number of an
    // absent attack never reaches the catalog.
    if (m.melee_attack.type != NONE)
      k.add(c, m.melee_attack.attack_shape, sequence_role::melee, type);
    if (m.ranged_attack.type != NONE)
      k.add(c, m.ranged_attack.attack_shape, sequence_role::ranged, type);
    k.add(c, seq(m.teleport_in_shape), sequence_role::teleport_in, type);
    k.add(c, seq(m.teleport_out_shape), sequence_role::teleport_out, type);
  }

  // A death in flames: sequence 8 dying, 7 dead.
  k.add(EFFECTS_COLLECTION, 8, sequence_role::flaming_dying, 0);
  k.add(EFFECTS_COLLECTION, 7, sequence_role::flaming_dead, 0);
  for (int16 type = 0; type < NUMBER_OF_PROJECTILE_TYPES; ++type) {
    const projectile_definition* d = projectile_definition_at(type);
    if (d)
      k.add(d->collection, d->shape, sequence_role::projectile, type);
  }
  for (int16 type = 0; type < NUMBER_OF_EFFECT_TYPES; ++type) {
    const effect_definition* d = effect_definition_at(type);
    if (!d)
      continue;
    // The collection decides the role: effects in the teleport collection become a shimmer, those
    // elsewhere a burst coloured by effect_hue.
    const bool shimmer = d->collection == TELEPORT_COLLECTION;
    k.add(d->collection, d->shape, shimmer ? sequence_role::shimmer : sequence_role::effect, type);
  }
  for (int16 type = 0; type < NUMBER_OF_DEFINED_ITEMS; ++type) {
    const item_definition* d = item_definition_at(type);
    if (d)
      k.add_shape(d->base_shape, sequence_role::item, type);
  }
  for (int16 type = 0; type < NUMBER_OF_SCENERY_DEFINITIONS; ++type) {
    const scenery_definition* d = scenery_definition_at(type);
    if (!d)
      continue;
    k.add_shape(d->shape, sequence_role::scenery, type);
    // The destroyed shape is read only for scenery that can be destroyed; other definitions get no
    // broken picture.
    if (d->flags & _scenery_can_be_destroyed)
      k.add_shape(d->destroyed_shape, sequence_role::scenery_broken, type);
  }
  for (int16 w = 0; w < NUMBER_OF_WEAPONS; ++w) {
    const weapon_definition* d = get_weapon_definition(w);
    if (!d)
      continue;
    // The idle shape goes in first and the spare shape last, so a spare that repeats any earlier
    // sequence of the weapon leaves that sequence's role alone.
    k.add(d->collection, d->idle_shape, sequence_role::weapon_idle, w);
    k.add(d->collection, d->firing_shape, sequence_role::weapon_firing, w);
    k.add(d->collection, d->reloading_shape, sequence_role::weapon_reloading, w);
    k.add(d->collection, d->charging_shape, sequence_role::weapon_charging, w);
    // Charging and charged share a role and a variant, hence the same pictures, even where their
    // sequence numbers differ.
    k.add(d->collection, d->charged_shape, sequence_role::weapon_charging, w);
    k.add(d->collection, d->spare_shape, sequence_role::weapon_idle, w);
  }
  for (int16 type = 0; type < NUMBER_OF_SHELL_CASING_TYPES; ++type) {
    const shell_casing_definition* d = get_shell_casing_definition(type);
    if (d)
      k.add(d->collection, d->shape, sequence_role::shell_casing, type);
  }
  return k;
}

const catalog& the_catalog()
{
  // Gathered on the first call and shared by later ones; a definition changed after that has no
  // effect on the catalog.
  static const catalog k = gather();
  return k;
}

// Colours.

rgb hue(uint16 r, uint16 g, uint16 b, bool luminous = false) { return rgb{r, g, b, luminous}; }

// A colour table's variation of a colour: the components turned about.
rgb turned(const rgb& c, int clut)
{
  // The pattern repeats every four tables, so table 5 looks like table 1 and table 4 leaves the
  // colour as it is.
  switch (clut % 4) {
    case 1:
      return rgb{c.green, c.blue, c.red, c.luminous};
    case 2:
      return rgb{c.blue, c.red, c.green, c.luminous};
    case 3:
      // Halving before adding keeps the sum in 16 bits: 0 becomes 0x4000 and 0xFFFF becomes
      // 0xBFFF, a paler and flatter colour.
      return rgb{uint16(c.red / 2 + 0x4000), uint16(c.green / 2 + 0x4000), uint16(c.blue / 2 + 0x4000), c.luminous};
    default:
      return c;
  }
}

// The team colours of the players' bodies, by colour table.
const rgb TEAM_COLORS[PLAYER_COLLECTION_CLUTS] = {
    {0x4000, 0xA000, 0x4000}, {0xD000, 0x2000, 0x2000}, {0x9000, 0x3000, 0xC000}, {0xE000, 0xD000, 0x2000},
    {0xE000, 0xE000, 0xE000}, {0xF000, 0x8000, 0x1000}, {0x2000, 0x5000, 0xE000}, {0x5000, 0x5000, 0x5000}};

// Fills the hues by the S_ indices, so every sprite collection offers the same set and one drawing
// can be recoloured by changing the table alone.
std::vector<rgb> sprite_hues(const rgb& body, const rgb& trim, const rgb& glow)
{
  std::vector<rgb> h(SPRITE_HUE_COUNT);
  h[S_BODY] = body;
  h[S_TRIM] = trim;
  // The glow is made luminous whatever flag the caller's colour carries.
  h[S_GLOW] = rgb{glow.red, glow.green, glow.blue, true};
  h[S_FLASH] = hue(0xFFFF, 0xF000, 0xB000, true);
  h[S_BLOOD] = hue(0xC000, 0x1800, 0x1000);
  h[S_DARK] = hue(0x5800, 0x5800, 0x6000);
  return h;
}

// The wall hues of each wall collection: cool stone and blue water for the
// cistern, red brick and lava for the foundry, green tiles and sewage for the
// third.
std::vector<rgb> wall_hues(int16 collection)
{
  std::vector<rgb> h(WALL_HUE_COUNT);
  // Collections 17, 18 and 19 give 0, 1 and 2, the three themes that the choices below tell apart.
  const int k = collection - 17;
  h[H_STONE] = k == 0 ? hue(0x9000, 0x9800, 0xA800) : k == 1 ? hue(0x8800, 0x7800, 0x7000) : hue(0x8000, 0x9000, 0x8000);
  h[H_BRICK] = k == 1 ? hue(0xC000, 0x5000, 0x3800) : hue(0xA000, 0x6000, 0x5000);
  h[H_METAL] = k == 2 ? hue(0x7800, 0x9800, 0x9000) : hue(0x9000, 0x9000, 0x9800);
  h[H_WOOD] = hue(0x9800, 0x7000, 0x4000);
  h[H_WATER] = hue(0x2000, 0x6000, 0xE000);
  h[H_LAVA] = hue(0xFFFF, 0x5000, 0x1000, true);
  h[H_SLIME] = hue(0x5000, 0x9000, 0x2000);
  h[H_SKY] = hue(0x7000, 0xA000, 0xFFFF);
  h[H_LAMP] = hue(0xFFFF, 0xE800, 0x8000, true);
  h[H_RED] = hue(0xFFFF, 0x2000, 0x1800, true);
  h[H_GREEN] = hue(0x3000, 0xFFFF, 0x4000, true);
  h[H_TILE] = k == 2 ? hue(0x5000, 0xC000, 0xB000) : k == 1 ? hue(0xB000, 0x9800, 0x7000) : hue(0xC800, 0xC000, 0xB000);
  h[H_CLOUD] = hue(0xF800, 0xF800, 0xFFFF);
  return h;
}

std::vector<rgb> landscape_hues(int16 collection)
{
  std::vector<rgb> h(LANDSCAPE_HUE_COUNT);
  // Collection 27 is case 0 and 28 is case 1; any other number falls to the default.
  switch (collection - 27) {
    case 0: // dusk
      // Assigning the list replaces the sized vector, so the list itself sets both the number of
      // hues and their order.
      h = {hue(0x6000, 0x3000, 0x9000), hue(0xFFFF, 0x9000, 0x4000), hue(0x7000, 0x4000, 0x6000),
           hue(0x3000, 0x2000, 0x3000), hue(0xFFFF, 0xE000, 0x6000, true), hue(0xFFFF, 0xC000, 0xA000)};
      break;
    case 1: // night
      h = {hue(0x1000, 0x1800, 0x5000), hue(0x2000, 0x3000, 0x8000), hue(0x3000, 0x3800, 0x5000),
           hue(0x1800, 0x2000, 0x2800), hue(0xE000, 0xE000, 0xD000, true), hue(0xFFFF, 0xFFFF, 0xFFFF, true)};
      break;
    default: // an alien noon
      h = {hue(0x5000, 0xC000, 0x8000), hue(0xC000, 0xFFFF, 0xA000), hue(0x6000, 0x5000, 0x3000),
           hue(0x4000, 0x3000, 0x2000), hue(0xFFFF, 0xFFFF, 0xC000, true), hue(0xE000, 0xFFFF, 0xE000)};
      break;
  }
  return h;
}

// The looks of the bodies, by collection and body block.
struct body_look {
  creature_look look;
  // In world units. Divided by the height of the look it gives whole world units per pixel: 2000
  // over 96 pixels gives 20.
  int16 world_height;
  rgb body, trim, glow;
};

// Gives the build, size and colours of a collection's creature. An unknown collection gets the
// burning humanoid, so callers may ask about collections that hold no bodies at all.
body_look look_of(int16 collection, int16 sequence)
{
  const rgb red_eyes = hue(0xFFFF, 0x3000, 0x2000), yellow_eyes = hue(0xFFFF, 0xF000, 0x4000),
            blue_glow = hue(0x6000, 0xC000, 0xFFFF);
  switch (collection) {
    case _collection_fighter:
      return {{body_kind::humanoid, 48, 72, false, true}, 820, hue(0xC000, 0x8000, 0x3800), hue(0x6800, 0x4800, 0x2800), red_eyes};
    case _collection_compiler:
      return {{body_kind::cloaked, 48, 72, false, false}, 820, hue(0x9000, 0x4000, 0xD000), hue(0x5000, 0x2000, 0x7800), yellow_eyes};
    case _collection_cyborg:
      return {{body_kind::robot, 56, 64, true, false}, 700, hue(0x8000, 0x9000, 0xB800), hue(0x5000, 0x5000, 0x6800), red_eyes};
    case _collection_marine:
      return {{body_kind::humanoid, 48, 72, true, false}, 820, TEAM_COLORS[0], hue(0x3000, 0x5800, 0x3000), blue_glow};
    case _collection_hunter:
      return {{body_kind::humanoid, 56, 80, true, false}, 900, hue(0xD000, 0x3000, 0x2000), hue(0x6000, 0x7000, 0x5000), yellow_eyes};
    case _collection_trooper:
      return {{body_kind::humanoid, 48, 72, true, false}, 820, hue(0xC000, 0xA800, 0x7000), hue(0x6000, 0x6800, 0x3000), red_eyes};
    case _collection_enforcer:
      return {{body_kind::humanoid, 44, 80, true, false}, 900, hue(0x3000, 0x7000, 0x7000), hue(0x2000, 0x2800, 0x3000), yellow_eyes};
    case _collection_drone:
      return {{body_kind::floater, 40, 40, false, false}, 450, hue(0xE000, 0xD000, 0x3000), hue(0x8000, 0x5800, 0x2000), red_eyes};
    case _collection_vesk:
      return {{body_kind::beast, 56, 64, false, false}, 700, hue(0x7000, 0x9800, 0x3000), hue(0x6000, 0x4000, 0x2000), yellow_eyes};
    case _collection_vacvesk:
      return {{body_kind::beast, 56, 64, false, false}, 700, hue(0x3000, 0x6000, 0xC800), hue(0x6000, 0x6000, 0x7000), yellow_eyes};
    case _collection_yeti:
      return {{body_kind::beast, 64, 80, false, false}, 950, hue(0xE000, 0xE000, 0xE800), hue(0x8000, 0x9000, 0xA800), red_eyes};
    case _collection_tick:
      return {{body_kind::spider, 32, 24, false, false}, 260, hue(0x9000, 0x2000, 0x3000), hue(0x3000, 0x2000, 0x2000), yellow_eyes};
    case _collection_defender:
      // This collection holds two creatures, and only the sequence number tells them apart.
      // Callers that ask about the collection as a whole pass sequence 0.
      if (sequence >= JUGGERNAUT_BODY)
        return {{body_kind::tank, 96, 96, true, false}, 2000, hue(0x8000, 0x8800, 0x7000), hue(0x5000, 0x5000, 0x4000), red_eyes};
      return {{body_kind::floater, 64, 64, false, false}, 800, hue(0xA000, 0xC000, 0xD800), hue(0x3000, 0x4000, 0x8000), blue_glow};
    default: // a body in flames, or one the table does not know
      return {{body_kind::humanoid, 48, 72, false, false}, 820, hue(0xFFFF, 0x8000, 0x1000, true), hue(0x6000, 0x2000, 0x1000), yellow_eyes};
  }
}

// The hues of a sprite collection at a colour table.
std::vector<rgb> collection_hues(int16 collection, int16 clut)
{
  switch (collection) {
    case 1: // weapons in hand
      return sprite_hues(hue(0xA000, 0x7000, 0x5000), hue(0x8000, 0x8800, 0x9800), hue(0x5000, 0xA000, 0xFFFF));
    case EFFECTS_COLLECTION: {
      std::vector<rgb> h = sprite_hues(hue(0xFFFF, 0x8000, 0x1000, true), hue(0x4000, 0x8000, 0xFFFF, true),
                                       hue(0x4000, 0xFFFF, 0x4000));
      // Contrails are drawn in S_DARK, so smoke gets a lighter grey here than the dark that other
      // sprites use.
      h[S_DARK] = hue(0x7000, 0x7000, 0x7000);
      return h;
    }
    case TELEPORT_COLLECTION: // the items and the teleport shimmer
      return sprite_hues(turned(hue(0xB000, 0xB000, 0xB800), clut), hue(0x9000, 0x5800, 0x2800),
                         hue(0x3000, 0xE000, 0xE000));
    case 22:
    case 23:
    case 24:
    case 25:
    case 26: {
      // Each scenery collection is tinted by its own number, not by the colour table: 22 keeps the
      // plain colour, 25 gets the pale one, and 26 gives 4, which turns back to the plain colour.
      const int k = collection - 22;
      return sprite_hues(turned(hue(0x9000, 0x8800, 0x7800), k), hue(0x9000, 0x6800, 0x4000),
                         hue(0x5000, 0xC000, 0x4000));
    }
    default: {
      const body_look b = look_of(collection, 0);
      // For the marines the table picks a team colour, so one set of pictures serves all teams.
      // For other creatures table 0 is the body's own colour and higher tables are variations of
      // it.
      const rgb body = collection == _collection_marine ? TEAM_COLORS[clut % PLAYER_COLLECTION_CLUTS] : turned(b.body, clut);
      return sprite_hues(body, b.trim, b.glow);
    }
  }
}

// Putting a collection together: bitmaps and frames made once each.
struct assembler {
  // The collection being filled, owned by the caller, which must outlive the assembler. Indices
  // handed out are positions in its vectors, so entries may be appended but not removed or
  // reordered.
  shape_collection_description& d;
  // From a key to an index in d.bitmaps. The key must name everything the drawing depends on
  // within one collection, because a known key returns the old bitmap without drawing.
  std::map<std::string, int16> bitmaps;
  // From the bitmap, mirroring, origin, key point and scale to an index in d.frames. The light is
  // not part of the key, so frames that agree in all of these must also want the same light.
  std::map<std::tuple<int16, uint16, int, int, int, int, int>, int16> frames;

  int16 bitmap(const std::string& key, const std::function<canvas()>& draw, bool packed, bool column_order = true)
  {
    auto found = bitmaps.find(key);
    if (found != bitmaps.end())
      return found->second;
    const canvas pic = draw();
    shape_bitmap b;
    b.width = int16(pic.width);
    b.height = int16(pic.height);
    b.column_order = column_order;
    b.packed = packed;
    // Packed and transparent go together: sprites have see-through pixels, while walls and
    // landscapes are stored whole and opaque.
    b.transparent = packed;
    b.pixels = pic.pixels;
    d.bitmaps.push_back(b);
    const int16 index = int16(d.bitmaps.size() - 1);
    bitmaps[key] = index;
    return index;
  }

  // A frame over a bitmap with its origin (ox, oy) and key point (kx, ky) in
  // pixels and scale world units per pixel.
  int16 frame(int16 bitmap_index, bool mirrored, int ox, int oy, int kx, int ky, int scale, int32 light = 0)
  {
    // Only the mirrored flag separates a frame from its mirror image, so both can share one
    // bitmap.
    const auto key = std::make_tuple(bitmap_index, uint16(mirrored), ox, oy, kx, ky, scale);
    auto found = frames.find(key);
    if (found != frames.end())
      return found->second;
    const shape_bitmap& b = d.bitmaps[size_t(bitmap_index)];
    shape_frame f;
    f.flags = mirrored ? 0x8000 : 0;
    f.minimum_light_intensity = light;
    f.bitmap_index = bitmap_index;
    f.origin_x = int16(ox);
    f.origin_y = int16(oy);
    f.key_x = int16(kx);
    f.key_y = int16(ky);
    // Mirroring swaps the sides, so the distance to the left edge is then counted from the
    // picture's right. With a width of 48, ox 20 and scale 11, the mirrored left is 28 pixels and
    // the frame runs from -308 to 220.
    const int left = mirrored ? b.width - ox : ox;
    f.world_left = int16(-left * scale);
    f.world_right = int16((b.width - left) * scale);
    // Picture rows count downwards and world heights upwards. With 72 rows, oy 72 and scale 11,
    // the top is 792 and the bottom 0, so the figure stands on its origin; with oy 0 it would hang
    // below it.
    f.world_top = int16(oy * scale);
    f.world_bottom = int16((oy - b.height) * scale);
    // The key point relative to the origin, in world units; its horizontal offset changes sign
    // with mirroring, so it stays on the same spot of the picture.
    f.world_x0 = int16((mirrored ? ox - kx : kx - ox) * scale);
    f.world_y0 = int16((oy - ky) * scale);
    d.frames.push_back(f);
    const int16 index = int16(d.frames.size() - 1);
    frames[key] = index;
    return index;
  }
};

// Fills in the header of a sequence and leaves its frame list empty; the caller has to append the
// frame indices afterwards.
shape_sequence sequence_of(const std::string& name, int16 views, int16 frames, int16 ticks, int16 key, int16 scale)
{
  shape_sequence s;
  s.name = name;
  s.number_of_views = views;
  s.frames_per_view = frames;
  s.ticks_per_frame = ticks;
  s.key_frame = key;
  s.transfer_mode = NONE;
  s.transfer_mode_period = 0;
  s.pixels_to_world = scale;
  s.loop_frame = 0;
  return s;
}

const char* role_name(sequence_role r)
{
  static const char* const names[] = {"stand",  "move",        "hit",         "dying",     "dead",           "melee",
                                      "ranged", "teleport in", "teleport out", "legs",     "torso",          "torso firing",
                                      "projectile", "effect",  "item",        "scenery",   "scenery broken", "weapon idle",
                                      "weapon firing", "weapon reloading", "weapon charging", "shell casing", "shimmer",
                                      "flaming dying", "flaming dead"};
  // The names stand in the order of the enumeration, so a role added or moved there needs the same
  // change in this list.
  return names[size_t(r)];
}

// Body kind and width are enough to tell looks apart, since an assembler serves one collection and
// the only collection with two bodies has a floater and a tank.
int look_id(const body_look& b) { return int(b.look.body) * 1000 + b.look.width; }

// The colons keep neighbouring numbers apart, so 1 and 23 cannot read like 12 and 3. Numbers left
// out count as 0: "dead" with 48 gives "dead:48:0:0:0".
std::string key_of(const char* what, int a, int b = 0, int c = 0, int e = 0)
{
  return std::string(what) + ":" + std::to_string(a) + ":" + std::to_string(b) + ":" + std::to_string(c) + ":" +
         std::to_string(e);
}

// The frames of an eight-view creature sequence: view v shows picture
// min(v, 8 - v), mirrored past the back.
void eight_views(assembler& a, shape_sequence& s, const body_look& b, const std::vector<pose>& poses, int oy_fraction,
                 int stage_base = 0)
{
  // The division drops the remainder: 450 world units over 40 pixels give 11, so the figure comes
  // out 440 high. The lower bound keeps a very low body from a scale of 0.
  const int scale = std::max(1, b.world_height / b.look.height);
  const int w = b.look.width, h = b.look.height;
  // At 100 percent the origin lies at the bottom edge of the picture, which puts the feet on the
  // ground.
  const int oy = h * oy_fraction / 100;
  const int hip = h * 55 / 100;
  for (int v = 0; v < 8; ++v) {
    const int view = v <= 4 ? v : 8 - v;
    // Frames are stored view by view, each view with all its poses: with four poses, the first
    // frame of view 2 has index 8. The number of poses must equal the frames per view given to
    // sequence_of.
    for (size_t f = 0; f < poses.size(); ++f) {
      const pose p = poses[f];
      // The stage is part of the key, so one pose at two places in a sequence is two bitmaps. An
      // attack that begins with the standing pose at stage 0 shares its picture with the standing
      // sequence.
      const int stage = stage_base + int(f);
      const int16 bm = a.bitmap(key_of("body", look_id(b), view, int(p), stage),
                                [&] { return creature(b.look, view, p, stage); }, true);
      // Legs carry the torso at the hip.
      const int ky = p == pose::legs ? hip : h / 3;
      // Origin and key point share the middle column, so the horizontal offset between them is 0
      // in mirrored views too.
      s.frames.push_back(a.frame(bm, v > 4, w / 2, oy, w / 2, ky, scale));
    }
  }
}

// Overwrites s with the sequence for one use, and appends to the assembler any bitmaps and frames
// it still lacks. The meaning of the variant depends on the role: a type number for things like
// projectiles and items, a switch for legs, an index for torsos.
void build_sprite_sequence(assembler& a, int16 collection, const sequence_use& u, shape_sequence& s)
{
  // Passes the sequence on, since it may select the second body of a collection. Roles that are
  // not bodies ignore the result.
  const body_look b = look_of(collection, u.sequence);
  const int body_scale = std::max(1, b.world_height / b.look.height);
  const char* name = role_name(u.role);
  switch (u.role) {
    case sequence_role::stand:
      s = sequence_of(name, 8, 1, 1, NONE, int16(body_scale));
      eight_views(a, s, b, {pose::stand}, 100);
      break;
    case sequence_role::move:
      s = sequence_of(name, 8, 4, 4, NONE, int16(body_scale));
      // The standing pose between the two steps closes the walk; four frames of four ticks make a
      // cycle of 16 ticks.
      eight_views(a, s, b, {pose::step_a, pose::stand, pose::step_b, pose::stand}, 100);
      break;
    case sequence_role::hit:
      s = sequence_of(name, 8, 2, 3, NONE, int16(body_scale));
      eight_views(a, s, b, {pose::hit, pose::hit}, 100);
      break;
    case sequence_role::melee:
    case sequence_role::ranged: {
      const pose p = u.role == sequence_role::melee ? pose::melee : pose::ranged;
      // Key frame 1 is the second of the four frames, the first that shows the attack pose.
      s = sequence_of(name, 8, 4, 3, 1, int16(body_scale));
      eight_views(a, s, b, {pose::stand, p, p, pose::stand}, 100);
      break;
    }
    case sequence_role::legs:
      s = sequence_of(name, 8, u.variant ? 4 : 1, 4, NONE, int16(body_scale));
      // The list must be as long as the frames per view above: four entries for moving legs make
      // 32 frames over eight views, a single one makes 8.
      eight_views(a, s, b, std::vector<pose>(size_t(u.variant ? 4 : 1), pose::legs), 100);
      break;
    case sequence_role::torso:
    case sequence_role::torso_firing: {
      // The torso's origin is the hip, where the legs carry it.
      const bool firing = u.role == sequence_role::torso_firing;
      s = sequence_of(name, 8, firing ? 2 : 1, 2, NONE, int16(body_scale));
      for (int v = 0; v < 8; ++v) {
        const int view = v <= 4 ? v : 8 - v;
        for (int f = 0; f < (firing ? 2 : 1); ++f) {
          // Firing shows the firing pose first and then the resting torso. That second picture has
          // the same key as the plain torso of this variant, so the two share a bitmap.
          const pose p = firing && f == 0 ? pose::torso_firing : pose::torso;
          const int16 bm = a.bitmap(key_of("torso", look_id(b), view, int(p), u.variant),
                                    [&] { return creature(b.look, view, p, u.variant); }, true);
          // The 55 percent must match the hip in eight_views, where it is the key point of the
          // legs; if only one is changed, torsos no longer sit on their legs.
          const int hip = b.look.height * 55 / 100;
          s.frames.push_back(a.frame(bm, v > 4, b.look.width / 2, hip, b.look.width / 2, hip, body_scale));
        }
      }
      break;
    }
    case sequence_role::dying:
    case sequence_role::flaming_dying: {
      const int n = 5;
      // The key frame is index 3, the last but one of the five, and the fall lasts 15 ticks.
      s = sequence_of(name, 1, int16(n), 3, int16(n - 2), int16(body_scale));
      for (int f = 0; f < n; ++f) {
        const int16 bm = a.bitmap(key_of("dying", look_id(b), f), [&] { return creature(b.look, 0, pose::dying, f); }, true);
        // Odd variants fall mirrored. The key has no variant in it, so both directions use the
        // same five bitmaps.
        s.frames.push_back(a.frame(bm, u.variant % 2 == 1, b.look.width / 2, b.look.height, b.look.width / 2,
                                   b.look.height / 3, body_scale));
      }
      break;
    }
    case sequence_role::dead:
    case sequence_role::flaming_dead: {
      s = sequence_of(name, 10, 1, 1, NONE, int16(body_scale));
      const int16 bm = a.bitmap(key_of("dead", look_id(b)), [&] { return creature(b.look, 0, pose::dead, 0); }, true);
      s.frames.push_back(a.frame(bm, u.variant % 2 == 1, b.look.width / 2, b.look.height, b.look.width / 2,
                                 b.look.height / 3, body_scale));
      break;
    }
    case sequence_role::teleport_in:
    case sequence_role::teleport_out: {
      s = sequence_of(name, 1, 4, 2, NONE, int16(body_scale));
      for (int f = 0; f < 4; ++f) {
        // Arriving runs through the stages from 3 down to 0 and leaving from 0 up to 3, so both
        // use the same four bitmaps in opposite order.
        const int stage = u.role == sequence_role::teleport_in ? 3 - f : f;
        const int16 bm = a.bitmap(key_of("teleport", look_id(b), stage),
                                  [&] { return creature(b.look, 0, pose::teleport, stage); }, true);
        s.frames.push_back(a.frame(bm, false, b.look.width / 2, b.look.height, b.look.width / 2, b.look.height / 3,
                                   body_scale));
      }
      break;
    }
    case sequence_role::projectile:
      s = sequence_of(name, 1, 2, 2, NONE, 8);
      for (int f = 0; f < 2; ++f) {
        const int16 bm = a.bitmap(key_of("projectile", u.variant, f), [&] { return projectile(u.variant, f); }, true);
        // Origin and key point coincide at pixel (8, 8), so the offset between them is zero.
        // Unlike a body's frame, this one has a minimum light, so it does not depend on the light
        // around it alone.
        s.frames.push_back(a.frame(bm, false, 8, 8, 8, 8, 8, 0x10000));
      }
      break;
    case sequence_role::effect: {
      // Explosions burn, contrails smoke, ricochets spark, splashes take
      // their liquid's colour.
      const int hue_index = effect_hue(u.variant);
      const int n = 5;
      s = sequence_of(name, 1, int16(n), 2, NONE, 8);
      for (int f = 0; f < n; ++f) {
        // Packs the hue and one of three variations into one number: hue 3 and type 7 give 3 + 6 *
        // 1 = 9. This stays unambiguous while hue indices are below 6. Effects that agree in both
        // share their pictures.
        const int16 bm = a.bitmap(key_of("effect", hue_index + 6 * (u.variant % 3), f),
                                  [&] { return effect(hue_index + 6 * (u.variant % 3), f, n); }, true);
        s.frames.push_back(a.frame(bm, false, 24, 24, 24, 24, 8, 0x10000));
      }
      break;
    }
    case sequence_role::item: {
      s = sequence_of(name, 1, 1, 1, NONE, 8);
      const int kind = item_type_kind(u.variant);
      const int16 bm = a.bitmap(key_of("item", kind, u.variant), [&] { return item(kind, u.variant); }, true);
      s.frames.push_back(a.frame(bm, false, 16, 32, 16, 16, 8));
      break;
    }
    case sequence_role::scenery:
    case sequence_role::scenery_broken: {
      const scenery_definition* d = scenery_definition_at(u.variant);
      // A negative height marks scenery that hangs from above; its size is the absolute value.
      const bool hanging = d && d->height < 0;
      const bool solid = d && (d->flags & _scenery_is_solid);
      const bool broken = u.role == sequence_role::scenery_broken;
      // A height of 0, or a missing definition, counts as 512, so the scale below has something to
      // work with.
      const int height = d && d->height != 0 ? std::abs(d->height) : 512;
      // The picture counts as 64 rows, so a height of 512 gives 8 world units per pixel; one of
      // 100 would give 1 and is raised to 2.
      const int scale = std::max(2, height / 64);
      s = sequence_of(name, 1, 1, 1, NONE, int16(scale));
      const int16 bm = a.bitmap(key_of("scenery", u.variant, broken), [&] { return scenery(u.variant, hanging, solid, broken); }, true);
      // Hanging scenery has its origin at the top row and extends downwards. Once broken it uses
      // row 64 like standing scenery, so the remains lie above their origin.
      s.frames.push_back(a.frame(bm, false, 16, hanging && !broken ? 0 : 64, 16, 32, scale));
      break;
    }
    case sequence_role::weapon_idle:
    case sequence_role::weapon_firing:
    case sequence_role::weapon_reloading:
    case sequence_role::weapon_charging: {
      const int state = u.role == sequence_role::weapon_idle ? 0 : u.role == sequence_role::weapon_firing ? 1
                      : u.role == sequence_role::weapon_reloading ? 2 : 3;
      // One frame for idle, three for firing, four for reloading and two for charging. Reloading
      // frames last four ticks instead of two, so it takes 16 ticks where firing takes 6.
      const int n = state == 0 ? 1 : state == 1 ? 3 : state == 2 ? 4 : 2;
      s = sequence_of(name, 1, int16(n), int16(state == 2 ? 4 : 2), NONE, 5);
      for (int f = 0; f < n; ++f) {
        const int16 bm = a.bitmap(key_of("weapon", u.variant, state, f), [&] { return weapon_in_hand(u.variant, state, f); }, true);
        s.frames.push_back(a.frame(bm, false, 48, 72, 48, 8, 5));
      }
      break;
    }
    case sequence_role::shell_casing:
      s = sequence_of(name, 1, 4, 1, NONE, 3);
      for (int f = 0; f < 4; ++f) {
        const int16 bm = a.bitmap(key_of("casing", f % 2), [&] { return shell_casing(f % 2); }, true);
        // Four frames come from two pictures: the last two repeat the first two mirrored.
        s.frames.push_back(a.frame(bm, f >= 2, 4, 4, 4, 4, 3));
      }
      break;
    case sequence_role::shimmer:
      s = sequence_of(name, 1, 4, 2, NONE, 12);
      for (int f = 0; f < 4; ++f) {
        // The key holds only the frame number, so every shimmer in the collection uses the same
        // four pictures.
        const int16 bm = a.bitmap(key_of("shimmer", f), [&] { return shimmer(f); }, true);
        s.frames.push_back(a.frame(bm, false, 16, 48, 16, 24, 12, 0x10000));
      }
      break;
  }
}

// The colour of an effect: explosions burn, contrails smoke, ricochets and
// sparks flash, blood splashes bleed and splashes take their liquid's colour.
int effect_hue(int type)
{
  switch (type) {
    case _effect_rocket_contrail:
    case _effect_grenade_contrail:
    case _effect_falling_machine_smoke:
    case _effect_major_compiler_bolt_contrail:
    case _effect_major_fusion_contrail:
    case _effect_cyborg_ball_contrail:
    case _effect_juggernaut_missile_contrail:
      return S_DARK;
    case _effect_bullet_ricochet:
    case _effect_alien_weapon_ricochet:
    case _effect_compiler_sparks:
    case _effect_cyborg_sparks:
    case _effect_drone_sparks:
    case _effect_hunter_sparks:
    case _effect_defender_sparks:
    case _effect_juggernaut_sparks:
    case _effect_lamp_breaking:
    case _effect_trooper_bullet_ricochet:
    case _effect_fist_impact:
    case _effect_metallic_clang:
      return S_FLASH;
    case _effect_marine_blood_splash:
    case _effect_fighter_blood_splash:
    case _effect_vesk_blood_splash:
    case _effect_trooper_blood_splash:
    case _effect_enforcer_blood_splash:
    case _effect_yeti_blood_splash:
    case _effect_sewage_yeti_blood_splash:
    case _effect_tick_blood_splash:
    case _effect_vacvesk_blood_splash:
      return S_BLOOD;
    case _effect_small_water_splash:
    case _effect_medium_water_splash:
    case _effect_large_water_splash:
    case _effect_large_water_emergence:
    case _effect_minor_fusion_detonation:
    case _effect_major_fusion_detonation:
    case _effect_minor_defender_detonation:
    case _effect_major_defender_detonation:
    case _effect_minor_energy_drain_detonation:
    case _effect_major_energy_drain_detonation:
    case _effect_oxygen_drain_detonation:
      // In the effects collection the trim hue is a luminous blue, which serves water and the
      // energy detonations alike.
      return S_TRIM;
    case _effect_small_sewage_splash:
    case _effect_medium_sewage_splash:
    case _effect_large_sewage_splash:
    case _effect_large_sewage_emergence:
    case _effect_small_goo_splash:
    case _effect_medium_goo_splash:
    case _effect_large_goo_splash:
    case _effect_large_goo_emergence:
    case _effect_small_slime_splash:
    case _effect_medium_slime_splash:
    case _effect_large_slime_splash:
    case _effect_large_slime_emergence:
    case _effect_minor_compiler_bolt_detonation:
    case _effect_major_compiler_bolt_detonation:
    case _effect_sewage_yeti_bolt_detonation:
      // The glow hue is green in the effects collection, so sewage, goo, slime and the compiler's
      // bolts all come out green.
      return S_GLOW;
    default:
      // Explosions need no case of their own: any effect not listed above gets the luminous orange
      // of the body hue.
      return S_BODY;
  }
}

// The wall textures of each collection's frames.
texture_kind wall_frame_kind(int16 collection, int frame)
{
  static const texture_kind generic[SAMPLE_WALL_FRAMES] = {
      texture_kind::switch_on, texture_kind::switch_off, texture_kind::recharger_on, texture_kind::recharger_off,
      texture_kind::terminal,  texture_kind::stone,      texture_kind::panels,       texture_kind::door,
      texture_kind::heavy_door, texture_kind::grate,     texture_kind::deck,         texture_kind::tiles,
      texture_kind::flagstone, texture_kind::mosaic,     texture_kind::lift,         texture_kind::beams,
      texture_kind::beams,     texture_kind::lights,     texture_kind::vault,        texture_kind::water,
      texture_kind::vault};
  // What the sample levels use a frame for, where it differs.
  if (collection == 18) {
    switch (frame) {
      case 0:
        return texture_kind::sky; // the courtyard is open to it
      case 3:
        return texture_kind::bricks;
      case 11:
        return texture_kind::flagstone;
      case 12:
        return texture_kind::lava;
      case 13:
        return texture_kind::stone;
      default:
        break;
    }
  }
  if (collection == 19) {
    switch (frame) {
      case 2:
        return texture_kind::wall_tiles;
      case 12:
        return texture_kind::flagstone;
      case 13:
        return texture_kind::sewage;
      default:
        break;
    }
  }
  // The frame indexes the table directly, so it must be from 0 to SAMPLE_WALL_FRAMES - 1, as the
  // loop in build_walls ensures.
  return generic[frame];
}

void build_walls(assembler& a, int16 collection)
{
  for (int f = 0; f < SAMPLE_WALL_FRAMES; ++f) {
    // The key needs only the frame number, because each collection has its own assembler. The
    // second argument of texture differs by collection and frame, 18 * 64 + 3 = 1155 for example,
    // so two frames of one kind are still told apart.
    const int16 bm = a.bitmap(key_of("texture", f), [&] { return texture(wall_frame_kind(collection, f), uint32(collection * 64 + f)); },
                              false);
    // Built without the assembler's frame function, since a wall needs no origin, mirroring or
    // sharing. The collection is empty at the start, so texture f ends up as frame f.
    shape_frame frame;
    frame.bitmap_index = bm;
    frame.world_right = 1024;
    frame.world_top = 1024;
    a.d.frames.push_back(frame);
  }
}

void build_landscape(assembler& a, int16 collection)
{
  // The picture is chosen by the same offset from 27 as the colours in landscape_hues; the two
  // must stay in step.
  const int16 bm = a.bitmap("landscape", [&] { return landscape(collection - 27); }, false);
  shape_frame frame;
  frame.bitmap_index = bm;
  frame.world_right = 1024;
  frame.world_top = 1024;
  a.d.frames.push_back(frame);
}

bool is_wall(int16 c) { return std::find(std::begin(SAMPLE_WALL_COLLECTIONS), std::end(SAMPLE_WALL_COLLECTIONS), c) != std::end(SAMPLE_WALL_COLLECTIONS); }
bool is_landscape(int16 c)
{
  return std::find(std::begin(SAMPLE_LANDSCAPE_COLLECTIONS), std::end(SAMPLE_LANDSCAPE_COLLECTIONS), c) !=
         std::end(SAMPLE_LANDSCAPE_COLLECTIONS);
}

} // namespace

std::vector<sequence_use> sample_sequence_uses() { return the_catalog().uses; }

bool sample_collection_present(int16 collection)
{
  // These collections never appear in the catalog, because no definition table is asked for them;
  // they are present by their number alone.
  if (collection == SAMPLE_INTERFACE_COLLECTION || is_wall(collection) || is_landscape(collection))
    return true;
  for (const sequence_use& u : the_catalog().uses)
    if (u.collection == collection)
      return true;
  return false;
}

sample_collection_versions sample_collection(int16 collection)
{
  sample_collection_versions v;
  // An absent collection gives back empty versions without colour tables, so callers should ask
  // sample_collection_present first if that matters.
  if (!sample_collection_present(collection))
    return v;
  if (collection == SAMPLE_INTERFACE_COLLECTION) {
    v.eight = sample_interface_collection(true);
    v.sixteen = sample_interface_collection(false);
    return v;
  }
  // Everything that both versions have in common is built in the sixteen version first and copied
  // to the other near the end.
  shape_collection_description& d = v.sixteen;
  assembler a{d, {}, {}};
  std::vector<std::vector<rgb>> tables;
  if (is_wall(collection)) {
    d.type = _wall_collection;
    d.pixels_to_world = 8;
    build_walls(a, collection);
    tables.push_back(wall_hues(collection));
  } else if (is_landscape(collection)) {
    d.type = _scenery_collection;
    d.pixels_to_world = 8;
    build_landscape(a, collection);
    tables.push_back(landscape_hues(collection));
  } else {
    d.type = _object_collection;
    const catalog& k = the_catalog();
    int16 last = -1;
    for (const sequence_use& u : k.uses)
      if (u.collection == collection)
        last = std::max(last, u.sequence);
    // Sized up to the highest sequence in use before anything is built, so each sequence can be
    // written at its own number: uses 0, 2 and 5 make six entries. A collection that gets this far
    // has at least one use.
    d.sequences.resize(size_t(last + 1));
    std::vector<bool> made(d.sequences.size(), false);
    for (const sequence_use& u : k.uses)
      if (u.collection == collection) {
        build_sprite_sequence(a, collection, u, d.sequences[size_t(u.sequence)]);
        made[size_t(u.sequence)] = true;
      }
    // Sequences no table names show the first frame.
    for (size_t s = 0; s < d.sequences.size(); ++s)
      if (!made[s]) {
        // The gaps must still hold a valid sequence, because the numbers in the definition tables
        // are positions in this list. Frame 0 exists, since at least one use was built above.
        d.sequences[s] = sequence_of("unused", 1, 1, 1, NONE, 0);
        d.sequences[s].frames = {0};
      }
    const body_look b = look_of(collection, 0);
    d.pixels_to_world = int16(std::max(1, b.world_height / b.look.height));
    // A count of 3 makes tables 0, 1 and 2, even if no definition asked for table 1.
    const int16 cluts = std::max<int16>(1, k.clut_count[collection]);
    for (int16 t = 0; t < cluts; ++t)
      tables.push_back(collection_hues(collection, t));
  }
  // The copy has to come after the last bitmap, frame and sequence and before the colour tables:
  // anything added to d later is missing from the eight version.
  v.eight = d;
  d.color_tables.clear();
  for (const std::vector<rgb>& hues : tables) {
    // Both versions get their tables from the same hues in the same order, so a colour table
    // number means the same in each.
    v.eight.color_tables.push_back(palette_table(hues, true));
    d.color_tables.push_back(palette_table(hues, false));
  }
  // Table 0 stands for all tables here, and it exists because each branch above adds at least one.
  d.color_count = v.eight.color_count = int16(d.color_tables[0].size());
  return v;
}

std::vector<uint8> sample_shapes_file_bytes()
{
  std::vector<shapes_file_versions> versions(static_cast<size_t>(MAXIMUM_COLLECTIONS));
  // The position in the list is the collection number, so absent collections keep an empty entry
  // instead of being left out, which would shift the ones after them.
  for (int16 c = 0; c < MAXIMUM_COLLECTIONS; ++c) {
    if (!sample_collection_present(c))
      continue;
    const sample_collection_versions v = sample_collection(c);
    versions[size_t(c)].eight = collection_version_bytes(v.eight);
    versions[size_t(c)].sixteen = collection_version_bytes(v.sixteen);
  }
  return shapes_file_bytes(versions);
}

} // namespace scenario
