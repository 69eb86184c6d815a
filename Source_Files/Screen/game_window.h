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

// Tests: an observer that hears the calls above that the world makes, by
// name with their arguments ("update_hud", "flag_weapon_redraw",
// "flag_ammo_redraw", "flag_energy_redraw", "flag_oxygen_redraw",
// "inventory_item_changed", "force_inventory_screen",
// "request_interface_collection", "set_microphone_indicator",
// "clear_motion_sensor", "redraw_interface_panel", and the screen's
// "flag_hud_blit"); returns the observer it replaces.
typedef void (*interface_call_observer)(const char* name, const int32* arguments, size_t count);
interface_call_observer set_interface_call_observer(interface_call_observer observer);
// Tells the observer of a call, when one is set.
void tell_interface_call(const char* name, const int32* arguments, size_t count);

#endif
