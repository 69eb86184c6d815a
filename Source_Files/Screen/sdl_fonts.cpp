#include "sdl_fonts.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "FileHandler.h"
#include "Logging.h"
#include "Packing.h"
#include "csalerts.h"
#include "font_records.h"

namespace {

const uint32 FOND_TYPE = FOUR_CHARS_TO_INT('F', 'O', 'N', 'D');
const uint32 NFNT_TYPE = FOUR_CHARS_TO_INT('N', 'F', 'N', 'T');
const uint32 FONT_TYPE = FOUR_CHARS_TO_INT('F', 'O', 'N', 'T');

const char* const FONTS_FILE_NAME = "Fonts";
const char* const FONTS_FILE_KIND = "fonts file";
const char* const NO_GAME_WITHOUT_FONTS = "Corvane cannot start without it";

// The "Fonts" files stay open for the life of the program.
std::vector<std::unique_ptr<ResourceFileHandle>>& fonts_files()
{
  static auto* files = new std::vector<std::unique_ptr<ResourceFileHandle>>;
  return *files;
}

// Ordered by id, then size.  Discarded at exit without freeing the fonts.
typedef std::map<std::pair<int16, int16>, sdl_font_info*> font_cache;
font_cache& cache()
{
  static auto* fonts = new font_cache;
  return *fonts;
}

// The strike id of the family's first association of that size; -1 when
// the family has none, DAMAGED_FAMILY when its association list runs past
// its data.
const int32 DAMAGED_FAMILY = -2;
const int16 NO_SIZE = -1;
int32 strike_of_size(ResourceBlock& family, int16 size)
{
  const uint8* data = static_cast<const uint8*>(family.get_pointer());
  const uint32 length = family.get_length();
  if (!data || length < SIZEOF_stored_font_family_header)
    return DAMAGED_FAMILY;
  stored_font_family_header header;
  const uint8* p = unpack_records(stored_font_family_header_layout, data, &header, 1);
  const int32 count = int32(header.association_count_less_one) + 1;
  if (count <= 0 || SIZEOF_stored_font_family_header + size_t(count) * SIZEOF_stored_font_association > length)
    return DAMAGED_FAMILY;
  for (int32 i = 0; i < count; ++i) {
    stored_font_association entry;
    p = unpack_records(stored_font_association_layout, p, &entry, 1);
    if (entry.size == size)
      return entry.strike_id;
  }
  return -1;
}

// Fills the record from the strike in its resource block; false when the
// strike's header, image or tables do not fit its data.
bool unpack_strike(sdl_font_info& font)
{
  uint8* data = static_cast<uint8*>(font.resource.get_pointer());
  const uint32 length = font.resource.get_length();
  if (!data || length < SIZEOF_stored_font_strike_header)
    return false;
  stored_font_strike_header header;
  unpack_records(stored_font_strike_header_layout, data, &header, 1);
  font_strike_extent extent;
  if (!font_strike_extent_of(header, extent) || extent.length > length)
    return false;

  // The locations never go back and stay inside the strike.
  const int32 strike_columns = int32(header.row_words) * 16;
  uint16* locations = reinterpret_cast<uint16*>(data + extent.location_offset);
  uint16 previous = 0;
  for (int i = 0; i < extent.entries; ++i) {
    const uint8* at = data + extent.location_offset + 2 * size_t(i);
    uint16 location;
    unpack_be_uint16(at, location);
    if (location < previous || location > strike_columns)
      return false;
    previous = location;
  }

  // Advances are signed bytes, one more in bold: a width of 127 to 254
  // would measure text backwards.  255 marks a missing character, which
  // takes the missing glyph's width; that one must be a width.
  const uint8* widths = data + extent.width_offset;
  const int missing = header.last_character - header.first_character + 1;
  for (int i = 0; i <= missing; ++i) {
    const uint8 width = widths[2 * i + 1];
    if (width >= 127 && (width != 255 || i == missing))
      return false;
  }

  font.first_character = uint8(header.first_character);
  font.last_character = uint8(header.last_character);
  font.maximum_kerning = header.maximum_kerning;
  font.rectangle_width = header.rectangle_width;
  font.rectangle_height = header.rectangle_height;
  font.ascent = header.ascent;
  font.descent = header.descent;
  font.leading = header.leading;
  font.bytes_per_row = strike_columns;

  const size_t pixel_count = size_t(header.rectangle_height) * size_t(strike_columns);
  font.pixels.assign(pixel_count, 0);
  const uint8* image = data + extent.image_offset;
  for (size_t i = 0; i < pixel_count; ++i)
    if (image[i >> 3] & (0x80 >> (i & 7)))
      font.pixels[i] = 255;

  // The locations are swapped into native order where they lie; the block
  // comes from malloc and the table starts at an even offset.
  for (int i = 0; i < extent.entries; ++i) {
    const uint8* at = data + extent.location_offset + 2 * size_t(i);
    uint16 location;
    unpack_be_uint16(at, location);
    locations[i] = location;
  }
  font.location_table = locations;
  font.width_table = widths;
  return true;
}

// What is wrong with the fonts of a "Fonts" file just opened (and so the
// current resource file), or null: every family's list of sizes and every
// strike must be whole, or the program's texts could not be drawn.
const char* fonts_file_fault(ResourceFileHandle& handle)
{
  std::vector<int16> ids;
  list_resource_ids_in_current_file(FOND_TYPE, ids);
  for (int16 id : ids) {
    ResourceBlock family;
    if (!handle.get_resource(FOND_TYPE, id, family) || strike_of_size(family, NO_SIZE) == DAMAGED_FAMILY)
      return "a font family";
  }
  for (uint32 type : {NFNT_TYPE, FONT_TYPE}) {
    ids.clear();
    list_resource_ids_in_current_file(type, ids);
    for (int16 id : ids) {
      sdl_font_info strike;
      if (!handle.get_resource(type, id, strike.resource) || !unpack_strike(strike))
        return "a strike";
    }
  }
  return nullptr;
}

} // namespace

void open_fonts_file()
{
  logContext("initializing fonts");
  // A data directory without fonts is no game error: the failed openings'
  // errors are dropped unless one was pending before.
  const bool error_was_pending = game_error_pending();
  std::vector<std::unique_ptr<ResourceFileHandle>>& files = fonts_files();
  files.clear();
  std::string damaged, missing;
  for (const FileSpecifier& directory : data_search_path) {
    FileSpecifier path = directory;
    path.append_part(FONTS_FILE_NAME);
    std::unique_ptr<ResourceFileHandle> handle(new ResourceFileHandle);
    if (path.open_resource_file(*handle)) {
      const char* fault = fonts_file_fault(*handle);
      if (!fault) {
        files.push_back(std::move(handle));
        continue;
      }
      logError("the fonts file %s is refused: %s is damaged", path.get_path(), fault);
      if (damaged.empty())
        damaged = path.get_path_string();
      continue;
    }
    if (missing.empty())
      missing = path.get_path_string();
    for (const std::string& candidate : resource_file_candidates(path))
      if (damaged.empty() && FileSpecifier(candidate).exists_as_file())
        damaged = candidate;
  }
  if (!error_was_pending)
    game_error_clear();
  if (files.empty()) {
    current_logger()->log_message(logDomain, logFatalLevel, "sdl_fonts.cpp", 73, "Can't open font resource file");
    // Said before the end: no screen is open yet to show an alert.
    if (!damaged.empty())
      report_data_file_problem(FONTS_FILE_KIND, damaged.c_str(), "is damaged", NO_GAME_WITHOUT_FONTS);
    else
      report_data_file_problem(FONTS_FILE_KIND, missing.c_str(), "cannot be found", NO_GAME_WITHOUT_FONTS);
    flush_log_file();
    exit(1);
  }
  if (!damaged.empty())
    report_data_file_problem(FONTS_FILE_KIND, damaged.c_str(), "is damaged", "its fonts are left out");
}

sdl_font_info* open_bitmap_font(const font_request& request)
{
  const std::pair<int16, int16> key(request.id, request.size);
  font_cache::iterator cached = cache().find(key);
  if (cached != cache().end()) {
    cached->second->reference_count++;
    return cached->second;
  }

  ResourceBlock family;
  if (!find_resource_in_open_files(FOND_TYPE, request.id, family)) {
    fprintf(stderr, "Font family resource for font ID %d not found\n", request.id);
    return nullptr;
  }
  const int32 strike_id = strike_of_size(family, request.size);
  family.unload();
  if (strike_id < 0)
    return nullptr;

  std::unique_ptr<sdl_font_info> font(new sdl_font_info);
  if (!find_resource_in_open_files(NFNT_TYPE, int16(strike_id), font->resource) &&
      !find_resource_in_open_files(FONT_TYPE, int16(strike_id), font->resource)) {
    fprintf(stderr, "Bitmap font resource ID %d not found\n", int(strike_id));
    return nullptr;
  }
  if (!unpack_strike(*font)) {
    fprintf(stderr, "Bitmap font resource ID %d is damaged\n", int(strike_id));
    return nullptr;
  }
  font->reference_count = 1;
  sdl_font_info* opened = font.release();
  cache()[key] = opened;
  return opened;
}

void release_bitmap_font(sdl_font_info* font)
{
  if (!font)
    return;
  for (font_cache::iterator i = cache().begin(); i != cache().end(); ++i) {
    if (i->second != font)
      continue;
    if (--font->reference_count <= 0) {
      cache().erase(i);
      delete font;
    }
    return;
  }
}

int glyph_advance(uint8 character, const sdl_font_info* font, uint16 style)
{
  if (!font || !font->width_table || character < font->first_character || character > font->last_character)
    return 0;
  const int bold = (style & styleBold) ? 1 : 0;
  int width = int8(font->width_table[2 * (character - font->first_character) + 1] + bold);
  if (width == -1)
    width = int8(font->width_table[2 * font->glyph_count() + 1] + bold);
  return width;
}

size_t loaded_bitmap_font_count() { return cache().size(); }
