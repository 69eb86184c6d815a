// Shapes collections: the sprites and textures of the shapes file, loaded per
// level as the level's objects need them, and the shading tables.
#ifndef CORVANE_SHAPES_H
#define CORVANE_SHAPES_H

#include <vector>

#include "cstypes.h"

class XML_ElementParser;

// The animation part of one sequence of a shapes collection.
struct shape_animation_data {
  int16 number_of_views; // the view kind: 1, 10 one view; 3, 4 four; 2, 5, 8 eight; 9, 11 five
  int16 frames_per_view;
  int16 ticks_per_frame;
  int16 key_frame;
  int16 transfer_mode;
  int16 transfer_mode_period;
  int16 first_frame_sound;
  int16 key_frame_sound;
  int16 last_frame_sound;
  int16 pixels_to_world;
  int16 loop_frame;
  // Views x frames per view low-level shape indexes, view after view.
  std::vector<int16> low_level_shape_indexes;
};

// The animation record of the shape's sequence (collection and sequence in
// bits 0-12), or null when the collection is not loaded or lacks it.
shape_animation_data* sequence_animation_info(uint16 shape);

// Calls function with the first-frame, key-frame and last-frame sound of
// every sequence of a loaded collection, in sequence order.
void for_each_sequence_sound(int16 collection_code, void (*function)(int16 sound_index));

// Marks a collection (its low 5 bits; NONE is ignored) to be loaded or
// released at the next collection load.
void request_collection(int16 collection_code, bool load);
// Marks a collection to be loaded in its stripped form.
void request_collection_strip(int16 collection_code);

// Loads every collection marked for loading and releases those marked for
// release.
void load_needed_collections(bool with_progress);

// The "infravision" element for the configuration tree.
XML_ElementParser* infravision_parser_tree();

// Declared ahead of its module.
class FileSpecifier;
// Opens the shapes file and reads its collection headers.
void read_collection_headers(FileSpecifier& file);
void unload_all_collections();
void initialize_shape_handler();

#endif
