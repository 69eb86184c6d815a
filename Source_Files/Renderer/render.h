// The frame driver: the view of the current frame and the renderer's
// per-level buffers.
#ifndef CORVANE_RENDER_H
#define CORVANE_RENDER_H

// The texture mapper's scratch tables, once at start.
void allocate_texture_scratch();

// Sizes the per-level buffers from the counts of the map arrays just resized.
void size_render_buffers();

// Declared ahead of its module.
void crosshair_set_active(bool on);
bool crosshair_active();

#endif
