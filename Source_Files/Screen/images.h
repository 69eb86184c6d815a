// The pictures of the program and of the scenario.
#ifndef CORVANE_IMAGES_H
#define CORVANE_IMAGES_H

class FileSpecifier;

// The map file's resources become the source of the scenario's pictures.
void attach_scenario_images(FileSpecifier& map_file);

// Declared ahead of its module.
#include "cstypes.h"
bool images_picture_exists(int16 picture);
bool build_picture_color_table(int16 picture);
void draw_full_screen_picture(int16 picture);
bool scenario_picture_exists(int16 picture);
void show_scenario_picture(int16 picture, bool slow);
void initialize_images_manager();
class ResourceBlock;
struct SDL_Surface;
bool scenario_picture(int16 id, ResourceBlock& block);
SDL_Surface* picture_resource_to_surface(ResourceBlock& block);
SDL_Surface* scale_surface(SDL_Surface* surface, int16 width, int16 height);

// Declared ahead of its module.
// The images file's picture (its depth variant); false when there is none.
bool images_file_picture(int16 id, ResourceBlock& block);

#endif
