// Stand-ins for the shapes collections that the world's objects ask for
// animation data; they go when the shapes loader arrives.
#ifndef CORVANE_PENDING_RENDERER_SERVICES_H
#define CORVANE_PENDING_RENDERER_SERVICES_H

#include <vector>

#include "cstypes.h"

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

// Stands in for the shapes' sequence look-up: the record installed for the
// shape's collection and sequence (bits 0-12), or null.
shape_animation_data* sequence_animation_info(uint16 shape);

// The stand-in's store, filled by tests until real collections load.  The
// index table is sized to the views of the view kind times the frames per
// view (missing entries become 0).
void install_shape_animation(uint16 shape, const shape_animation_data& data);
void clear_shape_animations();

// Stands in for marking a shapes collection (its low 5 bits; NONE is
// ignored) to be loaded or released at the next collection load.  The
// stand-in keeps the requests, in order, for tests.
void request_collection(int16 collection_code, bool load);
struct pending_collection_request {
  int16 collection_code;
  bool load;
};
const std::vector<pending_collection_request>& pending_collection_requests();
void clear_pending_collection_requests();

// Stands in for sizing the renderer's per-level buffers from the map arrays'
// counts; the stand-in only counts the calls, for tests.
void size_render_buffers();
int pending_render_buffer_sizings();

#endif
