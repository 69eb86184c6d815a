// The game window and the interface's configuration: the calls through which
// the world, the shell and the network tell the HUD what changed, the
// inventory screens, and the "interface" element.
#ifndef CORVANE_GAME_WINDOW_H
#define CORVANE_GAME_WINDOW_H

#include <cstddef>

#include "cstypes.h"
#include "inventory_screens.h"

class XML_ElementParser;

// The in-game interface, once at start: the motion sensor's shapes.
void init_game_interface();
// The HUD panel and every part (when the view has a HUD), then the screen's
// refresh hook.
void redraw_interface_panel();
// Redraws the HUD parts marked for it after the ticks elapsed; -1 redraws
// the whole HUD.
void update_hud(int16 ticks_elapsed);
// The HUD's weapon and ammunition displays are to be redrawn.
void flag_weapon_redraw();
void flag_ammo_redraw();
// The viewed player's energy and oxygen bars are to be redrawn.
void flag_energy_redraw();
void flag_oxygen_redraw();
// In games that ask for it, the player's inventory shows the scores.
void show_scores_inventory_screen(int16 player_index);
// The player's inventory display is to be redrawn; an item type (not NONE,
// not a powerup) also turns it to the screen of the item's kind.
void inventory_item_changed(int16 player_index, int16 item_type);
void force_inventory_screen(int16 player_index, int16 screen);
// The viewed player's inventory moves to the next (direction > 0) or the
// previous screen that has something to show.
void pick_inventory_screen(int16 direction);
// Asks for (or releases) the interface's shapes collection.
void request_interface_collection(bool load);
// Shows whether the local player is the speaking player.
void set_microphone_indicator(bool on);

// The interface settings ZML changes: whether the motion sensor is shown,
// and the string set of the start-level oath (-1 none).
bool interface_motion_sensor_shown();
int16 interface_oath_string_set();

// The "interface" element for the configuration tree.
XML_ElementParser* interface_parser_tree();

struct SDL_Surface;
// The HUD's off-screen buffer; none until the HUD first draws.
SDL_Surface* hud_buffer_surface();

// Who hears the interface's calls above as they are made, from whichever
// caller, with the HUD's update and the screen's mark for the HUD's blit:
// one entry for each, any of them left null.
struct interface_listener {
  void (*hud_updated)(int16 ticks_elapsed);
  void (*weapon_redraw_flagged)();
  void (*ammo_redraw_flagged)();
  void (*energy_redraw_flagged)();
  void (*oxygen_redraw_flagged)();
  void (*inventory_item_changed)(int16 player_index, int16 item_type);
  void (*inventory_screen_forced)(int16 player_index, int16 screen);
  void (*interface_collection_requested)(bool load);
  void (*microphone_indicator_set)(bool on);
  void (*motion_sensor_cleared)(int16 player_index);
  void (*interface_panel_redrawn)();
  void (*hud_blit_flagged)();
};
// Installs the listener (the caller keeps it alive; null, none); returns the
// one it replaces.
const interface_listener* set_interface_listener(const interface_listener* listener);
// The listener in place (null, none), for the interface's calls to tell.
const interface_listener* current_interface_listener();
// Calls the listener's entry, when both are set.
template <typename Entry, typename... Arguments>
void tell_interface_listener(Entry interface_listener::*entry, const Arguments&... arguments)
{
  const interface_listener* listener = current_interface_listener();
  if (listener && listener->*entry)
    (listener->*entry)(arguments...);
}

#endif
