// Animated textures and their "animated_textures" element.
#include "animated_textures.h"

#include <vector>

#include "XML_IndexedDefinitionParser.h"
#include "collection_lists_clear.h"
#include "render_counters.h"
#include "shapes.h"

namespace {

// Swaps wall texture frames over time, following sequences configured per collection. While a
// "sequence" element is parsed, its child "frame" elements gather in pending_frames, and the end
// of the element turns them into an entry of animated_texture_lists. From then on
// step_all_animated_textures moves each sequence's phases one tick, and animate_texture_descriptor
// reads those phases to replace the frame in a descriptor. Lookups change no phase, so a
// descriptor gives the same result however often it is asked for between two steps.
const uint16 NO_TEXTURE = 0xFFFF;

class animated_texture_sequence {
public:
  animated_texture_sequence(std::vector<int16> frames, int16 ticks_per_frame, int32 frame_phase, int32 tick_phase,
                            int16 select)
      : frames(std::move(frames)), select(select)
  {
    // Must follow the member initializers, as the frame phase is wrapped by the size of the member
    // list. In this body the name frames means the parameter, which has already been moved from.
    set_animated_texture_timing(ticks_per_frame, frame_phase, tick_phase);
  }

  void advance_animated_texture();
  // Whether the sequence takes the frame; frame becomes its current one.
  bool translate_animated_frame(int16& frame) const;

private:
  void set_animated_texture_timing(int16 ticks, int32 frame_phase, int32 tick_phase);

  std::vector<int16> frames;
  int16 ticks_per_frame = 0; // negative runs backward; 0 stands still
  // Stays within 0..frames.size() - 1 for a non-empty list; the stepping and the lookup both rely
  // on it.
  int32 frame_phase = 0;
  int32 tick_phase = 0;
  int16 select; // NONE: every frame of the list
};

// Carries whole frame times out of the tick phase into the frame phase. With 4 ticks per frame,
// tick phase 10 and frame phase 1, q is 2, which leaves tick phase 2 and frame phase 3 before the
// wrap by the list size.
void animated_texture_sequence::set_animated_texture_timing(int16 ticks, int32 frame, int32 tick)
{
  ticks_per_frame = ticks;
  frame_phase = frame;
  tick_phase = tick;
  if (ticks_per_frame != 0) {
    const int32 q = tick_phase / ticks_per_frame;
    tick_phase -= ticks_per_frame * q;
    frame_phase += q;
  }
  if (!frames.empty())
    frame_phase = int32(uint32(frame_phase) % uint32(frames.size()));
}

// Forward, the tick phase counts up and the frame changes when it reaches ticks_per_frame.
// Backward, it counts down and the frame changes on the tick after 0: with -4 it restarts at 3, so
// a frame also lasts four ticks.
void animated_texture_sequence::advance_animated_texture()
{
  const int32 count = int32(frames.size());
  if (count == 0)
    return;
  if (ticks_per_frame > 0) {
    if (++tick_phase >= ticks_per_frame) {
      tick_phase = 0;
      if (++frame_phase >= count)
        frame_phase = 0;
    }
  } else if (ticks_per_frame < 0) {
    if (tick_phase != 0) {
      --tick_phase;
    } else {
      tick_phase = -int32(ticks_per_frame) - 1;
      if (--frame_phase < 0)
        frame_phase = count - 1;
    }
  }
}

// Without a select, the frame's own place in the list is the offset: in {5, 6, 7} at phase 1,
// frame 7 has base 2 and becomes frames[(2 + 1) % 3], which is 5. With a select, only that frame
// is taken, and it need not be in the list, since base stays 0.
bool animated_texture_sequence::translate_animated_frame(int16& frame) const
{
  const int32 count = int32(frames.size());
  if (count == 0)
    return false;
  int32 base = 0;
  if (select == NONE) {
    base = NONE;
    // The scan does not stop at a match, so a frame listed twice uses its last place.
    for (int32 i = 0; i < count; ++i)
      if (frames[size_t(i)] == frame)
        base = i;
    if (base == NONE)
      return false;
  } else if (frame != select) {
    return false;
  }
  RENDER_COUNT(divisions, 1);
  frame = frames[size_t((base + frame_phase) % count)];
  return true;
}

std::vector<animated_texture_sequence> animated_texture_lists[MAXIMUM_COLLECTIONS];

// ---- ZML ----

std::vector<int16> pending_frames;

class XML_AT_FrameParser : public XML_ElementParser {
public:
  XML_AT_FrameParser() : XML_ElementParser("frame") {}

  bool on_start() override
  {
    index_given = index_refused = false;
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "index")) {
      int16 read = 0;
      if (!read_bounded_int16_value(value, read, 0, 254)) {
        // Remembered so that on_attributes_done does not also report the index as missing.
        index_refused = true;
        return false;
      }
      index = read;
      index_given = true;
      return true;
    }
    set_unrecognized_tag_error();
    return false;
  }

  bool on_attributes_done() override
  {
    if (index_refused)
      return true; // reported already; no frame is added
    if (!index_given) {
      set_attributes_missing_error();
      return false;
    }
    pending_frames.push_back(index);
    return true;
  }

private:
  int16 index = 0;
  bool index_given = false;
  bool index_refused = false;
};

class XML_AT_SequenceParser : public XML_ElementParser {
public:
  XML_AT_SequenceParser() : XML_ElementParser("sequence") {}

  bool on_start() override
  {
    // One parser object serves every sequence element, so frames and attributes left from the
    // previous one must go before this one is read.
    pending_frames.clear();
    collection = NONE;
    ticks_given = complete = false;
    ticks = 0;
    frame_phase = tick_phase = 0;
    select = NONE;
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "coll")) {
      int16 read = 0;
      if (!read_bounded_int16_value(value, read, 0, MAXIMUM_COLLECTIONS - 1))
        return false;
      collection = read;
      return true;
    }
    if (xml_names_equal(tag, "numticks")) {
      if (!read_int16_value(value, ticks))
        return false;
      ticks_given = true;
      return true;
    }
    if (xml_names_equal(tag, "framephase"))
      return read_phase(value, frame_phase);
    if (xml_names_equal(tag, "tickphase"))
      return read_phase(value, tick_phase);
    if (xml_names_equal(tag, "select"))
      return read_int16_value(value, select);
    set_unrecognized_tag_error();
    return false;
  }

  bool on_attributes_done() override
  {
    complete = collection != NONE && ticks_given;
    if (!complete) {
      set_attributes_missing_error();
      return false;
    }
    return true;
  }

  bool on_end() override
  {
    // Tested before complete, so a sequence without frames is reported even when its attributes
    // were refused.
    if (pending_frames.empty()) {
      set_error_string("no frames specified");
      return false;
    }
    // The parse goes on past a refused attribute: a sequence without its
    // collection or its timing is dropped, its refusal reported already.
    if (complete)
      animated_texture_lists[collection].emplace_back(pending_frames, ticks, frame_phase, tick_phase, select);
    pending_frames.clear();
    return true;
  }

private:
  bool read_phase(const char* value, int32& phase)
  {
    uint16 read = 0;
    if (!read_bounded_uint16_value(value, read, 0, 65535))
      return false;
    phase = read;
    return true;
  }

  int16 collection = NONE;
  bool ticks_given = false;
  bool complete = false; // coll and numticks both read
  int16 ticks = 0;
  int32 frame_phase = 0, tick_phase = 0;
  int16 select = NONE;
};

XML_AT_FrameParser frame_parser;
XML_AT_SequenceParser sequence_parser;
XML_CollectionListsClearParser<animated_texture_sequence> clear_parser(animated_texture_lists);
XML_ElementParser animated_textures_root("animated_textures");

} // namespace

void step_all_animated_textures()
{
  for (std::vector<animated_texture_sequence>& list : animated_texture_lists)
    for (animated_texture_sequence& sequence : list)
      sequence.advance_animated_texture();
}

// The first sequence that takes the frame ends the search, so its result is never animated again
// by a later one. The returned descriptor holds only the collection and frame; bits above the
// collection's five are dropped.
uint16 animate_texture_descriptor(uint16 texture)
{
  if (texture == NO_TEXTURE)
    return NO_TEXTURE;
  const int16 collection = int16((texture >> 8) & 0x1F);
  int16 frame = int16(texture & 0xFF);
  for (const animated_texture_sequence& sequence : animated_texture_lists[collection])
    if (sequence.translate_animated_frame(frame))
      break;
  // Frame indexes from the configuration are bounded only by 254, not by the collection's size, so
  // the check comes after the translation. It covers frames that no sequence took as well.
  if (frame >= collection_low_level_count(collection))
    return NO_TEXTURE;
  return uint16(frame | (collection << 8));
}

XML_ElementParser* animated_textures_parser()
{
  static XML_ElementParser* const tree =
      xml_build_tree({{&animated_textures_root, {&sequence_parser, &clear_parser}}, {&sequence_parser, {&frame_parser}}});
  return tree;
}
