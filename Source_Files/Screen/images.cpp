// The two picture sources (the images file and the current map file), the
// depth variants of their pictures, picture display, and the colour tables
// that go with the pictures.
#include "images.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "FileHandler.h"
#include "Logging.h"
#include "csalerts.h"
#include "cscluts.h"
#include "csmisc.h"
#include "find_files.h"
#include "main_loop.h"
#include "map_file_texts.h"
#include "picture_resources.h"
#include "resource_manager.h"
#include "screen.h"
#include "screen_drawing.h"
#include "shapes.h"
#include "wad.h"

namespace {

// The same data goes by a resource type in a fork and by a tag in a wad, and the two can differ in
// case ('PICT' and 'pict'). Lookups therefore take both and use the one that fits the part being
// searched.
const uint32 PICT_RESOURCE = FOUR_CHARS_TO_INT('P', 'I', 'C', 'T');
const uint32 CLUT_RESOURCE = FOUR_CHARS_TO_INT('c', 'l', 'u', 't');
const uint32 SOUND_RESOURCE = FOUR_CHARS_TO_INT('s', 'n', 'd', ' ');
const uint32 PICT_TAG = FOUR_CHARS_TO_INT('p', 'i', 'c', 't');
const uint32 CLUT_TAG = FOUR_CHARS_TO_INT('c', 'l', 'u', 't');
const uint32 SOUND_TAG = FOUR_CHARS_TO_INT('s', 'n', 'd', ' ');

// A file of pictures: its resource fork, its wads, both or neither.
struct image_source {
  // The two names are kept as pointers, not copied, so they must outlive the source; string
  // literals do.
  image_source(const char* resources_kind, const char* wads_kind)
      : resources_kind(resources_kind), wads_kind(wads_kind)
  {
  }
  ~image_source() { close(); }
  // Clears the paths along with the files, so a later damage report cannot name a file that is no
  // longer open. The wad header stays, but it is read only while wads is open, after being loaded
  // anew.
  void close()
  {
    resources.close();
    wads.close();
    resources_path.clear();
    wads_path.clear();
    file = FileSpecifier();
  }

  ResourceFileHandle resources;
  FileStream wads;
  wad_header header = {};
  // What the player is told a damaged picture's file is, and its path.
  const char* resources_kind;
  const char* wads_kind;
  std::string resources_path;
  std::string wads_path;
  // The file opened, for the lookups that read it themselves.
  FileSpecifier file;
};

const char* const PICTURES_DAMAGED = "is damaged";
const char* const PICTURES_FALLBACK = "some pictures will not show";

// The picture's file: its resource fork when it came from there, else its wads.
void report_damaged_picture(image_source& source, bool from_resources)
{
  if (from_resources)
    report_data_file_problem(source.resources_kind, source.resources_path.c_str(), PICTURES_DAMAGED,
                             PICTURES_FALLBACK);
  else
    report_data_file_problem(source.wads_kind, source.wads_path.c_str(), PICTURES_DAMAGED, PICTURES_FALLBACK);
}

// The fork beside the file (path.rsrc, path.resources, path/rsrc) or the
// file itself, as the resource layer takes the first that opens: the first
// of them there is.
std::string resource_fork_path(FileSpecifier& file)
{
  for (const std::string& candidate : resource_file_candidates(file))
    if (FileSpecifier(candidate).exists_as_file())
      return candidate;
  return file.get_path_string();
}

// A file is tried as a resource fork and as a wad file; when it opens as
// either, the refusals of the other leave no pending game error behind.
bool open_image_source(image_source& source, FileSpecifier& file)
{
  source.close();
  int16 error_type = 0;
  // The pending error must be read before the attempts below, since a refused open may replace it.
  const bool error_was_pending = game_error_pending();
  const int16 error_code = game_error_get(&error_type);
  bool opened = true;
  // A file that opens as a resource fork counts as opened even if it has no readable wads; a bad
  // wad header then only closes the wad half. Without a fork, the wads must open and their header
  // must load.
  if (file.open_resource_file(source.resources)) {
    source.resources_path = resource_fork_path(file);
    if (open_wad_for_reading(file, source.wads) && !load_wad_header(source.wads, &source.header))
      source.wads.close();
  } else if (!open_wad_for_reading(file, source.wads) || !load_wad_header(source.wads, &source.header)) {
    source.wads.close();
    opened = false;
  }
  if (source.wads.is_open())
    source.wads_path = file.get_path_string();
  // On success the caller finds the error state it had before, pending or clear. On failure the
  // error from the attempts is left for the caller to see.
  if (opened) {
    source.file = file;
    if (error_was_pending)
      game_error_set(error_type, error_code);
    else
      game_error_clear();
  }
  return opened;
}

bool image_source_is_open(image_source& source) { return source.resources.is_open() || source.wads.is_open(); }

// Looks in the fork first and then in the wads, as image_source_get does, so the two agree on
// where a resource is found. For a wad the whole entry is loaded just to look for the tag, which
// makes the question about as costly as a read.
bool image_source_has(image_source& source, uint32 type, uint32 tag, int16 id)
{
  if (source.resources.is_open() && source.resources.has_resource(type, id))
    return true;
  if (!source.wads.is_open())
    return false;
  loaded_wad* wad = load_indexed_wad(source.wads, &source.header, id);
  if (!wad)
    return false;
  int32 length = 0;
  const bool found = extract_tag_data(wad, tag, &length) != nullptr;
  release_wad(wad);
  return found;
}

// With damaged given, it is set when the source lists the resource but its
// data cannot be read or converted; from_resources tells which part had it.
bool image_source_get(image_source& source, uint32 type, uint32 tag, int16 id, ResourceBlock& block,
                      bool* damaged = nullptr, bool* from_resources = nullptr)
{
  if (damaged)
    *damaged = false;
  // Once the fork lists the id, its answer is final: a failed read is reported as damage and the
  // wads are not tried in its place.
  if (source.resources.is_open() && source.resources.has_resource(type, id)) {
    if (from_resources)
      *from_resources = true;
    const bool got = source.resources.get_resource(type, id, block);
    if (damaged)
      *damaged = !got;
    return got;
  }
  // Set before the early returns, so the caller has a definite answer even when nothing is found.
  if (from_resources)
    *from_resources = false;
  if (!source.wads.is_open())
    return false;
  loaded_wad* wad = load_indexed_wad(source.wads, &source.header, id);
  if (!wad)
    return false;
  int32 length = 0;
  const uint8* data = extract_tag_data(wad, tag, &length);
  bool filled = false;
  // In a wad the picture and its colours sit under separate tags of the same entry, so both are
  // fetched and joined into one picture resource. The colours may be absent; clut is then null.
  if (data && tag == PICT_TAG) {
    int32 clut_length = 0;
    const uint8* clut = extract_tag_data(wad, CLUT_TAG, &clut_length);
    filled = wad_pict_to_resource(data, length, clut, clut_length, block);
    if (damaged)
      *damaged = !filled;
  } else if (data && tag == CLUT_TAG) {
    filled = wad_clut_to_resource(data, length, block);
  } else if (data && length > 0) {
    // Other data, such as sounds, goes out as it is. It must be copied because the wad it lies in
    // is released below; the copy is handed to the block and not freed here.
    void* copy = malloc(size_t(length));
    if (copy) {
      memcpy(copy, data, size_t(length));
      block.set_data(copy, uint32(length));
      filled = true;
    }
  }
  release_wad(wad);
  return filled;
}

// The id of the picture to show on this screen: the deepest variant the
// source holds that the screen's depth can show.
int16 pick_depth_variant(image_source& source, int16 id, int16 offset_16, int16 offset_32)
{
  // For id 128 in the images file a 32-bit screen tries 2128, then 1128, then settles on 128; a
  // 16-bit screen starts at 1128. The plain id is returned unchecked, so the caller must still
  // cope with a picture that does not exist.
  switch (current_world_pixel_format().bit_depth) {
  case 32:
    if (image_source_has(source, PICT_RESOURCE, PICT_TAG, int16(id + offset_32)))
      return int16(id + offset_32);
    // fall through
  case 16:
    if (image_source_has(source, PICT_RESOURCE, PICT_TAG, int16(id + offset_16)))
      return int16(id + offset_16);
    return id;
  case 8:
    return id;
  default:
    // Only depths of 8, 16 and 32 bits are expected from the world's pixel format.
    vassert(false);
    return id;
  }
}

// Both sources are made together, so that they outlive the exit handler
// that closes them, whichever of them is used first.
struct picture_sources {
  image_source images{"images file", "images file"};
  image_source scenario{"map's resource file", "map file"};
};

picture_sources& sources()
{
  // Built on the first call of either accessor below, and shared from then on.
  static picture_sources both;
  return both;
}

image_source& images_file() { return sources().images; }

image_source& scenario_file() { return sources().scenario; }

// The picture of that id (the variant already chosen) decoded, or none; one
// the source lists but cannot give or decode is its file's damage.
SDL_Surface* picture_surface_of(image_source& source, int16 id)
{
  ResourceBlock block;
  bool damaged = false, from_resources = false;
  SDL_Surface* surface = nullptr;
  // A picture the source simply lacks leaves damaged false and yields null without a report. One
  // that was read but does not decode counts as damaged too.
  if (image_source_get(source, PICT_RESOURCE, PICT_TAG, id, block, &damaged, &from_resources)) {
    surface = picture_resource_to_surface(block);
    damaged = surface == nullptr;
  }
  if (damaged)
    report_damaged_picture(source, from_resources);
  return surface;
}


// String set 129 entry 11 names the images file; set 128 entry 5 says a
// data file is missing.
const int16 DEFAULT_IMAGES_FILE_NAME = 11;
const int16 ALERT_STRINGS_SET = 128, FILES_MISSING_ALERT = 5;

// Added to a picture's id to name its deeper variants. The sums are held in int16, so with the
// offset of 20000 a scenario id can be at most 12767.
const int16 IMAGES_16_BIT_OFFSET = 1000, IMAGES_32_BIT_OFFSET = 2000;
const int16 SCENARIO_16_BIT_OFFSET = 10000, SCENARIO_32_BIT_OFFSET = 20000;

// Runs at exit, registered by start_images_access. Closing a source resets its paths as well, so
// the destructors that follow find nothing left to close.
void close_picture_sources()
{
  images_file().close();
  scenario_file().close();
}

// The 640x480 area in which the pictures are laid out, centred on the
// screen.
const int PICTURE_AREA_WIDTH = 640, PICTURE_AREA_HEIGHT = 480;

} // namespace

void start_images_access()
{
  logContext("loading Images...");
  FileSpecifier file;
  if (!get_default_file(file, DEFAULT_IMAGES_FILE_NAME)) {
    show_string_set_alert(fatalError, ALERT_STRINGS_SET, FILES_MISSING_ALERT, 2);
    return;
  }
  if (!open_image_source(images_file(), file)) {
    report_data_file_problem("images file", file.get_path(), "is damaged", "Corvane cannot go on without it");
    show_string_set_alert(fatalError, ALERT_STRINGS_SET, FILES_MISSING_ALERT, -1);
    return;
  }
  // Exit handlers and destructors of statics run in reverse order of registration. The sources
  // were built by the call above, before atexit, so the handler runs while they still exist. The
  // flag keeps a second start from registering it twice.
  static bool registered = false;
  if (!registered) {
    atexit(close_picture_sources);
    registered = true;
  }
}

void attach_scenario_images(FileSpecifier& map_file)
{
  image_source& source = scenario_file();
  // The result is not needed: a map with neither a fork nor readable wads is allowed, and the
  // scenario lookups below answer "none" while the source is closed.
  open_image_source(source, map_file);
  if (source.resources.is_open())
    return;
  // A fork beside the map that does not open is damaged; the map itself
  // need not be a resource file.
  const std::string base = map_file.get_path_string();
  for (const std::string& candidate : resource_file_candidates(map_file)) {
    // The map itself is among the candidates and is passed over. If the map is "Arena" and
    // "Arena.rsrc" exists but did not open, the player is told about the latter; only the first
    // such file is reported.
    if (candidate != base && FileSpecifier(candidate).exists_as_file()) {
      report_data_file_problem("map's resource file", candidate.c_str(), "is damaged",
                               "playing without its pictures and sounds");
      return;
    }
  }
}

// The caller owns the surface returned. The images file has to be open by now, so a closed one is
// an assertion, while the scenario lookups treat a closed source as having no picture.
SDL_Surface* images_file_picture_surface(int16 id)
{
  vassert_msg(image_source_is_open(images_file()), "Assertion failed: ImagesFile.is_open()");
  return picture_surface_of(images_file(),
                            pick_depth_variant(images_file(), id, IMAGES_16_BIT_OFFSET, IMAGES_32_BIT_OFFSET));
}

SDL_Surface* scenario_picture_surface(int16 id)
{
  if (!image_source_is_open(scenario_file()))
    return nullptr;
  return picture_surface_of(scenario_file(),
                            pick_depth_variant(scenario_file(), id, SCENARIO_16_BIT_OFFSET, SCENARIO_32_BIT_OFFSET));
}

// Gives the picture as a resource, not decoded, and reports no damage; the variant is chosen the
// same way as for the surface.
bool images_file_picture(int16 id, ResourceBlock& block)
{
  vassert_msg(image_source_is_open(images_file()), "Assertion failed: ImagesFile.is_open()");
  const int16 variant = pick_depth_variant(images_file(), id, IMAGES_16_BIT_OFFSET, IMAGES_32_BIT_OFFSET);
  return image_source_get(images_file(), PICT_RESOURCE, PICT_TAG, variant, block);
}

bool images_file_has_picture(int16 id)
{
  vassert_msg(image_source_is_open(images_file()), "Assertion failed: ImagesFile.is_open()");
  const int16 variant = pick_depth_variant(images_file(), id, IMAGES_16_BIT_OFFSET, IMAGES_32_BIT_OFFSET);
  return image_source_has(images_file(), PICT_RESOURCE, PICT_TAG, variant);
}

bool scenario_picture(int16 id, ResourceBlock& block)
{
  if (!image_source_is_open(scenario_file()))
    return false;
  const int16 variant = pick_depth_variant(scenario_file(), id, SCENARIO_16_BIT_OFFSET, SCENARIO_32_BIT_OFFSET);
  return image_source_get(scenario_file(), PICT_RESOURCE, PICT_TAG, variant, block);
}

// Chooses the variant just as scenario_picture does, so both speak of the same id on a given
// screen.
bool scenario_has_picture(int16 id)
{
  if (!image_source_is_open(scenario_file()))
    return false;
  const int16 variant = pick_depth_variant(scenario_file(), id, SCENARIO_16_BIT_OFFSET, SCENARIO_32_BIT_OFFSET);
  return image_source_has(scenario_file(), PICT_RESOURCE, PICT_TAG, variant);
}

// Sounds have no depth variants, so the id is looked up as given.
bool scenario_sound_resource(int16 id, ResourceBlock& block)
{
  return image_source_is_open(scenario_file()) && image_source_get(scenario_file(), SOUND_RESOURCE, SOUND_TAG, id, block);
}

// Text is read through the file specifier kept when the map was opened, not through the source's
// open handles.
bool scenario_text_resource(int16 id, ResourceBlock& block)
{
  return image_source_is_open(scenario_file()) && map_file_text_resource(scenario_file().file, id, block);
}

// The caller owns the table returned; null means no source, no colour table of that id, or no
// memory.
color_table* colors_for_picture(int16 selector, int16 id)
{
  if (selector != IMAGES_FILE_SELECTOR && selector != SCENARIO_FILE_SELECTOR) {
    char message[64];
    snprintf(message, sizeof(message), "Invalid resource-file selector: %d", selector);
    vassert_msg(false, message);
  }
  image_source& source = selector == IMAGES_FILE_SELECTOR ? images_file() : scenario_file();
  if (!image_source_is_open(source))
    return nullptr;
  ResourceBlock clut;
  // The stored table must exist at every depth, but its colours are used only on an 8-bit screen.
  // Deeper screens get a grey ramp in its place.
  if (!image_source_get(source, CLUT_RESOURCE, CLUT_TAG, id, clut))
    return nullptr;
  color_table* table = new (std::nothrow) color_table();
  if (!table)
    return nullptr;
  if (current_world_pixel_format().bit_depth == 8)
    build_color_table(table, clut);
  else
    grey_ramp_color_table(table);
  return table;
}

// Six levels for each of the three components make 216 entries, with blue changing fastest. Levels
// 51, 102 and 255 stand at 1 * 36 + 2 * 6 + 5 = 53. The caller owns the table.
color_table* make_color_cube()
{
  color_table* table = new (std::nothrow) color_table();
  if (!table)
    return nullptr;
  const uint16 levels[6] = {0, 51, 102, 153, 204, 255};
  int n = 0;
  for (uint16 r : levels)
    for (uint16 g : levels)
      for (uint16 b : levels) {
        rgb_entry& e = table->colors[n++];
        // Multiplying by 257 spreads a byte over 16 bits exactly: 0 stays 0, 51 becomes 13107 and
        // 255 becomes 65535.
        e.red = uint16(r * 257);
        e.green = uint16(g * 257);
        e.blue = uint16(b * 257);
      }
  table->color_count = int16(n);
  return table;
}

// ---------------------------------------------------------------------------
// Display

namespace {

void blit_surface_centered(SDL_Surface* s)
{
  const screen_rectangle* clip = drawing_clip_rect();
  SDL_Surface* screen = SDL_GetVideoSurface();
  if (!screen)
    return;
  SDL_Rect source = {0, 0, Uint16(s->w), Uint16(s->h)};
  // A picture larger than the screen starts at the top left corner instead of at a negative
  // position.
  int x = std::max(0, (screen->w - s->w) / 2), y = std::max(0, (screen->h - s->h) / 2);
  if (!clip) {
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
  } else {
    // The clip rectangle is in coordinates of the 640x480 area, so it is turned into picture
    // coordinates first. For a picture 320 wide and a clip starting at 200, sx is 200 - 160 = 40;
    // on a screen 1024 wide x goes from 352 to 392, which is 200 into the centred area. A negative
    // start is trimmed by SDL, which moves the destination by as much.
    const int sx = clip->left - (PICTURE_AREA_WIDTH - s->w) / 2, sy = clip->top - (PICTURE_AREA_HEIGHT - s->h) / 2;
    source.x = Sint16(sx);
    source.y = Sint16(sy);
    // Without the lower bound, an inverted clip rectangle would turn into a huge unsigned size.
    source.w = Uint16(std::max(0, clip->right - clip->left));
    source.h = Uint16(std::max(0, clip->bottom - clip->top));
    x += sx;
    y += sy;
  }
  SDL_Rect destination = {Sint16(x), Sint16(y), 0, 0};
  SDL_BlitSurface(s, &source, screen, &destination);
  // SDL_BlitSurface writes the area really drawn into destination. The test matters because
  // SDL_UpdateRect takes four zeros to mean the whole screen.
  if (destination.w > 0 && destination.h > 0)
    SDL_UpdateRect(screen, destination.x, destination.y, destination.w, destination.h);
}

// Takes over the surface and frees it. Null is allowed, so a picture that could not be found or
// decoded just leaves the screen as it is.
void blit_and_free_surface_centered(SDL_Surface* s)
{
  if (!s)
    return;
  blit_surface_centered(s);
  SDL_FreeSurface(s);
}

} // namespace

void blit_picture_centered(ResourceBlock& picture)
{
  // Tested before decoding, so no work is done without a screen.
  if (!SDL_GetVideoSurface())
    return;
  blit_and_free_surface_centered(picture_resource_to_surface(picture));
}

void show_images_picture(int16 id) { blit_and_free_surface_centered(images_file_picture_surface(id)); }

void show_scenario_picture(int16 id) { blit_and_free_surface_centered(scenario_picture_surface(id)); }

void scroll_scenario_picture(int16 id, bool slow)
{
  SDL_Surface* s = scenario_picture_surface(id);
  if (!s)
    return;
  SDL_Surface* screen = SDL_GetVideoSurface();
  // How far the picture reaches beyond the area in each direction. One that fits in 640x480 has
  // nothing to scroll and is freed without being drawn.
  const int excess_x = s->w - PICTURE_AREA_WIDTH, excess_y = s->h - PICTURE_AREA_HEIGHT;
  if (screen && (excess_x > 0 || excess_y > 0)) {
    // With an excess in both directions the picture moves diagonally and stops at the smaller:
    // 800x600 has 160 and 120 and stops at 120. Otherwise the larger value is the only positive
    // one.
    int limit = excess_x > 0 && excess_y > 0 ? std::min(excess_x, excess_y) : std::max(excess_x, excess_y);
    // What was pressed before the scroll does not end it; a quit does, and
    // is kept for the main loop.
    bool done = pump_events_while_blocked();
    SDL_Event event;
    const uint32 start = system_ticks_ms();
    const SDL_Rect area = {Sint16((screen->w - PICTURE_AREA_WIDTH) / 2),
                           Sint16((screen->h - PICTURE_AREA_HEIGHT) / 2), PICTURE_AREA_WIDTH, PICTURE_AREA_HEIGHT};
    while (!done) {
      // The offset follows the clock, one pixel each 50 ms or 100 ms when slow, so the speed does
      // not depend on how long a frame takes. An excess of 640 takes 32 seconds, or 64 when slow.
      int offset = int((system_ticks_ms() - start) / (slow ? 100u : 50u));
      // The end position is still drawn once before the loop ends.
      if (offset >= limit) {
        offset = limit;
        done = true;
      }
      SDL_Rect source = {Sint16(excess_x > 0 ? offset : 0), Sint16(excess_y > 0 ? offset : 0),
                         Uint16(std::min(s->w, PICTURE_AREA_WIDTH)), Uint16(std::min(s->h, PICTURE_AREA_HEIGHT))};
      // Copied afresh for each frame, since the blit overwrites the rectangle it is given.
      SDL_Rect destination = area;
      SDL_BlitSurface(s, &source, screen, &destination);
      SDL_UpdateRect(screen, area.x, area.y, area.w, area.h);
      idle_step();
      current_machine_clock().delay_ms(10);
      // A key or a mouse button ends the scroll early. A quit is passed on rather than swallowed,
      // and the check below then ends the loop.
      if (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
          request_quit();
        if (event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONDOWN)
          done = true;
      }
      done = done || quit_requested();
    }
  }
  SDL_FreeSurface(s);
}

// ---------------------------------------------------------------------------
// Scaling and tiling

namespace {

// A surface's pitch is 16 bits: no wider row is made.
const int MAXIMUM_SURFACE_PITCH = 0xFFFC;

// Makes an empty surface of the same pixel format, owned by the caller. Null comes back for a
// missing source, a size below 1 or a row too wide: at 4 bytes a pixel the limit is 65532 / 4 =
// 16383.
SDL_Surface* surface_like(SDL_Surface* s, int width, int height)
{
  if (!s || width < 1 || height < 1 || width > MAXIMUM_SURFACE_PITCH / s->format->BytesPerPixel)
    return nullptr;
  const SDL_PixelFormat* f = s->format;
  SDL_Surface* made = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, f->BitsPerPixel, f->Rmask,
                                           f->Gmask, f->Bmask, f->Amask);
  // Pixels are copied as raw indices later, so a paletted surface needs the same colours in the
  // same places.
  if (made && f->palette)
    SDL_SetColors(made, f->palette->colors, 0, f->palette->ncolors);
  return made;
}

} // namespace

// Takes the nearest source pixel without blending. The result is a new surface, and the source
// stays with the caller.
SDL_Surface* scale_surface(SDL_Surface* s, int width, int height)
{
  SDL_Surface* made = surface_like(s, width, height);
  // A null source has already made surface_like return null, so s can be read here. A source
  // without pixels yields the new surface with nothing copied.
  if (!made || s->w < 1 || s->h < 1)
    return made;
  // Pixels are copied whole, whatever their size (24-bit BMPs among them).
  const int bpp = s->format->BytesPerPixel;
  // Steps in 16.16 fixed point, widened to 64 bits so that the shift cannot overflow. From 4
  // pixels to 6 the step is 43690, and the columns taken are 0, 0, 1, 1, 2, 3.
  const uint32 x_step = uint32((int64_t(s->w) << 16) / width), y_step = uint32((int64_t(s->h) << 16) / height);
  SDL_LockSurface(s);
  SDL_LockSurface(made);
  uint32 sy = 0;
  for (int y = 0; y < height; ++y, sy += y_step) {
    const uint8* from = static_cast<const uint8*>(s->pixels) + size_t(std::min(int(sy >> 16), s->h - 1)) * s->pitch;
    uint8* to = static_cast<uint8*>(made->pixels) + size_t(y) * made->pitch;
    uint32 sx = 0;
    for (int x = 0; x < width; ++x, sx += x_step) {
      const int column = std::min(int(sx >> 16), s->w - 1);
      memcpy(to + x * bpp, from + column * bpp, size_t(bpp));
    }
  }
  SDL_UnlockSurface(made);
  SDL_UnlockSurface(s);
  return made;
}

// Repeats the source from the top left corner and cuts the last tile where the size ends: 64
// pixels over a width of 150 give two whole tiles and columns 0 to 21. The source is not freed.
SDL_Surface* tile_surface_to_size(SDL_Surface* s, int width, int height)
{
  SDL_Surface* made = surface_like(s, width, height);
  if (!made || s->w < 1 || s->h < 1)
    return made;
  const int bpp = s->format->BytesPerPixel;
  SDL_LockSurface(s);
  SDL_LockSurface(made);
  for (int y = 0; y < height; ++y) {
    // Rows are found by pitch, not by width times pixel size, as SDL may pad each row.
    const uint8* from = static_cast<const uint8*>(s->pixels) + size_t(y % s->h) * s->pitch;
    uint8* to = static_cast<uint8*>(made->pixels) + size_t(y) * made->pitch;
    for (int x = 0; x < width; ++x)
      memcpy(to + x * bpp, from + (x % s->w) * bpp, size_t(bpp));
  }
  SDL_UnlockSurface(made);
  SDL_UnlockSurface(s);
  return made;
}
