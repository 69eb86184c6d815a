// Stand-ins for the renderer: the shapes collections' animation records, the
// collection requests, the per-level buffers and the root element parsers.
#include "animated_textures.h"
#include "render.h"
#include "shapes.h"
#include "ViewControl.h"
#include "standin_records.h"
#include "accept_any_parser.h"

#include <map>

namespace {

std::map<uint16, shape_animation_data>& store()
{
  static std::map<uint16, shape_animation_data> records;
  return records;
}

inline uint16 sequence_key(uint16 shape) { return uint16(shape & 0x1FFF); }

int view_count(int16 view_kind)
{
  switch (view_kind) {
  case 1:
  case 10:
    return 1;
  case 3:
  case 4:
    return 4;
  case 2:
  case 5:
  case 8:
    return 8;
  case 9:
  case 11:
    return 5;
  default:
    return view_kind > 0 ? view_kind : 0;
  }
}

} // namespace

// Stands in for the shapes' sequence look-up.
shape_animation_data* sequence_animation_info(uint16 shape)
{
  auto found = store().find(sequence_key(shape));
  return found == store().end() ? nullptr : &found->second;
}

// Test-side filling of the stand-in's store.
void install_shape_animation(uint16 shape, const shape_animation_data& data)
{
  shape_animation_data& record = store()[sequence_key(shape)];
  record = data;
  int frames = data.frames_per_view > 0 ? data.frames_per_view : 0;
  record.low_level_shape_indexes.resize(size_t(view_count(data.number_of_views) * frames), 0);
}

void clear_shape_animations() { store().clear(); }

namespace {
std::vector<pending_collection_request>& collection_requests()
{
  static std::vector<pending_collection_request> requests;
  return requests;
}
} // namespace

// Stands in for the renderer's collection requests: only records them.
void request_collection(int16 collection_code, bool load)
{
  if (collection_code == NONE) return;
  collection_requests().push_back(pending_collection_request{collection_code, load});
}

const std::vector<pending_collection_request>& pending_collection_requests() { return collection_requests(); }

void clear_pending_collection_requests() { collection_requests().clear(); }

namespace {
int render_buffer_sizings = 0;
}

// Stands in for the renderer's per-level buffers: nothing to size yet.
void size_render_buffers() { ++render_buffer_sizings; }
int pending_render_buffer_sizings() { return render_buffer_sizings; }

// The renderer's root element parsers accept their content silently until they are built.
XML_ElementParser* infravision_parser_tree()
{
  static XML_AcceptAnyParser parser("infravision");
  return &parser;
}

XML_ElementParser* animated_textures_parser()
{
  static XML_AcceptAnyParser parser("animated_textures");
  return &parser;
}

XML_ElementParser* get_view_parser()
{
  static XML_AcceptAnyParser parser("view");
  return &parser;
}

XML_ElementParser* get_landscapes_parser()
{
  static XML_AcceptAnyParser parser("landscapes");
  return &parser;
}
