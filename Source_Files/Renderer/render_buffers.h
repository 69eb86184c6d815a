// The renderer's stage objects, one each for the whole program, sized and
// linked when a level is loaded (size_render_buffers, render.h).
#ifndef CORVANE_RENDER_BUFFERS_H
#define CORVANE_RENDER_BUFFERS_H

#include "RenderPlaceObjs.h"
#include "RenderSortPoly.h"
#include "RenderVisTree.h"

extern RenderVisTree render_visibility_tree;
extern RenderSortPoly render_polygon_sorter;
extern RenderPlaceObjs render_object_placer;

#endif
