// The pictures of the program and of the scenario: the images file and the
// current map file as picture sources, the depth variants, picture display,
// scaling and tiling, and the colour tables that go with the pictures.
#ifndef CORVANE_IMAGES_H
#define CORVANE_IMAGES_H

#include "cstypes.h"
#include "picture_resources.h"

class FileSpecifier;
class ResourceBlock;
struct SDL_Surface;
struct color_table;

// Opens the images file at start-up; a missing or unreadable one is fatal.
void start_images_access();
// The map file's resources become the source of the scenario's pictures.
void attach_scenario_images(FileSpecifier& map_file);

// The images file's pictures, with their variants for deeper screens; the
// images file must be open.
bool images_file_picture(int16 id, ResourceBlock& block);
bool images_file_has_picture(int16 id);
// The map file's pictures, sounds and texts; false while none is attached.
bool scenario_picture(int16 id, ResourceBlock& block);
bool scenario_has_picture(int16 id);
bool scenario_sound_resource(int16 id, ResourceBlock& block);
bool scenario_text_resource(int16 id, ResourceBlock& block);
// The images file's or the scenario's picture (its depth variant) decoded:
// a new surface the caller frees, or none.  A picture its file lists but
// that cannot be read or decoded is told to the player as that file's
// damage, once.
SDL_Surface* images_file_picture_surface(int16 id);
SDL_Surface* scenario_picture_surface(int16 id);

enum { IMAGES_FILE_SELECTOR = 0, SCENARIO_FILE_SELECTOR = 1 };
// The picture's colour table (a new table the caller deletes), or none when
// the source has no colour table of that id.
color_table* colors_for_picture(int16 selector, int16 id);
// The 6x6x6 colour cube (a new table the caller deletes).
color_table* make_color_cube();

// Draws the picture centred on the screen; without a drawing clip the
// screen is first filled black, with one (in 640x480 coordinates) only the
// part inside it is drawn.
void blit_picture_centered(ResourceBlock& picture);
void show_images_picture(int16 id);
void show_scenario_picture(int16 id);
// Scrolls a scenario picture larger than 640x480 across the screen until
// its far edge shows or a key or mouse button is pressed.
void scroll_scenario_picture(int16 id, bool slow);

// New surfaces of the same format and palette; none for a size below 1.
SDL_Surface* scale_surface(SDL_Surface* surface, int width, int height);
SDL_Surface* tile_surface_to_size(SDL_Surface* surface, int width, int height);

// Declared ahead of its module.
// The images file's picture (its depth variant); false when there is none.
bool images_file_picture(int16 id, ResourceBlock& block);

#endif
