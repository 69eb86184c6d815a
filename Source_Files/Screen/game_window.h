// The game window and the interface's configuration.
#ifndef CORVANE_GAME_WINDOW_H
#define CORVANE_GAME_WINDOW_H

#include "cstypes.h"

class XML_ElementParser;

// The in-game interface, once at start.
void init_game_interface();
// Redraws the HUD parts marked for it after the ticks elapsed; -1 redraws
// the whole HUD.
void update_hud(int16 ticks_elapsed);
// The HUD's weapon and ammunition displays are to be redrawn.
void flag_weapon_redraw();
void flag_ammo_redraw();
// The viewed player's energy and oxygen bars are to be redrawn.
void flag_energy_redraw();
void flag_oxygen_redraw();
// The player's inventory display is to be redrawn; an item type (not NONE,
// not a powerup) also turns it to the screen of the item's kind.
void inventory_item_changed(int16 player_index, int16 item_type);
void force_inventory_screen(int16 player_index, int16 screen);
// Asks for (or releases) the interface's shapes collection.
void request_interface_collection(bool load);
// Shows whether the local player is the speaking player.
void set_microphone_indicator(bool on);

// The "interface" element for the configuration tree.
XML_ElementParser* interface_parser_tree();

struct SDL_Surface;
// The HUD's off-screen buffer; none until the HUD first draws.
SDL_Surface* hud_buffer_surface();

// Declared ahead of its module.
void draw_panels();
// Draws the HUD panel when the view has one.
void redraw_interface_panel();
struct SDL_Surface;
// The HUD buffer, none until the HUD makes it; released when the video mode
// is reopened, so that the HUD makes it again in the new format.
SDL_Surface* hud_buffer_surface();
void release_hud_buffer();
void scroll_inventory(int16 direction);

#endif
