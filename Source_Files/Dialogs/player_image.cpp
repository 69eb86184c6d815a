// The player figure: each part's sequence, view, frame and colour chosen
// once (at random where left open), its surface built from the player
// collection, and the legs and torso blitted at their key points.
#include "player_image.h"

#include <SDL.h>

#include <cassert>
#include <cstdlib>

#include "player.h"
#include "shapes.h"
#include "world.h"

// Keeps a two-part picture of a player and draws it on demand. Setters only store selectors and
// mark a part dirty; draw_at rebuilds the dirty parts through build_part, which turns action,
// weapon, view, frame and colour into a shape and writes the values it settled on back into the
// figure. Later draws blit the kept surfaces. All figures share one count, which decides when the
// player collection is requested and released, so each figure must be counted with add_instance
// before its destructor uncounts it.
int16 PlayerImage::number_of_images = 0;

namespace {

// Bounds the retries, so a build whose random picks keep landing on missing shapes still ends.
const int MAXIMUM_BUILD_ATTEMPTS = 100;
const int16 LEGS_ACTION_COUNT = NUMBER_OF_PLAYER_ACTIONS;
const int16 TORSO_ACTION_COUNT = 3;
const int16 VIEW_COUNT = 8;
const int16 COLOR_COUNT = 8;

// The low five bits are the collection number; the colour goes above them, so 0x66 (collection 6,
// colour 3) gives 6.
int16 player_collection() { return int16(player_shape_table()->collection & 0x1F); }

// One part's selectors, as stored in the figure (read, and written back
// after a successful build).
struct part_selectors {
  bool torso;
  int16& action;
  int16* weapon; // the torso's pseudo-weapon; none for the legs
  int16& view;
  int16& frame;
  int16& color;
  float brightness;
};

// On success the caller takes over both surface and pixels and must release them together.
struct built_part {
  SDL_Surface* surface = nullptr;
  uint8* pixels = nullptr;
  PlayerImage::part_rectangle rectangle;
};

// A selector's value: the stored one, or at -1 one drawn from the local
// generator (noted in drew).  The draw is modulo count, or its lowest three
// bits when count is 8.
int16 choose(int16 stored, int16 count, bool& drew)
{
  // A stored value is returned unchecked, so the caller tests its range.
  if (stored != NONE)
    return stored;
  drew = true;
  const uint16 r = next_local_random();
  // With count 5, r = 14 gives 4. A count of 0 would divide by zero.
  return count == 8 ? int16(r & 7) : int16(r % uint16(count));
}

bool in_range(int16 value, int16 count) { return value >= 0 && value < count; }

// The selectors must be range-checked first, as they index the tables directly. The weapon is
// ignored for the legs.
int16 sequence_of(const player_shape_definitions& shapes, bool torso, int16 action, int16 weapon)
{
  if (!torso)
    return shapes.legs[action];
  const int16* table = action == 0 ? shapes.torsos : action == 1 ? shapes.charging_torsos : shapes.firing_torsos;
  return table[weapon];
}

// Builds one part; false leaves no surface.  Out-of-range selectors end the
// build; a missing sequence or frame is drawn again while a random value
// took part in the choice.
bool build_part(part_selectors p, built_part& out)
{
  const player_shape_definitions& shapes = *player_shape_table();
  const int16 collection = player_collection();
  for (int attempt = 0; attempt < MAXIMUM_BUILD_ATTEMPTS; ++attempt) {
    bool drew = false;
    const int16 action = choose(p.action, p.torso ? TORSO_ACTION_COUNT : LEGS_ACTION_COUNT, drew);
    if (!in_range(action, p.torso ? TORSO_ACTION_COUNT : LEGS_ACTION_COUNT))
      return false;
    int16 weapon = NONE;
    if (p.torso) {
      weapon = choose(*p.weapon, PLAYER_TORSO_SHAPE_COUNT, drew);
      if (!in_range(weapon, PLAYER_TORSO_SHAPE_COUNT))
        return false;
    }
    const int16 sequence = sequence_of(shapes, p.torso, action, weapon);
    // The sequence fills the low byte under the collection: collection 6, sequence 12 gives 1548.
    // A value outside 0 to 255 would spill into the collection bits, so it counts as missing.
    const shape_animation_data* animation =
        in_range(sequence, 256) ? sequence_animation_info(uint16(collection << 8 | sequence)) : nullptr;
    if (animation) {
      const int16 view = choose(p.view, VIEW_COUNT, drew);
      if (!in_range(view, VIEW_COUNT))
        return false;
      const int16 frames = animation->frames_per_view;
      // A sequence without frames has nothing to draw from, at random or not.
      int16 frame = p.frame;
      // With no frames the choice is skipped, which also avoids a modulo by zero, and frame stays
      // -1.
      if (frame == NONE && frames > 0)
        frame = choose(frame, frames, drew);
      // A frame kept from an earlier build is a fixed number here: if the action then changes to a
      // sequence with fewer frames, the part fails until the frame is set again.
      if (frame != NONE && !in_range(frame, frames))
        return false;
      // A view the sequence lacks has no entry in its frame list.
      const int32 slot = int32(view) * frames + frame;
      // Frames are listed view after view: with 6 frames per view, view 3, frame 2 is slot 20,
      // which a list of 18 entries lacks. The test for -1 comes first because the slot means
      // nothing without a frame.
      const bool listed = frame != NONE && size_t(slot) < animation->low_level_shape_indexes.size();
      const int16 index = listed ? animation->low_level_shape_indexes[size_t(slot)] : NONE;
      const int16 color = choose(p.color, COLOR_COUNT, drew);
      if (!in_range(color, COLOR_COUNT))
        return false;
      const low_level_shape_record* low = listed ? collection_low_level_shape(collection, index) : nullptr;
      if (low) {
        out.surface = get_shape_surface(uint16(index), int16(collection | color << 5), &out.pixels, p.brightness,
                                        false);
        if (!out.surface)
          return false;
        // Negated so that adding the drawing point shifts the part back by its own anchor: a legs
        // key_x of 20 drawn at x = 100 puts the left edge at 80.
        out.rectangle.x = int16(p.torso ? -low->origin_x : -low->key_x);
        out.rectangle.y = int16(p.torso ? -low->origin_y : -low->key_y);
        out.rectangle.w = uint16(out.surface->w);
        out.rectangle.h = uint16(out.surface->h);
        // Written through the references only now, so a failed attempt leaves every -1 open for
        // the next draw.
        p.action = action;
        if (p.weapon)
          *p.weapon = weapon;
        p.view = view;
        p.frame = frame;
        p.color = color;
        return true;
      }
    }
    // Nothing was random, so another attempt would fail in the same way.
    if (!drew)
      return false;
  }
  return false;
}

// Both pointers end up null, so releasing a part twice or before its first build does nothing.
void release_part(SDL_Surface*& surface, uint8*& pixels)
{
  if (surface)
    SDL_FreeSurface(surface);
  surface = nullptr;
  free(pixels);
  pixels = nullptr;
}

// Once a build has replaced -1 with its pick, setting -1 again is a change and brings a new random
// choice.
template <typename T> void set_marking(T& field, T value, bool& dirty)
{
  if (field != value) {
    field = value;
    dirty = true;
  }
}

} // namespace

PlayerImage::PlayerImage()
    : legs_view(NONE), torso_view(NONE), legs_color(NONE), torso_color(NONE), legs_action(NONE),
      torso_action(NONE), pseudo_weapon(NONE), legs_frame(NONE), torso_frame(NONE), legs_brightness(1.0f),
      torso_brightness(1.0f), legs_dirty(true), torso_dirty(true), legs_valid(false), torso_valid(false),
      legs_surface(nullptr), torso_surface(nullptr), legs_pixels(nullptr), torso_pixels(nullptr)
{
}

PlayerImage::~PlayerImage()
{
  release_part(legs_surface, legs_pixels);
  release_part(torso_surface, torso_pixels);
  remove_instance();
}

void PlayerImage::set_legs_view(int16 view) { set_marking(legs_view, view, legs_dirty); }
void PlayerImage::set_torso_view(int16 view) { set_marking(torso_view, view, torso_dirty); }
void PlayerImage::set_legs_color(int16 color) { set_marking(legs_color, color, legs_dirty); }
void PlayerImage::set_torso_color(int16 color) { set_marking(torso_color, color, torso_dirty); }
void PlayerImage::set_legs_action(int16 action) { set_marking(legs_action, action, legs_dirty); }
void PlayerImage::set_torso_action(int16 action) { set_marking(torso_action, action, torso_dirty); }
void PlayerImage::set_pseudo_weapon(int16 weapon) { set_marking(pseudo_weapon, weapon, torso_dirty); }
void PlayerImage::set_legs_frame(int16 frame) { set_marking(legs_frame, frame, legs_dirty); }
void PlayerImage::set_torso_frame(int16 frame) { set_marking(torso_frame, frame, torso_dirty); }
void PlayerImage::set_legs_brightness(float brightness) { set_marking(legs_brightness, brightness, legs_dirty); }
void PlayerImage::set_torso_brightness(float brightness) { set_marking(torso_brightness, brightness, torso_dirty); }

// Views 3 to 5 are thrown back and drawn again rather than mapped elsewhere, so no remaining view
// is favoured.
void PlayerImage::pick_random_view()
{
  int16 view;
  do
    view = int16(next_local_random() & 7);
  while (view >= 3 && view <= 5);
  set_legs_view(view);
  set_torso_view(view);
}

// The old surface goes first, so after a failed build the part has none; its rectangle keeps the
// old values.
void PlayerImage::update_legs()
{
  release_part(legs_surface, legs_pixels);
  legs_valid = false;
  built_part part;
  if (build_part({false, legs_action, nullptr, legs_view, legs_frame, legs_color, legs_brightness}, part)) {
    legs_surface = part.surface;
    legs_pixels = part.pixels;
    legs_rectangle = part.rectangle;
    legs_valid = true;
  }
  // Cleared on failure too: a part that cannot be built is not tried again on every draw, only
  // after a setter changes it.
  legs_dirty = false;
}

void PlayerImage::update_torso()
{
  release_part(torso_surface, torso_pixels);
  torso_valid = false;
  built_part part;
  if (build_part({true, torso_action, &pseudo_weapon, torso_view, torso_frame, torso_color, torso_brightness},
                 part)) {
    torso_surface = part.surface;
    torso_pixels = part.pixels;
    torso_rectangle = part.rectangle;
    torso_valid = true;
  }
  torso_dirty = false;
}

void PlayerImage::draw_at(SDL_Surface* surface, int16 x, int16 y)
{
  if (legs_dirty)
    update_legs();
  if (torso_dirty)
    update_torso();
  const struct {
    bool valid;
    SDL_Surface* part;
    const part_rectangle& at;
  } parts[] = {{legs_valid, legs_surface, legs_rectangle}, {torso_valid, torso_surface, torso_rectangle}};
  for (const auto& p : parts) {
    if (!p.valid)
      continue;
    // A fresh rectangle for each blit, because SDL writes the clipped result back into it.
    SDL_Rect where = {Sint16(x + p.at.x), Sint16(y + p.at.y), p.at.w, p.at.h};
    SDL_BlitSurface(p.part, nullptr, surface, &where);
  }
}

void PlayerImage::add_instance()
{
  if (number_of_images == 0) {
    request_collection(player_collection(), true);
    load_needed_collections(false);
  }
  ++number_of_images;
}

void PlayerImage::remove_instance()
{
  assert(number_of_images > 0);
  // Keeps the count from going negative where assert is compiled out.
  if (number_of_images <= 0)
    return;
  if (--number_of_images == 0)
    request_collection(player_collection(), false);
}
