// The HUD's drawing logic, drawn through the primitives of a drawing class.
#include "HUDRenderer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "csstrings.h"
#include "game_window.h"
#include "items.h"
#include "map.h"
#include "network_games.h"
#include "player.h"
#include "weapons.h"

// Built-in weapon displays, one per weapon number.
weapon_interface_data weapon_interface_definitions[MAXIMUM_WEAPON_INTERFACE_DEFINITIONS] = {
    {0, 0xFFFF, 433, 432, -1, -1, 0, 0, false,
     {{0, 0, 0, 0, 0, 0, 0, 0xFFFF, 0xFFFF, true}, {0, 0, 0, 0, 0, 0, 0, 0xFFFF, 0xFFFF, true}}},
    {1, 37, 432, 444, 420, -1, 366, 517, true,
     {{2, 517, 412, 8, 1, 5, 14, 31, 32, false}, {2, 452, 412, 8, 1, 5, 14, 31, 32, true}}},
    {3, 39, 431, 443, 401, -1, 366, 475, false,
     {{1, 414, 366, 20, 0, 38, 57, 0, 1, true}, {0, 450, 410, 50, 0, 62, 7, 0, 1, true}}},
    {5, 40, 430, 452, 439, -1, 366, 460, false,
     {{2, 391, 368, 13, 4, 4, 10, 33, 34, true}, {2, 390, 413, 7, 1, 8, 12, 43, 44, true}}},
    {8, 41, 433, 445, 426, -1, 365, 419, false,
     {{2, 385, 376, 2, 1, 16, 49, 49, 50, true}, {0, 0, 0, 0, 0, 0, 0, 0xFFFF, 0xFFFF, true}}},
    {15, 36, 433, 445, 398, -1, 363, 475, false,
     {{1, 427, 369, 210, 0, 38, 57, 0, 1, true}, {0, 450, 410, 50, 0, 62, 7, 0, 1, true}}},
    {13, 35, 418, 445, 395, 575, 359, 400, false,
     {{0, 425, 411, 50, 0, 96, 7, 0, 1, true}, {0, 450, 410, 50, 0, 62, 7, 0, 1, true}}},
    {22, 47, 432, 444, 420, -1, 373, 451, true,
     {{2, 483, 411, 2, 1, 12, 16, 45, 46, true}, {2, 451, 411, 2, 1, 12, 16, 45, 46, true}}},
    {27, 55, 432, 444, 402, -1, 366, 465, false,
     {{0, 451, 411, 2, 1, 12, 16, 45, 46, true}, {0, 483, 411, 2, 1, 12, 16, 45, 46, true}}},
    {34, 56, 430, 452, 439, -1, 366, 460, false,
     {{2, 405, 382, 8, 4, 5, 10, 57, 58, true}, {0, 390, 413, 7, 1, 8, 12, 43, 44, true}}},
};

// Setting a flag asks for that part to be drawn at the next draw_dirty_parts; the part's own
// drawing method clears it again.
hud_dirty_flags hud_dirty = {false, false, false, false};
// Ticks left before the oxygen bar is redrawn even if nothing marked it dirty. Starting at 0, it
// drops below zero at the first call with a positive tick count, which draws the bar.
int16 hud_oxygen_countdown = 0;

namespace {

// The item types of the two weapons drawn twice, and the shapes of their
// second pictures.
const int16 DUAL_PISTOL_ITEM = 1;
const int16 DUAL_SHOTGUN_ITEM = 22;
const uint16 SECOND_PISTOL_SHAPE = 38;
const uint16 NO_SECOND_PISTOL_SHAPE = 42;
const uint16 DUAL_SHOTGUN_SHAPE = 48;
const int16 SECOND_PISTOL_OFFSET = 97;
const int16 DUAL_SHOTGUN_RISE = 12;
const int16 BALL_WEAPON = 8;
const int16 WEAPON_NAME_STRING_SET = 137;
const uint16 NETWORK_PANEL_SHAPE = 30;
const int16 NETWORK_PANEL_X = 291, NETWORK_PANEL_Y = 321;

// The energy one full bar stands for. Higher energy is shown as a second and a third bar laid over
// the first.
const int16 SHIELD_LEVEL = 150;
const int16 MAXIMUM_OXYGEN_SHOWN = 10800;
const int16 OXYGEN_REDRAW_TICKS = 60;
// Width in pixels of the cap that closes the right end of a bar; draw_bar shortens the bar's body
// by the same amount.
const int16 BAR_END_CAP_WIDTH = 8;
// An item's name starts this far into its line, and its count is written in the space to the left.
const int16 INVENTORY_NAME_INSET = 25;
const int16 INVENTORY_TEXT_INSET = 2;

// Kill-limit games whose score screen counts the kills still needed.
const int16 _game_has_kill_limit = 0x200;
bool game_type_counts_kills(int16 type) { return type == 0 || type == 1 || type == 3 || type == 4 || type == 7; }

// Interface colours the gauges may name.
bool interface_color_index_valid(uint16 index) { return index < uint16(NumInterfaceColors); }

// The player's colour as an interface colour.
int16 player_interface_color(const player_data* player)
{
  // A colour outside 0 to 7 falls back to the first player colour, so the result stays within the
  // eight player entries.
  return int16(PLAYER_COLOR_BASE_INDEX + (player->color >= 0 && player->color < 8 ? player->color : 0));
}

int16 viewed_player_index() { return current_player_index; }
player_data* viewed_player() { return player_data_at(size_t(current_player_index)); }

// An item number outside the table gives NONE instead of reading beyond items[].
int16 carried_count(const player_data* player, int16 item)
{
  return item >= 0 && item < NUMBER_OF_ITEMS ? player->items[item] : int16(NONE);
}

// The arguments go top, left, bottom, right, so y comes before x, unlike the x, y order
// blit_shape_at takes.
screen_rectangle rectangle_of(int16 top, int16 left, int16 bottom, int16 right)
{
  screen_rectangle r = {top, left, bottom, right};
  return r;
}

// The weapon the viewed player is switching to with its display, or none.
const weapon_interface_data* desired_weapon_display(int16& weapon)
{
  // weapon is set even when nullptr is returned, so callers must test the returned display before
  // using the number as an index.
  weapon = weapon_wanted_by_player(viewed_player_index());
  if (weapon < 0 || weapon >= MAXIMUM_WEAPON_INTERFACE_DEFINITIONS)
    return nullptr;
  return &weapon_interface_definitions[weapon];
}

} // namespace

// Counts whole lines, the header line included: a rectangle 100 pixels high with 12-pixel lines
// holds 8, and the 4 pixels left over are not used.
int16 inventory_line_count()
{
  const int16 line_height = interface_font_line_height(_interface_font);
  // The line height is 0 while the interface font is not open; returning here avoids dividing by
  // it.
  if (line_height <= 0)
    return 0;
  const screen_rectangle* r = interface_rectangle_at(_inventory_rect);
  return int16((r->bottom - r->top) / line_height);
}

screen_rectangle inventory_line_rect(int16 line)
{
  const int16 line_height = interface_font_line_height(_interface_font);
  screen_rectangle r = *interface_rectangle_at(_inventory_rect);
  r.top = int16(r.top + line * line_height);
  // Measured from the top just moved, not from the rectangle's original top.
  r.bottom = int16(r.top + line_height);
  return r;
}

// Ticks of NONE force every part to be drawn; otherwise each part decides for itself from its
// dirty flag, the player's flags or the oxygen countdown. The result tells the caller whether
// something was drawn.
bool HUD_Class::draw_dirty_parts(int16 ticks)
{
  drawn = false;
  refresh_motion_sensor(ticks);
  draw_inventory(ticks == NONE);
  // Has to run before the ammo display: redrawing the weapon marks the ammo dirty, and the next
  // call then draws it in the same pass.
  draw_weapon_display(ticks == NONE);
  draw_ammo_display(ticks == NONE);
  draw_energy_bar(ticks);
  draw_oxygen_bar(ticks);
  if (dynamic_world->player_count > 1)
    draw_network_extras(ticks);
  return drawn;
}

void HUD_Class::draw_weapon_display(bool force)
{
  if (!force && !hud_dirty.weapon)
    return;
  drawn = true;
  const screen_rectangle destination = *interface_rectangle_at(_weapon_display_rect);
  // Erases the previous weapon's picture, name and ammo together, since all of them lie on this
  // panel.
  fill_color_rect(destination, _inventory_background_color);

  int16 weapon;
  const weapon_interface_data* definition = desired_weapon_display(weapon);
  // With no display for the wanted weapon, the cleared panel is the finished picture. The flag is
  // cleared here too, or the panel would be filled again on every call.
  if (!definition) {
    hud_dirty.weapon = false;
    return;
  }
  const player_data* player = viewed_player();
  const int16 left = definition->standard_weapon_panel_left, top = definition->standard_weapon_panel_top;
  const uint16 shape = definition->weapon_panel_shape;
  // A shape of 0xFFFF means the weapon has no picture, as in the first built-in display.
  if (!definition->multi_weapon) {
    if (shape != 0xFFFF)
      blit_shape_at(shape, left, top, false);
  } else if (definition->item_id == DUAL_PISTOL_ITEM) {
    if (shape != 0xFFFF)
      blit_shape_at(shape, left, top, false);
    // The first pistol is drawn in either case; the place to its left shows the second pistol or
    // the shape for its absence. With the built-in left edge of 517, that place starts at 517 - 97
    // = 420.
    const bool two = carried_count(player, DUAL_PISTOL_ITEM) > 1;
    blit_shape_at(two ? SECOND_PISTOL_SHAPE : NO_SECOND_PISTOL_SHAPE, int16(left - SECOND_PISTOL_OFFSET), top, false);
  } else if (definition->item_id == DUAL_SHOTGUN_ITEM) {
    // Unlike the pistols, two shotguns are one picture that replaces the single one. It is placed
    // 12 pixels higher, at 361 for the built-in top of 373.
    if (carried_count(player, DUAL_SHOTGUN_ITEM) > 1)
      blit_shape_at(DUAL_SHOTGUN_SHAPE, left, int16(top - DUAL_SHOTGUN_RISE), false);
    else if (shape != 0xFFFF)
      blit_shape_at(shape, left, top, false);
  }

  // The ball's name is the ball carried; without one there is no name.
  char name[SHARED_TEXT_BUFFER_SIZE];
  // An empty name marks that there is nothing to write, which the test before draw_text_box relies
  // on when no ball is carried.
  name[0] = 0;
  if (weapon == BALL_WEAPON) {
    for (int16 item = BALL_ITEM_BASE; item < BALL_ITEM_BASE + MAXIMUM_NUMBER_OF_PLAYERS; ++item) {
      if (carried_count(player, item) > 0) {
        item_display_name(name, item, false);
        // Stops at the first ball found, so a single name is shown even if the item counts list
        // several.
        break;
      }
    }
  } else {
    get_cstring_copy(name, WEAPON_NAME_STRING_SET, weapon);
  }
  // The top and bottom always come from the definition, while a left or right of NONE keeps the
  // panel's own edge, so the name is centred in whatever width results.
  screen_rectangle name_rectangle = destination;
  name_rectangle.top = definition->weapon_name_start_y;
  name_rectangle.bottom = definition->weapon_name_end_y;
  if (definition->weapon_name_start_x != NONE)
    name_rectangle.left = definition->weapon_name_start_x;
  if (definition->weapon_name_end_x != NONE)
    name_rectangle.right = definition->weapon_name_end_x;
  if (name[0])
    draw_text_box(name, name_rectangle, _center_horizontal | _center_vertical | _wrap_text, _weapon_name_font,
                  _inventory_text_color);

  // The fill at the start wiped the ammo off the panel, so it has to be drawn again even if no
  // round was fired.
  hud_dirty.ammo = true;
  hud_dirty.weapon = false;
}

void HUD_Class::draw_ammo_display(bool force)
{
  if (!force && !hud_dirty.ammo)
    return;
  drawn = true;
  // Both triggers are drawn whenever the ammo is dirty; draw_trigger_ammo returns early for one
  // that has nothing to show.
  draw_trigger_ammo(0);
  draw_trigger_ammo(1);
  hud_dirty.ammo = false;
}

// Draws one trigger's ammo as a gauge or as rows of bullets, by the type in its definition. It
// does not clear the panel first: each style paints its spent part as well, which covers rounds
// shown earlier.
void HUD_Class::draw_trigger_ammo(int16 trigger)
{
  int16 weapon;
  const weapon_interface_data* definition = desired_weapon_display(weapon);
  if (!definition)
    return;
  const weapon_interface_ammo_data& ammo = definition->ammo_data[trigger];
  int32 rounds = trigger_rounds_for_display(viewed_player_index(), weapon, trigger);
  if (ammo.type == _unused_interface_data || rounds == NONE)
    return;

  if (ammo.type == _uses_energy) {
    // A gauge: its frame, the filled part from the bottom, the empty part above.
    const int32 full = ammo.ammo_across;
    // For a gauge, the two shape fields hold interface colours instead of shapes, so they are
    // checked against the colour table before use.
    if (!interface_color_index_valid(ammo.bullet_shape) || !interface_color_index_valid(ammo.empty_shape))
      return;
    // Held between empty and full, so that a count above ammo_across cannot push the filled part
    // through the top of the frame.
    rounds = std::max<int32>(0, std::min(rounds, full));
    screen_rectangle r = rectangle_of(ammo.screen_top, ammo.screen_left, int16(ammo.screen_top + ammo.delta_y),
                                      int16(ammo.screen_left + ammo.delta_x));
    frame_color_rect(r, int16(ammo.bullet_shape));
    // Moves three sides in by one pixel so the fills leave the frame visible; the top is set
    // separately for each fill.
    r.left = int16(r.left + 1);
    r.right = int16(r.right - 1);
    r.bottom = int16(r.bottom - 1);
    // The frame takes two pixels of the height. A gauge 57 high with 5 of 20 rounds fills 55 * 5 /
    // 20 = 13 pixels, and a capacity of 0 fills none.
    const int32 filled = full > 0 ? (int32(ammo.delta_y) - 2) * rounds / full : 0;
    r.top = int16(r.bottom - filled);
    fill_color_rect(r, int16(ammo.bullet_shape));
    // The empty part ends exactly where the filled part starts, so the two fills neither overlap
    // nor leave a gap.
    r.bottom = r.top;
    r.top = int16(ammo.screen_top + 1);
    fill_color_rect(r, int16(ammo.empty_shape));
  } else if (ammo.type == _uses_bullets) {
    const int32 across = ammo.ammo_across;
    // The row arithmetic below divides by the number of bullets across.
    if (across <= 0)
      return;
    const int32 capacity = across * std::max<int32>(0, ammo.ammo_down);
    // Clamping to the capacity keeps the rows drawn within ammo_down. For 13 across, 4 down and 30
    // rounds, that makes 2 full rows, a mixed row with 4 bullets and 1 empty row.
    rounds = std::max<int32>(0, std::min(rounds, capacity));
    const int16 x = ammo.screen_left;
    int16 y = ammo.screen_top;
    for (int32 row = 0; row < rounds / across; ++row, y = int16(y + ammo.delta_y))
      blit_shape_at(ammo.bullet_shape, x, y, false);
    const int32 partial = rounds % across;
    if (partial != 0) {
      // Each piece is the left part of its row shape.
      const int16 full_width = int16(partial * ammo.delta_x);
      // The two widths add up to one whole row: 4 bullets of 13, each 4 pixels wide, give 16
      // pixels of full row and 36 of empty.
      const int16 empty_width = int16((across - partial) * ammo.delta_x);
      // With right_to_left set, the remaining bullets stand at the left and the spent ones at the
      // right; otherwise the two pieces change places.
      const uint16 first_shape = ammo.right_to_left ? ammo.bullet_shape : ammo.empty_shape;
      const uint16 second_shape = ammo.right_to_left ? ammo.empty_shape : ammo.bullet_shape;
      const int16 first_width = ammo.right_to_left ? full_width : empty_width;
      const int16 second_width = ammo.right_to_left ? empty_width : full_width;
      const int16 bottom = int16(y + ammo.delta_y);
      const screen_rectangle first_source = rectangle_of(0, 0, ammo.delta_y, first_width);
      blit_shape_to_rect(first_shape, rectangle_of(y, x, bottom, int16(x + first_width)), &first_source);
      const screen_rectangle second_source = rectangle_of(0, 0, ammo.delta_y, second_width);
      blit_shape_to_rect(second_shape,
                         rectangle_of(y, int16(x + first_width), bottom, int16(x + first_width + second_width)),
                         &second_source);
      // The empty rows move down by one only if a mixed row was drawn. After an exact multiple
      // they start directly under the full rows.
      y = bottom;
    }
    // The division drops the spent rounds already shown in the mixed row: with 22 of 52 spent, 22
    // / 13 leaves 1 whole empty row.
    for (int32 row = 0; row < (capacity - rounds) / across; ++row, y = int16(y + ammo.delta_y))
      blit_shape_at(ammo.empty_shape, x, y, false);
  }
}

void HUD_Class::draw_energy_bar(int16 ticks)
{
  if (ticks != NONE && !hud_dirty.shield)
    return;
  drawn = true;
  const screen_rectangle r = *interface_rectangle_at(_shield_rect);
  const int32 energy = viewed_player()->suit_energy;
  // The part of the energy within its own layer: 200 gives 50, which is a third of the second bar.
  int32 level = energy % SHIELD_LEVEL;
  // At exactly 150, 300 or 450 the remainder is 0, which would show an empty bar at the moment a
  // layer is full.
  if (energy == SHIELD_LEVEL || energy == 2 * SHIELD_LEVEL || energy == 3 * SHIELD_LEVEL)
    level = SHIELD_LEVEL;
  int32 width = level * (r.right - r.left) / SHIELD_LEVEL;
  // The remainder of a negative energy is zero or negative, and draw_bar needs a width that does
  // not reach left of the rectangle.
  if (energy < 0)
    width = 0;
  // The comparisons are strict to agree with the full-layer case above: 300 is a full second bar,
  // not an empty third one. The background shape of each higher layer is the full-bar shape of the
  // layer below, so the lower bar shows where the upper one ends.
  if (energy > 2 * SHIELD_LEVEL)
    draw_bar(r, int16(width), 6, 5, 3);
  else if (energy > SHIELD_LEVEL)
    draw_bar(r, int16(width), 4, 3, 1);
  else
    draw_bar(r, int16(width), 2, 1, 0);
  hud_dirty.shield = false;
}

void HUD_Class::draw_oxygen_bar(int16 ticks)
{
  // Worked out in 32 bits and then limited, so a large tick count cannot wrap the 16-bit countdown
  // round to a positive value and delay the redraw.
  const int32 countdown = int32(hud_oxygen_countdown) - ticks;
  hud_oxygen_countdown = int16(std::max<int32>(countdown, INT16_MIN));
  // Oxygen is also redrawn on a timer: after a reset to 60, calls of one tick each bring the
  // countdown below zero on the 61st. A forced or dirty redraw restarts the wait as well.
  if (!(countdown < 0 || ticks == NONE || hud_dirty.oxygen))
    return;
  drawn = true;
  const screen_rectangle r = *interface_rectangle_at(_oxygen_rect);
  // No oxygen shows an empty bar, never one reaching left of the rectangle.
  const int32 oxygen = std::max<int32>(0, std::min<int32>(viewed_player()->suit_oxygen, MAXIMUM_OXYGEN_SHOWN));
  // Multiplying before dividing keeps the fraction: 5400 of 10800 fills half the rectangle, where
  // dividing first would give 0.
  const int32 width = (r.right - r.left) * oxygen / MAXIMUM_OXYGEN_SHOWN;
  draw_bar(r, int16(width), 9, 8, 7);
  hud_dirty.oxygen = false;
  hud_oxygen_countdown = OXYGEN_REDRAW_TICKS;
}

// Puts a bar together from three shapes: the background right of width, the cap at the bar's right
// end and the body left of the cap. The caller keeps width between 0 and the rectangle's width.
void HUD_Class::draw_bar(const screen_rectangle& r, int16 width, uint16 end_cap_shape, uint16 full_bar_shape,
                         uint16 background_shape)
{
  const int16 height = int16(r.bottom - r.top);
  // What lies right of the bar.
  const screen_rectangle background = rectangle_of(r.top, int16(r.left + width), r.bottom, r.right);
  // The source starts at the same offset as the destination, so the background pattern stays in
  // place as the bar grows and shrinks.
  const screen_rectangle background_source = rectangle_of(0, width, height, int16(r.right - r.left));
  blit_shape_to_rect(background_shape, background, &background_source);

  // A short bar shows the right part of its cap, as wide as half the bar.
  if (width > 2 * BAR_END_CAP_WIDTH) {
    blit_shape_at(end_cap_shape, int16(r.left + width - BAR_END_CAP_WIDTH), r.top, false);
  } else {
    const int16 part = int16(width / 2);
    // A width of 0 or 1 halves to 0 and draws no cap, which leaves an empty bar as background
    // only.
    if (part > 0) {
      const screen_rectangle cap = rectangle_of(r.top, int16(r.left + (width - part)), r.bottom, int16(r.left + width));
      const screen_rectangle cap_source = rectangle_of(0, int16(BAR_END_CAP_WIDTH - part), height, BAR_END_CAP_WIDTH);
      blit_shape_to_rect(end_cap_shape, cap, &cap_source);
    }
  }

  // The body stops one cap width short of the bar's end, so on a bar wider than 16 pixels it meets
  // the full cap exactly. At 8 pixels or less there is no body.
  if (width - BAR_END_CAP_WIDTH > 0) {
    const screen_rectangle body = rectangle_of(r.top, r.left, r.bottom, int16(r.left + width - BAR_END_CAP_WIDTH));
    const screen_rectangle body_source = rectangle_of(0, 0, height, int16(width - BAR_END_CAP_WIDTH));
    blit_shape_to_rect(full_bar_shape, body, &body_source);
  }
}

void HUD_Class::draw_inventory_header(const char* text)
{
  screen_rectangle r = inventory_line_rect(0);
  fill_color_rect(r, _inventory_header_background_color);
  r.left = int16(r.left + INVENTORY_TEXT_INSET);
  draw_text_box(text, r, _center_vertical, _interface_font, _inventory_text_color);
}

// Writes over the header line without erasing it, so it has to follow draw_inventory_header, which
// fills that line. The left edge is found from the text's width, leaving a 2-pixel margin at the
// right.
void HUD_Class::draw_inventory_right_text(const char* text)
{
  screen_rectangle r = inventory_line_rect(0);
  r.left = int16(r.right - interface_text_width(_interface_font, text) - INVENTORY_TEXT_INSET);
  draw_text_box(text, r, _center_vertical, _interface_font, _inventory_text_color);
}

void HUD_Class::draw_inventory_item(const char* name, int16 count, int16 line, bool erase_whole_line, bool usable)
{
  const int16 color = usable ? int16(_inventory_text_color) : int16(_invalid_weapon_color);
  const screen_rectangle r = inventory_line_rect(line);
  screen_rectangle erased = r;
  // Without erase_whole_line only the count's column is cleared, so the name is drawn over
  // whatever is there. draw_inventory can pass false because it has just cleared everything below
  // the header.
  if (!erase_whole_line)
    erased.right = int16(erased.left + INVENTORY_NAME_INSET);
  fill_color_rect(erased, _inventory_background_color);

  screen_rectangle text_rectangle = r;
  text_rectangle.left = int16(r.left + INVENTORY_NAME_INSET);
  draw_text_box(name, text_rectangle, _center_vertical, _interface_font, color);
  char count_text[16];
  // Padding to three places keeps the text at the same length for counts up to 999.
  snprintf(count_text, sizeof(count_text), "%3d", count);
  text_rectangle.left = int16(r.left + INVENTORY_TEXT_INSET);
  draw_text_box(count_text, text_rectangle, _center_vertical, _interface_item_count_font, color);
}

void HUD_Class::draw_inventory(bool force)
{
  player_data* player = viewed_player();
  // The dirty mark is a bit in the player's own interface flags, not a member of hud_dirty, and
  // the same flags hold which screen is shown.
  if (!force && !(player->interface_flags & INVENTORY_DIRTY_BIT))
    return;
  drawn = true;
  const int16 screen = int16(player->interface_flags & INVENTORY_SCREEN_MASK);

  int16 types[NUMBER_OF_ITEMS], counts[NUMBER_OF_ITEMS];
  size_t listed = 0;
  // The score screen is not a kind of item, so the list stays empty for it and the arrays are not
  // read.
  if (screen != _score_screen)
    listed = list_player_items_of_kind(viewed_player_index(), screen, types, counts, NUMBER_OF_ITEMS);

  char text[SHARED_TEXT_BUFFER_SIZE];
  inventory_header_text(text, screen);
  draw_inventory_header(text);

  const int16 line_height = interface_font_line_height(_interface_font);
  screen_rectangle below_header = *interface_rectangle_at(_inventory_rect);
  // Starts one line down so that the fill does not wipe out the header just drawn.
  below_header.top = int16(below_header.top + line_height);
  fill_color_rect(below_header, _inventory_background_color);

  if (screen != _score_screen) {
    const int16 lines = inventory_line_count();
    for (size_t i = 0; i < listed && int32(i) + 1 < lines; ++i) {
      item_display_name(text, types[i], counts[i] != 1);
      draw_inventory_item(text, counts[i], int16(i + 1), false, item_allowed_in_environment(types[i]));
    }
  } else {
    const game_setup_data& game = dynamic_world->game_information;
    const int32 seconds = game.game_time_remaining / WORLD_TICK_RATE;
    // 59999 seconds is 999:59, the longest time shown; 125 seconds appears as 2:05. With more time
    // left than that, the corner is free for the kill limit, if the game has one.
    if (seconds <= 59999) {
      snprintf(text, sizeof(text), "%d:%02d", int(seconds / 60), int(seconds % 60));
      draw_inventory_right_text(text);
    } else if ((game.game_options & _game_has_kill_limit) && game_type_counts_kills(game.game_type)) {
      int32 needed = INT32_MAX;
      for (int16 i = 0; i < dynamic_world->player_count; ++i) {
        const player_data* p = player_data_at(size_t(i));
        // Kills of oneself are taken off the total. With a limit of 10, a player with 7 kills, 2
        // of them his own, needs 10 - (7 - 2) = 5, and the smallest such number, the leader's, is
        // shown.
        needed = std::min(needed, int32(game.kill_limit) - (p->total_damage_given.kills - p->damage_taken[i].kills));
      }
      snprintf(text, sizeof(text), "%d", int(needed));
      draw_inventory_right_text(text);
    }

    player_ranking rankings[MAXIMUM_NUMBER_OF_PLAYERS];
    sort_players_by_ranking(rankings);
    // Keeps the loop within the rankings array whatever the player count says.
    const int16 shown = std::min<int16>(dynamic_world->player_count, MAXIMUM_NUMBER_OF_PLAYERS);
    for (int16 k = 0; k < shown; ++k) {
      const player_data* p = player_data_at(size_t(rankings[k].player_index));
      char ranking[32];
      format_ranking_text(ranking, rankings[k].ranking);
      const int16 width = int16(interface_text_width(_interface_font, ranking));
      const int16 color = player_interface_color(p);
      const screen_rectangle line = inventory_line_rect(int16(k + 1));
      screen_rectangle r = line;
      r.left = int16(line.left + INVENTORY_TEXT_INSET);
      // The name's box ends where the ranking's begins, so the two share the line without
      // overlapping boxes.
      r.right = int16(line.right - width);
      draw_text_box(p->name, r, _center_vertical, _interface_font, color);
      r.left = int16(line.right - width);
      r.right = line.right;
      draw_text_box(ranking, r, _center_vertical, _interface_font, color);
    }
  }
  // Clears only the dirty bit: the screen number in the same flags has to survive for the next
  // redraw.
  player->interface_flags = uint16(player->interface_flags & ~INVENTORY_DIRTY_BIT);
}

void HUD_Class::draw_network_extras(int16 ticks)
{
  // The panel and the name are drawn only in a full redraw, since no dirty flag covers them. A
  // change to the viewed player's name or colour therefore appears at the next forced draw.
  if (ticks != NONE)
    return;
  blit_shape_at(NETWORK_PANEL_SHAPE, NETWORK_PANEL_X, NETWORK_PANEL_Y, false);
  draw_player_name();
}

void HUD_Class::draw_player_name()
{
  const player_data* player = viewed_player();
  const int16 color = player_interface_color(player);
  // The background is not filled here, so the panel shape has to be drawn first, as
  // draw_network_extras does.
  draw_text_box(player->name, *interface_rectangle_at(_player_name_rect), _center_horizontal | _center_vertical,
                _player_name_font, color);
}
