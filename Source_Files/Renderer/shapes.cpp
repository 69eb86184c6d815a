/*
 * Keeps the table of 32 collection headers read from the shapes file, loads and releases
 * collections through it, and answers look-ups into what is loaded. Requests only set status bits
 * in a header; load_needed_collections later acts on them, releasing first, then reading each
 * wanted version from the file and decoding it into a heap object that the header owns. The
 * decoder copies everything out of the file bytes and refuses a version at its first fault. The
 * header table, the remembered file and the listener are shared by all of this, so headers must be
 * read before a load can find anything.
 */
#include "shapes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "FileHandler.h"
#include "Logging.h"
#include "csalerts.h"
#include "find_files.h"
#include "progress_dialog.h"
#include "shapes_records.h"
#include "shapes_shading.h"

namespace {

// Alert strings: the shapes file cannot be opened; out of memory.
const int16 ALERT_STRINGS = 128;
const int16 BAD_SHAPES_FILE_ENTRY = 5;
const int16 OUT_OF_MEMORY_ENTRY = 14;
// The progress message while collections load, and the steps it counts.
const int16 LOADING_MESSAGE = 7;
// Two passes over the 32 slots: releasing draws steps 0 to 31, loading 32 to 63.
const int32 LOADING_STEPS = 2 * MAXIMUM_COLLECTIONS;

// Indexed by collection number. A slot owns a collection that came from the file and deletes it on
// release, on clearing or when another is installed over it.
collection_header headers[MAXIMUM_COLLECTIONS];
FileSpecifier shapes_file;
// While false, load_collection treats each collection as absent.
bool shapes_file_known = false;
const shapes_request_listener* listener = nullptr;

// Calls the listener's entry, when both are set.
template <typename Entry, typename... Arguments>
void tell(Entry shapes_request_listener::*entry, const Arguments&... arguments)
{
  // The entry is tested as well as the listener, since a listener may leave some of its entries
  // null.
  if (listener && listener->*entry)
    (listener->*entry)(arguments...);
}

// The headers of no file; installed collections stay.
void clear_headers()
{
  // A fresh header has offset -1 for both versions, so the slot counts as absent until new headers
  // are copied in. An installed slot carries over its collection and shading but loses its pending
  // requests.
  for (collection_header& h : headers) {
    collection_header fresh;
    if (h.installed) {
      fresh.collection = h.collection;
      fresh.installed = true;
      fresh.shading = std::move(h.shading);
    } else {
      delete h.collection;
    }
    h = std::move(fresh);
  }
}

// Reads inside one version's bytes: every read checks its own bounds, and
// the first failure is kept.
class bounded_reader {
public:
  bounded_reader(const uint8* bytes, int32 length) : bytes(bytes), length(length) {}

  // Whether count bytes at offset lie inside.
  bool holds(int64_t offset, int64_t count) const
  {
    // Comparing count with length - offset avoids the sum offset + count, which could overflow.
    // With length 100 and offset 96, a count of 4 passes and 5 fails; offset 100 passes only with
    // count 0.
    return offset >= 0 && count >= 0 && offset <= length && count <= length - offset;
  }
  const uint8* at(int64_t offset, int64_t count, const char* what)
  {
    if (!holds(offset, count)) {
      fail(what);
      return nullptr;
    }
    return bytes + offset;
  }
  template <typename T>
  bool record(const stored_layout& layout, int64_t offset, T& out, const char* what)
  {
    const uint8* p = at(offset, int64_t(layout.stored_size), what);
    if (!p)
      return false;
    unpack_records(layout, p, &out, 1);
    return true;
  }
  bool int16_at(int64_t offset, int16& out, const char* what)
  {
    const uint8* p = at(offset, 2, what);
    if (!p)
      return false;
    // The high byte comes first. Going through uint16 before int16 keeps the sign: bytes FF FE
    // give -2.
    out = int16(uint16((p[0] << 8) | p[1]));
    return true;
  }
  bool int32_at(int64_t offset, int32& out, const char* what)
  {
    const uint8* p = at(offset, 4, what);
    if (!p)
      return false;
    out = int32((uint32(p[0]) << 24) | (uint32(p[1]) << 16) | (uint32(p[2]) << 8) | uint32(p[3]));
    return true;
  }
  void fail(const char* what)
  {
    if (!reason)
      reason = what;
  }
  const char* reason = nullptr;

private:
  // Not owned: the bytes must outlive the reader.
  const uint8* bytes;
  int32 length;
};

// Rounds a value of zero or more up to a multiple of to: 13 with 4 gives 16 / 4 * 4 = 16, and 16
// stays 16.
int64_t align_up(int64_t value, int64_t to) { return (value + to - 1) / to * to; }

// Copies one sequence out of the file bytes and adds its size to the running total in block. On
// false, out may be partly filled and the reader holds the reason, so the caller must drop the
// whole collection.
bool decode_sequence(bounded_reader& in, int32 offset, sequence_record& out, int64_t& block)
{
  stored_sequence s;
  if (!in.record(stored_sequence_layout, offset, s, "a sequence past the end"))
    return false;
  memcpy(out.name, s.name, sizeof out.name);
  // A stored name may fill every byte, so the last one is overwritten to keep the string
  // terminated.
  out.name[sizeof out.name - 1] = 0;
  out.type = s.type;
  out.flags = s.flags;
  shape_animation_data& a = out.animation;
  a.number_of_views = s.number_of_views;
  a.frames_per_view = s.frames_per_view;
  a.ticks_per_frame = s.ticks_per_frame;
  a.key_frame = s.key_frame;
  a.transfer_mode = s.transfer_mode;
  a.transfer_mode_period = s.transfer_mode_period;
  a.first_frame_sound = s.first_frame_sound;
  a.key_frame_sound = s.key_frame_sound;
  a.last_frame_sound = s.last_frame_sound;
  a.pixels_to_world = s.pixels_to_world;
  a.loop_frame = s.loop_frame;
  // Codes without a meaning of their own come back unchanged, so a negative code is still negative
  // here and is refused.
  const int16 views = actual_view_count(s.number_of_views);
  if (views < 0) {
    in.fail("a sequence with a negative view code");
    return false;
  }
  if (s.frames_per_view < 0) {
    in.fail("a sequence with a negative frame count");
    return false;
  }
  // The frame indexes follow the record directly. View code 5 means 8 views, so with 6 frames per
  // view there are 48 indexes in 96 bytes. They are checked against the file bytes before the
  // resize, so a wrong count cannot ask for memory the file does not justify.
  const int64_t count = int64_t(views) * s.frames_per_view;
  const uint8* p = in.at(int64_t(offset) + int64_t(SIZEOF_stored_sequence), count * 2, "sequence frames past the end");
  if (!p)
    return false;
  a.low_level_shape_indexes.resize(size_t(count));
  for (int64_t i = 0; i < count; ++i)
    a.low_level_shape_indexes[size_t(i)] = int16(uint16((p[2 * i] << 8) | p[2 * i + 1]));
  // In the block: the record and one index slot more than it fills.
  block = align_up(block, 4) + int64_t(SIZEOF_stored_sequence) + (count + 1) * 2;
  return true;
}

// Copies one bitmap's header and pixels and notes where each row or column starts. The starts are
// kept as offsets because pixels grows while packed runs are appended, and addresses into it would
// not survive that.
bool decode_bitmap(bounded_reader& in, int32 offset, bitmap_record& out, int64_t& block)
{
  stored_bitmap b;
  if (!in.record(stored_bitmap_layout, offset, b, "a bitmap past the end"))
    return false;
  out.width = b.width;
  out.height = b.height;
  out.bytes_per_row = b.bytes_per_row;
  out.flags = b.flags;
  out.bit_depth = b.bit_depth;
  if (b.width < 0 || b.height < 0) {
    in.fail("a bitmap of negative size");
    return false;
  }
  const bool columns = (b.flags & _COLUMN_ORDER_BIT) != 0;
  // n is the number of slots and run_length the pixels along each. A column-ordered bitmap 64 wide
  // and 128 high has 64 slots of 128 pixels.
  const int32 n = columns ? b.width : b.height;
  const int32 run_length = columns ? b.height : b.width;
  // The header is followed by n + 1 four-byte slots, 516 bytes for n = 128. Their contents are not
  // used, only checked to be present; the pixels start after them.
  int64_t at = int64_t(offset) + int64_t(SIZEOF_stored_bitmap) + (int64_t(n) + 1) * 4;
  if (!in.at(at - (int64_t(n) + 1) * 4, (int64_t(n) + 1) * 4, "bitmap slots past the end"))
    return false;
  out.row_offsets.assign(size_t(n) + 1, 0);
  if (b.bytes_per_row == -1) {
    for (int32 k = 0; k < n; ++k) {
      int16 first, last;
      if (!in.int16_at(at, first, "a bitmap run past the end") || !in.int16_at(at + 2, last, "a bitmap run past the end"))
        return false;
      // last is exclusive, so it may equal run_length, and first equal to last is an empty column.
      // A run with first 10 and last 50 takes 4 + 40 = 44 bytes.
      if (first < 0 || last < first || last > run_length) {
        in.fail(first < 0 ? "a bitmap run starting before its column"
                          : last < first ? "a bitmap run whose first row is after its last" : "a bitmap run past its column");
        return false;
      }
      const uint8* run = in.at(at, 4 + int64_t(last - first), "a bitmap run past the end");
      if (!run)
        return false;
      // Taken before the insert, so the slot points at the run's four header bytes and not past
      // them.
      out.row_offsets[size_t(k)] = uint32(out.pixels.size());
      out.pixels.insert(out.pixels.end(), run, run + 4 + (last - first));
      at += 4 + int64_t(last - first);
    }
  } else {
    // A row may be longer than the bitmap needs. The padding is copied too, so slot k stays at k
    // times bytes_per_row.
    if (b.bytes_per_row < run_length) {
      in.fail("a bitmap row shorter than the bitmap");
      return false;
    }
    const int64_t count = int64_t(n) * b.bytes_per_row;
    const uint8* p = in.at(at, count, "bitmap pixels past the end");
    if (!p)
      return false;
    out.pixels.assign(p, p + count);
    for (int32 k = 0; k < n; ++k)
      out.row_offsets[size_t(k)] = uint32(int64_t(k) * b.bytes_per_row);
  }
  // The spare slot holds the end of the pixels, so slot k + 1 minus slot k is the stored size of
  // row or column k, the last one included.
  out.row_offsets[size_t(n)] = uint32(out.pixels.size());
  out.uses = 0;
  // A row-ordered bitmap gets neither use, and a packed one of 128 by 128 gets the sprite use
  // alone.
  if (columns) {
    out.uses |= _bitmap_draws_as_sprite;
    if (b.bytes_per_row != -1 && b.width == 128 && b.height == 128)
      out.uses |= _bitmap_draws_as_texture;
  }
  block = align_up(block, 8) + LOADED_BITMAP_HEADER_SIZE + (int64_t(n) + 1) * 4 + int64_t(out.pixels.size());
  return true;
}

// The offset table of count entries at offset.
bool offset_table(bounded_reader& in, int32 offset, int16 count, std::vector<int32>& out, const char* what)
{
  if (count < 0) {
    in.fail(what);
    return false;
  }
  // The offsets are stored unchecked; the reader tests each one when a record is read at it.
  out.resize(size_t(count));
  for (int16 i = 0; i < count; ++i)
    if (!in.int32_at(int64_t(offset) + 4 * int64_t(i), out[size_t(i)], "an offset table past the end"))
      return false;
  return true;
}

} // namespace

int16 actual_view_count(int16 view_code)
{
  switch (view_code) {
    case 1:
    case 10:
      return 1;
    case 2:
    case 5:
    case 8:
      return 8;
    case 3:
    case 4:
      return 4;
    case 9:
    case 11:
      return 5;
    default:
      // Any other code is its own count: 0 gives no views, and a negative code is passed on for
      // decode_sequence to refuse.
      return view_code;
  }
}

// Decodes the definition, then colours, sequences, low-level shapes and bitmaps, and stops at the
// first fault. The caller owns the result. The reason is written only on refusal, and running out
// of memory leaves as std::bad_alloc, which load_collection catches.
shape_collection* decode_collection(const uint8* bytes, int32 length, std::string& reason)
{
  bounded_reader in(bytes, length < 0 ? 0 : length);
  // Declared ahead of the first goto because C++ does not allow a jump to refused past an
  // initialisation in the same scope. The colour step has its own braces for that reason, and a
  // new local needs the same care.
  stored_collection_definition d;
  std::unique_ptr<shape_collection> c(new shape_collection());
  std::vector<int32> table;
  // A tally only: it adds up what the parts would take laid out in one block, while the parts
  // themselves live in separate vectors.
  int64_t block = COLLECTION_HEADER_AREA;
  int64_t allowance = length;
  if (!in.record(stored_collection_definition_layout, 0, d, "a definition past the end"))
    goto refused;
  c->version = d.version;
  c->type = d.type;
  c->flags = d.flags;
  c->color_count = d.color_count;
  c->clut_count = d.clut_count;
  c->pixels_to_world = d.pixels_to_world;
  if (d.color_count < 0 || d.clut_count < 0) {
    in.fail("a negative colour count");
    goto refused;
  }
  if (d.high_level_shape_count < 0 || d.low_level_shape_count < 0 || d.bitmap_count < 0) {
    in.fail("a negative shape count");
    goto refused;
  }
  // A shape names its colour table in three bits, and the shading block
  // grows with every table.
  if (d.clut_count > MAXIMUM_CLUTS_PER_COLLECTION) {
    in.fail("more colour tables than a shape can name");
    goto refused;
  }
  // The shading tables are built from colour table 0.
  if (d.bitmap_count > 0 && (d.clut_count == 0 || d.color_count == 0)) {
    in.fail("bitmaps without colours");
    goto refused;
  }
  allowance += int64_t(d.bitmap_count) * COLLECTION_EXTRA_PER_BITMAP +
               int64_t(d.low_level_shape_count) * COLLECTION_EXTRA_PER_LOW_LEVEL_SHAPE +
               int64_t(d.high_level_shape_count) * COLLECTION_EXTRA_PER_SEQUENCE + COLLECTION_EXTRA;
  {
    // The tables lie one after another in the file: 2 tables of 256 colours make 512 entries, read
    // in that order.
    const int64_t colors = int64_t(d.color_count) * d.clut_count;
    const uint8* p = in.at(d.color_table_offset, colors * int64_t(SIZEOF_stored_color), "colours past the end");
    if (!p)
      goto refused;
    c->colors.resize(size_t(colors));
    for (int64_t i = 0; i < colors; ++i) {
      stored_color s;
      unpack_records(stored_color_layout, p + i * int64_t(SIZEOF_stored_color), &s, 1);
      // The high byte holds the flags and the low byte the value: 0x8005 gives flags 0x80,
      // self-luminescent, and value 5.
      c->colors[size_t(i)] = collection_color{uint8(s.flags_and_value >> 8), uint8(s.flags_and_value), s.red, s.green, s.blue};
    }
    block += colors * int64_t(SIZEOF_stored_color);
  }
  if (!offset_table(in, d.high_level_shape_offset_table_offset, d.high_level_shape_count, table, "a negative count"))
    goto refused;
  block += 4 * int64_t(table.size());
  c->sequences.resize(table.size());
  for (size_t i = 0; i < table.size(); ++i)
    if (!decode_sequence(in, table[i], c->sequences[i], block))
      goto refused;
  // table is reused for each kind of record, so the sequences must be finished before this call
  // overwrites their offsets.
  if (!offset_table(in, d.low_level_shape_offset_table_offset, d.low_level_shape_count, table, "a negative count"))
    goto refused;
  block = align_up(block, 4) + 4 * int64_t(table.size());
  c->low_level_shapes.resize(table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    stored_low_level_shape s;
    if (!in.record(stored_low_level_shape_layout, table[i], s, "a low-level shape past the end"))
      goto refused;
    // The values are matched to the fields by position, so their order must follow
    // low_level_shape_record. The bitmap index is kept as stored; collection_bitmap answers null
    // if it is out of range.
    c->low_level_shapes[i] = low_level_shape_record{s.flags, s.minimum_light_intensity, s.bitmap_index, s.origin_x,
                                                    s.origin_y, s.key_x, s.key_y, s.world_left, s.world_right,
                                                    s.world_top, s.world_bottom, s.world_x0, s.world_y0};
    block += LOADED_LOW_LEVEL_SHAPE_SIZE;
  }
  if (!offset_table(in, d.bitmap_offset_table_offset, d.bitmap_count, table, "a negative count"))
    goto refused;
  block += 4 * int64_t(table.size());
  c->bitmaps.resize(table.size());
  for (size_t i = 0; i < table.size(); ++i)
    if (!decode_bitmap(in, table[i], c->bitmaps[i], block))
      goto refused;
  // Several table entries may name the same stored bytes, and each gets its own copy, so the block
  // can outgrow the file's length. The allowance, which is that length plus a fixed extra for each
  // record, limits this.
  if (block > allowance) {
    in.fail("a collection larger than its allowance");
    goto refused;
  }
  c->size = int32(block);
  return c.release();

refused:
  reason = in.reason ? in.reason : "a damaged collection";
  return nullptr;
}

// Bitmap operations.

int16 bitmap_slot_count(const bitmap_record& bitmap)
{
  return (bitmap.flags & _COLUMN_ORDER_BIT) ? bitmap.width : bitmap.height;
}

uint8* bitmap_pixel_origin(bitmap_record& bitmap) { return bitmap.pixel_base(); }

bool fill_bitmap_row_addresses(bitmap_record& bitmap)
{
  const int16 n = bitmap_slot_count(bitmap);
  // Slot 0 is read below even when n is 0, so the spare slot must exist.
  if (n < 0 || bitmap.row_offsets.size() < size_t(n) + 1)
    return false;
  const size_t length = bitmap.pixel_length();
  size_t at = bitmap.row_offsets[0];
  for (int16 k = 0; k < n; ++k) {
    if (bitmap.bytes_per_row == -1) {
      // The four header bytes must lie inside before they are read, and the run's pixels before
      // the slot is accepted. On failure the earlier slots have already been rewritten.
      if (at + 4 > length)
        return false;
      const uint8* run = bitmap.pixel_base() + at;
      const int32 first = int16(uint16((run[0] << 8) | run[1]));
      const int32 last = int16(uint16((run[2] << 8) | run[3]));
      if (last < first || at + 4 + size_t(last - first) > length)
        return false;
      bitmap.row_offsets[size_t(k)] = uint32(at);
      // A run at 0 with first 10 and last 50 puts the next slot at 44.
      at += size_t(4 + last - first);
    } else {
      const size_t row = bitmap.bytes_per_row < 0 ? 0 : size_t(bitmap.bytes_per_row);
      if (bitmap.bytes_per_row < 0 || at + row > length)
        return false;
      bitmap.row_offsets[size_t(k)] = uint32(at);
      at += row;
    }
  }
  return true;
}

// Each byte is used as an index, so the table needs 256 entries.
void remap_bytes(uint8* bytes, int32 count, const uint8* table)
{
  for (int32 i = 0; i < count; ++i)
    bytes[i] = table[bytes[i]];
}

// Works in place through the row offsets, which must be filled already. Each call remaps the
// current bytes, so running it twice with one table maps the pixels twice.
void remap_bitmap_pixels(bitmap_record& bitmap, const uint8* table)
{
  const int16 n = bitmap_slot_count(bitmap);
  for (int16 k = 0; k < n; ++k) {
    uint8* p = bitmap.row_address(k);
    if (bitmap.bytes_per_row == -1) {
      const int32 first = int16(uint16((p[0] << 8) | p[1]));
      const int32 last = int16(uint16((p[2] << 8) | p[3]));
      remap_bytes(p + 4, last - first, table);
    } else {
      // Only the bitmap's own pixels change; padding at the end of a longer row keeps its bytes.
      remap_bytes(p, (bitmap.flags & _COLUMN_ORDER_BIT) ? bitmap.height : bitmap.width, table);
    }
  }
}

// The header table and the file.

namespace {

const char* const SHAPES_FILE_KIND = "shapes file";
const char* const SHAPES_FILE_DAMAGED = "is damaged";
const char* const NO_GAME_WITHOUT_SHAPES = "Corvane cannot go on without it";

// What is wrong with a version that the header places at offset with length
// bytes in a file of file_length bytes, or null.
const char* version_fault(int32 offset, int32 length, int32 file_length)
{
  // Offset -1 marks a version the file does not have. That is no fault, and its length is not
  // looked at.
  if (offset == -1)
    return nullptr;
  if (offset < 0 || length < 0)
    return "a version at a negative place";
  if (length < int32(SIZEOF_stored_collection_definition))
    return "a version too short for its definition";
  // Subtracting keeps the test from overflowing: in a file of 1000 bytes, a version at 900 may be
  // at most 100 long.
  if (offset > file_length || length > file_length - offset)
    return "a version past the end of the file";
  return nullptr;
}

// The shapes file cannot be used: the same alert as for a missing one.
[[noreturn]] void refuse_shapes_file(const char* path)
{
  report_data_file_problem(SHAPES_FILE_KIND, path, SHAPES_FILE_DAMAGED, NO_GAME_WITHOUT_SHAPES);
  show_string_set_alert(fatalError, ALERT_STRINGS, BAD_SHAPES_FILE_ENTRY, -1);
  abort(); // a fatal alert does not come back
}

} // namespace

// Reads and checks the whole table in a local copy before touching the shared one, so on any
// failure the headers and collections in use stay as they were. The listener hears the path even
// when the file then fails to open.
bool read_collection_headers(FileSpecifier& file)
{
  tell(&shapes_request_listener::collection_headers_read, file.get_path());
  FileStream stream;
  uint8 bytes[MAXIMUM_COLLECTIONS * SIZEOF_stored_collection_header_record];
  int32 file_length = 0;
  if (!file.open_file(stream)) {
    logWarning("The shapes file %s cannot be opened", file.get_path());
    return false;
  }
  const char* fault = nullptr;
  int16 faulty = NONE;
  collection_header read[MAXIMUM_COLLECTIONS];
  if (!stream.get_length(file_length) || !stream.read(int32(sizeof bytes), bytes)) {
    fault = "no collection headers";
  } else {
    // Stops at the first fault. If faulty is still NONE afterwards, the table itself could not be
    // read and the log names no collection.
    for (int16 i = 0; i < MAXIMUM_COLLECTIONS && !fault; ++i) {
      stored_collection_header_record r;
      unpack_records(stored_collection_header_record_layout, bytes + i * SIZEOF_stored_collection_header_record, &r, 1);
      collection_header& h = read[i];
      h.status = r.status;
      h.flags = r.flags;
      h.offset = r.offset;
      h.length = r.length;
      h.offset16 = r.offset16;
      h.length16 = r.length16;
      fault = version_fault(h.offset, h.length, file_length);
      if (!fault)
        fault = version_fault(h.offset16, h.length16, file_length);
      if (fault)
        faulty = i;
    }
  }
  // A damaged file leaves the headers of the file in use, if any.
  if (fault) {
    if (faulty == NONE)
      logError("The shapes file %s is refused: %s", file.get_path(), fault);
    else
      logError("The shapes file %s is refused: collection #%d: %s", file.get_path(), int(faulty), fault);
    report_data_file_problem(SHAPES_FILE_KIND, file.get_path(), SHAPES_FILE_DAMAGED,
                             shapes_file_known ? "the shapes in use stay" : NO_GAME_WITHOUT_SHAPES);
    return false;
  }
  // Collections from the earlier file are released here, once the new table is known to be good.
  // Only the six file fields are then copied: assigning whole headers would wipe the installed
  // collections that clear_headers has just kept.
  clear_headers();
  for (int16 i = 0; i < MAXIMUM_COLLECTIONS; ++i) {
    collection_header& h = headers[i];
    h.status = read[i].status;
    h.flags = read[i].flags;
    h.offset = read[i].offset;
    h.length = read[i].length;
    h.offset16 = read[i].offset16;
    h.length16 = read[i].length16;
  }
  // Remembered because load_collection opens the file again for each collection.
  shapes_file = file;
  shapes_file_known = true;
  return true;
}

void open_shapes_collection_file()
{
  FileSpecifier file;
  FileStream probe;
  // The probe only shows that the file opens; read_collection_headers uses a stream of its own.
  if (!get_default_shapes_file(file) || !file.open_file(probe))
    show_string_set_alert(fatalError, ALERT_STRINGS, BAD_SHAPES_FILE_ENTRY, file.get_error());
  probe.close();
  // Without its headers no level could be drawn.
  if (!read_collection_headers(file))
    refuse_shapes_file(file.get_path());
}

void initialize_shape_handler() { open_shapes_collection_file(); }

// Negative indexes are fatal too, so callers use the result without a null test. Codes masked with
// 0x1F cannot leave the table.
collection_header* collection_header_at(int16 collection_index)
{
  if (collection_index < 0 || collection_index >= MAXIMUM_COLLECTIONS) {
    char message[64];
    snprintf(message, sizeof message, "Collection index out of range: %d", collection_index);
    assertion_failure(CS_FILE, __LINE__, message);
  }
  return &headers[collection_index];
}

void request_collection(int16 collection_code, bool load)
{
  // Tested before the mask below, which would turn NONE into the number of a real slot.
  if (collection_code == NONE)
    return;
  tell(&shapes_request_listener::collection_requested, collection_code, load);
  collection_header* h = collection_header_at(int16(collection_code & 0x1F));
  // Bits gather until the next load, and a load and an unload request may both be pending. Code
  // 0x65 marks collection 5; its colour table 3 plays no part.
  h->status |= load ? _collection_load_bit : _collection_unload_bit;
}

void request_collection_strip(int16 collection_code)
{
  // Comes before the test for NONE, so the listener hears that too, unlike in request_collection.
  tell(&shapes_request_listener::collection_strip_requested, collection_code);
  if (collection_code == NONE)
    return;
  // load_needed_collections looks for the load bit, so this bit by itself does not bring a
  // collection in.
  collection_header_at(int16(collection_code & 0x1F))->status |= _collection_strip_bit;
}

namespace {

void unload_collection(collection_header& h)
{
  if (h.installed)
    return;
  delete h.collection;
  h.collection = nullptr;
  // The shading goes with the collection, so no tables are left that were built from a released
  // one.
  h.shading = collection_shading();
}

// A collection of the file that cannot be used ends the program as a
// damaged file does.
[[noreturn]] void refuse_collection(int16 index, const char* reason)
{
  logError("collection #%d not loaded: %s", index, reason);
  refuse_shapes_file(shapes_file.get_path());
}

void load_collection(int16 index, collection_header& h, int16 bit_depth)
{
  // The 8-bit version serves at depth 8 and also stands in when there is no 16-bit one. At depth 8
  // a missing 8-bit version counts as absent, even if a 16-bit one exists.
  const bool eight = bit_depth == 8 || h.offset16 == -1;
  const int32 offset = eight ? h.offset : h.offset16;
  const int32 length = eight ? h.length : h.length16;
  // An absent collection draws nothing; the level goes on without it.
  if (!shapes_file_known || offset == -1) {
    logWarning("collection #%d does not exist.", index);
    return;
  }
  if (offset < 0 || length < 0)
    refuse_collection(index, "a version outside the file");
  FileStream stream;
  int32 file_length = 0;
  // The file is opened anew and may differ from when its headers were read, so the version's place
  // is tested against the present length.
  if (!shapes_file.open_file(stream) || !stream.get_length(file_length) || length > file_length ||
      offset > file_length - length)
    refuse_collection(index, "a version outside the file");
  std::string reason;
  shape_collection* c = nullptr;
  // Covers both the buffer for the file bytes and the decoder's own allocations. The buffer ends
  // with this block, which is harmless because the decoded collection holds copies.
  try {
    std::vector<uint8> bytes(static_cast<size_t>(length));
    if (!stream.set_position(offset) || !stream.read(length, bytes.data()))
      refuse_collection(index, "the file could not be read");
    c = decode_collection(bytes.data(), length, reason);
  } catch (const std::bad_alloc&) {
    show_string_set_alert(fatalError, ALERT_STRINGS, OUT_OF_MEMORY_ENTRY, 0);
    abort();
  }
  if (!c)
    refuse_collection(index, reason.c_str());
  // No stripped form exists: a strip request loads the collection whole.
  h.collection = c;
}

} // namespace

// Carries out the gathered requests. Releasing is a separate first pass, so the memory of unwanted
// collections is free before new ones are read. The shading parameters are set for the depth at
// the start, and the tables are built at the end, when the set of loaded collections is final.
void load_needed_collections(bool with_progress)
{
  tell(&shapes_request_listener::needed_collections_loaded, with_progress);
  if (with_progress) {
    open_progress_dialog(LOADING_MESSAGE);
    draw_progress_bar(0, LOADING_STEPS);
  }
  const int16 depth = current_world_pixel_format().bit_depth;
  set_shading_parameters(depth);
  for (int16 i = 0; i < MAXIMUM_COLLECTIONS; ++i) {
    collection_header& h = headers[i];
    if (with_progress)
      draw_progress_bar(i, LOADING_STEPS);
    // A load request outweighs an unload request: with both set, a loaded collection simply stays
    // and is not read again.
    if (h.collection && (h.status & _collection_unload_bit) && !(h.status & _collection_load_bit))
      unload_collection(h);
  }
  for (int16 i = 0; i < MAXIMUM_COLLECTIONS; ++i) {
    collection_header& h = headers[i];
    if (with_progress)
      draw_progress_bar(MAXIMUM_COLLECTIONS + i, LOADING_STEPS);
    if (!h.collection && (h.status & _collection_load_bit))
      load_collection(i, h, depth);
    // Requests are dropped whether or not anything was loaded, so a collection the file lacks is
    // not tried again until it is requested again.
    h.status = 0;
    h.flags = 0;
  }
  // A newly loaded collection has an empty shading block until this has run.
  build_collection_color_tables();
  if (with_progress)
    close_progress_dialog();
}

// Installed collections stay. Pending request bits are not cleared, so the next load still acts on
// them.
void release_all_collections()
{
  for (collection_header& h : headers)
    unload_collection(h);
}

void unload_all_collections()
{
  // Only this entry tells the listener; release_all_collections does the same work silently.
  tell(&shapes_request_listener::all_collections_unloaded);
  release_all_collections();
}

// Pending requests go as well, and later loads find every collection absent until headers are read
// again.
void forget_shapes_file()
{
  clear_headers();
  shapes_file = FileSpecifier();
  shapes_file_known = false;
}

shape_collection* install_collection(int16 collection_index, shape_collection* collection)
{
  collection_header* h = collection_header_at(collection_index);
  // An installed collection is handed back for the caller to own, while one loaded from the file
  // is deleted here and null is returned.
  shape_collection* earlier = h->installed ? h->collection : nullptr;
  if (!h->installed)
    delete h->collection;
  h->collection = collection;
  // With null the slot becomes an ordinary empty one, which a later load may fill from the file.
  h->installed = collection != nullptr;
  // The old tables belong to the earlier collection. build_collection_color_tables must run before
  // the new one has any.
  h->shading = collection_shading();
  return earlier;
}

const shapes_request_listener* set_shapes_request_listener(const shapes_request_listener* new_listener)
{
  const shapes_request_listener* earlier = listener;
  listener = new_listener;
  return earlier;
}

// Look-ups.

shape_collection* collection_definition(int16 collection_index)
{
  return collection_header_at(collection_index)->collection;
}

sequence_record* collection_sequence(int16 collection_index, int16 sequence_index)
{
  shape_collection* c = collection_definition(collection_index);
  if (!c || sequence_index < 0 || size_t(sequence_index) >= c->sequences.size())
    return nullptr;
  // Points into the collection's own vector, so it must not be kept after the collection is
  // released or replaced.
  return &c->sequences[size_t(sequence_index)];
}

shape_animation_data* sequence_animation_info(uint16 shape)
{
  // Shape 0x2A05 gives collection 10 and sequence 5; the colour table bits are masked off.
  sequence_record* s = collection_sequence(int16((shape >> 8) & 0x1F), int16(shape & 0xFF));
  return s ? &s->animation : nullptr;
}

void for_each_sequence_sound(int16 collection_code, void (*function)(int16 sound_index))
{
  if (collection_code == NONE)
    return;
  shape_collection* c = collection_definition(int16(collection_code & 0x1F));
  if (!c)
    return;
  // Passes the values as stored, repeats included, so function must itself deal with a sequence
  // that lacks a sound. It must not release the collection while the loop runs.
  for (const sequence_record& s : c->sequences) {
    function(s.animation.first_frame_sound);
    function(s.animation.key_frame_sound);
    function(s.animation.last_frame_sound);
  }
}

low_level_shape_record* collection_low_level_shape(int16 collection_index, int16 low_level_shape_index)
{
  shape_collection* c = collection_definition(collection_index);
  if (!c || low_level_shape_index < 0 || size_t(low_level_shape_index) >= c->low_level_shapes.size())
    return nullptr;
  return &c->low_level_shapes[size_t(low_level_shape_index)];
}

low_level_shape_record* low_level_shape_or_none(int16 collection_code, int16 low_level_shape_index)
{
  if (uint16(low_level_shape_index) & 0x8000)
    return nullptr;
  return collection_low_level_shape(int16(collection_code & 0x1F), low_level_shape_index);
}

int16 collection_low_level_count(int16 collection_index)
{
  shape_collection* c = collection_definition(collection_index);
  return c ? int16(c->low_level_shapes.size()) : 0;
}

bitmap_record* collection_bitmap(int16 collection_index, int16 bitmap_index)
{
  shape_collection* c = collection_definition(collection_index);
  if (!c || bitmap_index < 0 || size_t(bitmap_index) >= c->bitmaps.size())
    return nullptr;
  return &c->bitmaps[size_t(bitmap_index)];
}

collection_color* collection_colors(int16 collection_index, int16 clut_index)
{
  shape_collection* c = collection_definition(collection_index);
  if (!c || clut_index < 0 || clut_index >= c->clut_count || c->color_count <= 0)
    return nullptr;
  // Tables lie end to end: table 2 of a collection with 256 colours starts at entry 512.
  return &c->colors[size_t(clut_index) * size_t(c->color_count)];
}

int16 effective_clut_index(int16 collection_index, int16 clut_index)
{
  shape_collection* c = collection_definition(collection_index);
  // With 3 tables, index 2 stays 2 and index 5 becomes 0. A collection that is not loaded also
  // gives 0, so the result does not prove that table 0 exists.
  if (!c || clut_index < 0 || clut_index >= c->clut_count)
    return 0;
  return clut_index;
}
