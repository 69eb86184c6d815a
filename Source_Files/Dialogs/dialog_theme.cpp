// The dialog theme: its tables with their defaults, the theme directory's
// file, pictures and fonts, and the objects every dialog draws with.
#include <SDL.h>

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "Logging.h"
#include "XML_IndexedDefinitionParser.h"
#include "XML_Loader_SDL.h"
#include "XML_ParseTreeRoot.h"
#include "csalerts.h"
#include "find_files.h"
#include "images.h"
#include "resource_manager.h"
#include "screen_drawing.h"
#include "sdl_dialogs.h"
#include "sdl_fonts.h"
#include "sound_manager.h"

// Keeps the look of the dialogs in fixed tables of spaces, colours, fonts and pictures, which are
// read by index. initialize_dialogs makes the drawing surface and the fallbacks, then calls
// load_theme, which runs theme.zml through the parser tree built at the end and opens the fonts
// and pictures it asked for. The getters rely on that set-up and fall back to the default font or
// a transparent picture where the theme has none. Unloading moves fonts and pictures to retired
// lists, because open dialogs may still point to them; they are freed at once only when no dialog
// is open.
SDL_Surface* dialog_surface = nullptr;

namespace {

// Eight bits a component. The tables and store_values fill it by position, so the order red,
// green, blue must stay.
struct dialog_rgb {
  uint8 red, green, blue;
};

// An empty name means the theme asked for no picture in this slot. With scale set the picture is
// stretched to the wanted size, otherwise it is tiled.
struct image_request {
  std::string name;
  bool scale;
};

// The positions are the numbers used by the element parsers below: 0 to 3 frame, 4 spacer, 5 item,
// 6 to 9 list, 10 to 13 trough, 14 to 16 slider, 17 to 20 button. The 18 at position 8 is thus the
// list's right space.
const uint16 default_spaces[NUM_DIALOG_SPACES] = {6, 6, 6, 6, 8, 16, 2, 2, 18, 2, 0, 16, 0, 16, 0, 0, 0, 0, 0, 0, 14};

// By position: 0 background, 1 title, 2 and 3 button, 4 and 5 label, 6 and 7 item, 8 message, 9 to
// 11 text entry. No theme element sets position 12, so it keeps this default.
const dialog_rgb default_colors[NUM_DIALOG_COLORS] = {
    {0, 0, 0},       {192, 192, 192}, {192, 0, 0},     {255, 255, 255}, {32, 32, 255},
    {128, 128, 255}, {64, 255, 64},   {255, 255, 255}, {255, 255, 255}, {64, 255, 64},
    {255, 255, 255}, {255, 255, 255}, {96, 96, 96},
};

// The order is id, style, size: font 4, style 0, size 12.
const font_request default_font_request = {4, 0, 12};

uint16 spaces[NUM_DIALOG_SPACES];
dialog_rgb colors[NUM_DIALOG_COLORS];
font_request font_requests[NUM_DIALOG_FONTS];
// A null slot means that the font could not be opened, and get_dialog_font then gives
// default_font.
sdl_font_info* fonts[NUM_DIALOG_FONTS];
image_request image_requests[NUM_DIALOG_IMAGES];
// A null slot means no picture was asked for or it could not be loaded; get_dialog_image then
// works from default_image.
SDL_Surface* images[NUM_DIALOG_IMAGES];

sdl_font_info* default_font = nullptr;
SDL_Surface* default_image = nullptr;
ResourceFileHandle theme_resources;

// Pictures larger than this are not themes' but damage.
const long THEME_PICTURE_MAX_BYTES = 16 * 1024 * 1024;
const int32 THEME_PICTURE_MAX_SIDE = 4096;

// Runs before a theme file is parsed, so that a theme setting only some spaces, colours or
// pictures gets the defaults for the rest and not the values of the theme before it.
void reset_theme_tables()
{
  memcpy(spaces, default_spaces, sizeof(spaces));
  memcpy(colors, default_colors, sizeof(colors));
  for (image_request& entry : image_requests)
    entry = image_request{std::string(), false};
}

// Cyan is mapped through the surface's own format, so the key matches the pixel value at any
// depth.
void key_on_cyan(SDL_Surface* s) { SDL_SetColorKey(s, SDL_SRCCOLORKEY, SDL_MapRGB(s->format, 0, 255, 255)); }

uint32 le32(const std::vector<uint8>& b, size_t at)
{
  // Each byte is widened to uint32 before its shift, so a top byte of 128 or more cannot overflow
  // a signed int. The bytes 36 00 00 00 (hex) give 54. The caller makes sure that at + 3 lies
  // inside the vector.
  return uint32(b[at]) | uint32(b[at + 1]) << 8 | uint32(b[at + 2]) << 16 | uint32(b[at + 3]) << 24;
}
uint16 le16(const std::vector<uint8>& b, size_t at) { return uint16(b[at] | b[at + 1] << 8); }

// The BMP's headers promise no more than the file holds, in a form SDL's
// loader reads safely: an uncompressed or bit-field picture of sane size.
bool bmp_is_sound(const std::vector<uint8>& b)
{
  // 26 bytes are the 14-byte file header plus the smallest picture header of 12, so the reads for
  // that form stay inside the file.
  if (b.size() < 26 || b[0] != 'B' || b[1] != 'M')
    return false;
  const uint32 data_offset = le32(b, 10), header_size = le32(b, 14);
  int64_t width, height;
  uint16 bits;
  uint32 compression = 0, colors_used = 0;
  // The 12-byte header keeps width and height in 16 bits each. The longer forms, from 40 bytes on,
  // use 32 bits and add the compression and the palette count, which is why they need 14 + 40 = 54
  // bytes.
  if (header_size == 12) {
    width = le16(b, 18);
    height = int16(le16(b, 20));
    bits = le16(b, 24);
  } else if (header_size >= 40 && b.size() >= 54) {
    width = int32(le32(b, 18));
    height = int32(le32(b, 22));
    bits = le16(b, 28);
    compression = le32(b, 30);
    colors_used = le32(b, 46);
  } else {
    return false;
  }
  // A negative height marks a picture stored from the top row down. The 64-bit variable can also
  // hold the negation of the lowest int32.
  if (height < 0)
    height = -height;
  if (width < 1 || height < 1 || width > THEME_PICTURE_MAX_SIDE || height > THEME_PICTURE_MAX_SIDE)
    return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return false;
  // 0 is uncompressed and 3 is bit fields, which go only with 16 or 32 bits a pixel. Run-length
  // forms are refused, as their data size could not be worked out from width and height below.
  if (compression != 0 && !(compression == 3 && (bits == 16 || bits == 32)))
    return false;
  // A palette may not have more colours than the pixels can name, such as 16 at 4 bits.
  if (bits <= 8 && colors_used > (1u << bits))
    return false;
  // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
  // units, so 16 bytes.
  const int64_t row_bytes = ((width * bits + 31) / 32) * 4;
  // The pixels must start after both headers and end within the file. The sums are made in 64 bits
  // so that a huge offset cannot wrap round and pass.
  return int64_t(data_offset) >= 14 + int64_t(header_size) && int64_t(data_offset) + row_bytes * height <= int64_t(b.size());
}

// A BMP of the theme directory keyed on cyan; none when it is missing or damaged.
SDL_Surface* load_theme_picture(const FileSpecifier& theme_dir, const std::string& name)
{
  // The name comes from the theme file, so it is checked before it becomes part of a path.
  if (!data_file_name_is_safe(name.c_str())) {
    logWarning("theme picture \"%s\" refused: it must stay inside the theme directory", name.c_str());
    return nullptr;
  }
  FileSpecifier file = theme_dir;
  file.append_part(name);
  // A missing picture is passed over without a message, while one that exists but cannot be used
  // is logged below.
  FILE* f = fopen(file.get_path(), "rb");
  if (!f)
    return nullptr;
  std::vector<uint8> bytes;
  // Each step runs only if those before it succeeded, and the length is held to the limit before
  // it sizes the buffer. That leaves a single fclose for every outcome.
  bool read = fseek(f, 0, SEEK_END) == 0;
  const long length = read ? ftell(f) : -1;
  read = read && length > 0 && length <= THEME_PICTURE_MAX_BYTES && fseek(f, 0, SEEK_SET) == 0;
  if (read) {
    bytes.resize(size_t(length));
    read = fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
  }
  fclose(f);
  if (!read || !bmp_is_sound(bytes)) {
    logWarning("theme picture \"%s\" is not a BMP file that can be read", name.c_str());
    return nullptr;
  }
  // The loader gets the very bytes that were checked, not a second read of the file. The last
  // argument makes SDL close the memory stream; the surface has pixels of its own, so bytes may go
  // at the return.
  SDL_Surface* s = SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);
  if (s)
    key_on_cyan(s);
  return s;
}

// The pictures and fonts of a theme unloaded while dialogs were open: their
// frames and widgets still hold them until the last dialog ends.
std::vector<SDL_Surface*> retired_images;
std::vector<sdl_font_info*> retired_fonts;

// unload_theme alone would keep the retired objects if a dialog were still open; at exit they are
// freed regardless.
void unload_theme_at_exit()
{
  unload_theme();
  release_retired_theme();
}

// The first "Fonts" of the data directories, in any of the forms a
// resource file takes: the one the dialogs' font is looked for in.
std::string fonts_file_path()
{
  // Directories are tried in search order, and within each one the candidates in the order given.
  // If none exists the bare name is returned, so the message still has something to show.
  for (const FileSpecifier& directory : data_search_path) {
    FileSpecifier fonts = directory;
    fonts.append_part("Fonts");
    for (const std::string& candidate : resource_file_candidates(fonts))
      if (FileSpecifier(candidate).exists_as_file())
        return candidate;
  }
  return "Fonts";
}

// Every dialog, the alerts among them, is drawn in the default font: a
// fonts file without it is told as a fonts file that cannot be used.
[[noreturn]] void end_without_default_font()
{
  char problem[96];
  snprintf(problem, sizeof(problem), "has no font %d of size %d, which the dialogs are drawn in",
           int(default_font_request.id), int(default_font_request.size));
  report_data_file_problem("fonts file", fonts_file_path().c_str(), problem, "Corvane cannot start without it");
  exit(1);
}

} // namespace

// May be called again to change the theme: the surface, the default font and the default picture
// are made once and kept, and only the theme is loaded anew. The surface has to exist before
// get_dialog_color is used, as colours are mapped to its format.
void initialize_dialogs(FileSpecifier& theme_dir)
{
  static bool exit_handler_registered = false;
  if (!dialog_surface)
    dialog_surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 640, 480, 16, 0x7C00, 0x03E0, 0x001F, 0);
  assert(dialog_surface);
  if (!default_font)
    default_font = open_bitmap_font(default_font_request);
  if (!default_font)
    end_without_default_font();
  // One cyan pixel, keyed on cyan, is fully transparent. Stretched or tiled it stays so, and a
  // picture the theme lacks draws nothing.
  if (!default_image) {
    default_image = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    assert(default_image);
    SDL_FillRect(default_image, nullptr, SDL_MapRGB(default_image->format, 0, 255, 255));
    key_on_cyan(default_image);
  }
  load_theme(theme_dir);
  // Registered once, since each further atexit call would run the handler another time.
  if (!exit_handler_registered) {
    exit_handler_registered = true;
    atexit(unload_theme_at_exit);
  }
}

// The order matters. The old theme is unloaded before its slots are overwritten, which would lose
// the pointers, and theme.zml is parsed before the loops at the end, which read the font and
// picture requests it filled in.
void load_theme(FileSpecifier& theme_dir)
{
  unload_theme();
  reset_theme_tables();

  FileSpecifier theme_file = theme_dir;
  theme_file.append_part("theme.zml");
  XML_Loader_SDL loader;
  loader.CurrentElement = get_configuration_tree_root();
  loader.read_and_parse_file(theme_file);

  FileSpecifier resources = theme_dir;
  resources.append_part("resources");
  resources.open_resource_file(theme_resources);
  // Drops any game error left by the steps above, so that a theme without a resource file does not
  // leave one pending.
  game_error_clear();

  for (int i = 0; i < NUM_DIALOG_FONTS; ++i)
    fonts[i] = open_bitmap_font(font_requests[i]);
  for (int i = 0; i < NUM_DIALOG_IMAGES; ++i)
    if (!image_requests[i].name.empty())
      images[i] = load_theme_picture(theme_dir, image_requests[i].name);
}

// Empties the slots at once, so that new requests get the fallbacks, but frees the old objects
// only if no dialog is open. Calling it again is harmless, as null slots are passed over.
void unload_theme()
{
  for (sdl_font_info*& font : fonts) {
    if (font)
      retired_fonts.push_back(font);
    font = nullptr;
  }
  for (SDL_Surface*& image : images) {
    if (image)
      retired_images.push_back(image);
    image = nullptr;
  }
  theme_resources.close();
  if (!top_dialog)
    release_retired_theme();
}

// Must not run while a dialog that will still be drawn holds one of these fonts or pictures. The
// lists are cleared so that nothing is freed twice.
void release_retired_theme()
{
  for (sdl_font_info* font : retired_fonts)
    release_bitmap_font(font);
  retired_fonts.clear();
  for (SDL_Surface* image : retired_images)
    SDL_FreeSurface(image);
  retired_images.clear();
}

// The range is checked by assert, so a build with NDEBUG reads the table unchecked.
uint16 get_dialog_space(size_t which)
{
  assert(which < NUM_DIALOG_SPACES);
  return spaces[which];
}

// The style is always set along with the font: the theme's for a theme font, 0 for the fallback.
// Measuring and drawing should use the two together.
const sdl_font_info* get_dialog_font(int which, uint16& style)
{
  assert(which >= 0 && which < NUM_DIALOG_FONTS);
  if (fonts[which]) {
    style = uint16(font_requests[which].style);
    return fonts[which];
  }
  style = 0;
  return default_font;
}

// Gives a pixel value for dialog_surface, not an RGB triple. In the 5-5-5 surface made above, red
// 192 keeps its top five bits, 24, and {192, 0, 0} becomes 0x6000.
uint32 get_dialog_color(int which)
{
  assert(which >= 0 && which < NUM_DIALOG_COLORS);
  return SDL_MapRGB(dialog_surface->format, colors[which].red, colors[which].green, colors[which].blue);
}

// With both lengths 0 the result is the shared picture, which the caller must not free. Otherwise
// it is a new surface that the caller owns, or null if it could not be made. A single 0 means the
// picture's own length: an 8 by 8 picture asked for at 0 by 20 comes out 8 by 20.
SDL_Surface* get_dialog_image(int which, int width, int height)
{
  assert(which >= 0 && which < NUM_DIALOG_IMAGES);
  SDL_Surface* source = images[which] ? images[which] : default_image;
  if (width == 0 && height == 0)
    return source;
  // A length the theme's numbers drove below 1 still gives a surface of
  // the caller's own, one pixel long.
  width = width == 0 ? source->w : (width < 1 ? 1 : width);
  height = height == 0 ? source->h : (height < 1 ? 1 : height);
  SDL_Surface* made = image_requests[which].scale ? scale_surface(source, width, height)
                                               : tile_surface_to_size(source, width, height);
  if (made)
    key_on_cyan(made);
  return made;
}

// Tells a real theme picture from the transparent fallback, which get_dialog_image does not
// reveal.
bool dialog_image_is_loaded(int which)
{
  assert(which >= 0 && which < NUM_DIALOG_IMAGES);
  return images[which] != nullptr;
}

// Player colours have 16 bits a component, and the high byte is kept: 0xFFFF gives 255.
uint32 get_dialog_player_color(int16 colour)
{
  rgb_color c;
  player_color_rgb(colour, c);
  return SDL_MapRGB(dialog_surface->format, uint8(c.red >> 8), uint8(c.green >> 8), uint8(c.blue >> 8));
}

void play_ui_sound(int16 sound) { play_sound(sound, nullptr, -1, FIXED_ONE); }

// A theme is known by its theme.zml, but it is the directory holding that file that goes into the
// list, the form load_theme expects.
bool FindThemes::on_found(FileSpecifier& file)
{
  std::string directory, leaf;
  file.split_into_directory_and_leaf(directory, leaf);
  if (leaf == "theme.zml") {
    FileSpecifier found(directory);
    found.canonicalize();
    found.clear_error();
    themes->push_back(found);
  }
  return false;
}

// ---- The theme file's elements ----

namespace {

// An element whose attributes are theme spaces, each stored as soon as it
// is read.
struct space_attribute {
  const char* name;
  size_t space;
};

// Links attribute names to positions in spaces. An attribute outside the list is an error, and
// since values are stored one by one, those read before a refused one stay in force.
class XML_DSpacesParser : public XML_ElementParser {
public:
  XML_DSpacesParser(const char* name, std::vector<space_attribute> attributes)
      : XML_ElementParser(name), attributes(std::move(attributes))
  {
  }
  bool on_attribute(const char* tag, const char* value) override
  {
    for (const space_attribute& a : attributes)
      if (xml_names_equal(tag, a.name))
        return read_uint16_value(value, spaces[a.space]);
    set_unrecognized_tag_error();
    return false;
  }

private:
  std::vector<space_attribute> attributes;
};

// Top, left, right and bottom take positions 0, 1, 2 and 3; the list here is in another order, so
// the numbers and not their sequence count.
struct XML_DFrameParser : XML_DSpacesParser {
  XML_DFrameParser() : XML_DSpacesParser("frame", {{"top", 0}, {"bottom", 3}, {"left", 1}, {"right", 2}}) {}
};
struct XML_SpacerParser : XML_DSpacesParser {
  XML_SpacerParser() : XML_DSpacesParser("spacer", {{"height", 4}}) {}
};
struct XML_ButtonParser : XML_DSpacesParser {
  XML_ButtonParser() : XML_DSpacesParser("button", {{"top", 17}, {"left", 18}, {"right", 19}, {"height", 20}}) {}
};
struct XML_DItemParser : XML_DSpacesParser {
  XML_DItemParser() : XML_DSpacesParser("item", {{"space", 5}}) {}
};
struct XML_ListParser : XML_DSpacesParser {
  XML_ListParser() : XML_DSpacesParser("list", {{"top", 6}, {"left", 7}, {"right", 8}, {"bottom", 9}}) {}
};
// Stands inside the list element in the tree and has attributes only, no children.
struct XML_TroughParser : XML_DSpacesParser {
  XML_TroughParser() : XML_DSpacesParser("trough", {{"top", 10}, {"right", 11}, {"bottom", 12}, {"width", 13}}) {}
};
struct XML_SliderParser : XML_DSpacesParser {
  XML_SliderParser() : XML_DSpacesParser("slider", {{"top", 14}, {"left", 15}, {"right", 16}}) {}
};

// Containers: any attributes are accepted and ignored.
struct XML_ThemeParser : XML_ElementParser {
  XML_ThemeParser() : XML_ElementParser("theme") {}
};
struct XML_BackgroundParser : XML_ElementParser {
  XML_BackgroundParser() : XML_ElementParser("background") {}
};
struct XML_TitleParser : XML_ElementParser {
  XML_TitleParser() : XML_ElementParser("title") {}
};
struct XML_LabelParser : XML_ElementParser {
  XML_LabelParser() : XML_ElementParser("label") {}
};
struct XML_MessageParser : XML_ElementParser {
  XML_MessageParser() : XML_ElementParser("message") {}
};
struct XML_TextEntryParser : XML_ElementParser {
  XML_TextEntryParser() : XML_ElementParser("text_entry") {}
};
struct XML_TextBoxParser : XML_ElementParser {
  XML_TextBoxParser() : XML_ElementParser("text_box") {}
};
struct XML_ThumbParser : XML_ElementParser {
  XML_ThumbParser() : XML_ElementParser("thumb") {}
};

// "0.5" gives 128: the value times 255 in single precision, plus a half,
// held to 0..255.
bool read_color_component(XML_ElementParser& parser, const char* value, int32& component)
{
  float f;
  if (!parser.read_float_value(value, f))
    return false;
  const double v = double(f * 255.0f) + 0.5;
  // Values outside 0 to 1 are clamped, not refused: 1.0 gives 255.5, which is held to 255, and -1
  // gives 0.
  component = v < 0 ? 0 : (v > 255 ? 255 : int32(uint8(v)));
  return true;
}

bool read_int32_number(XML_ElementParser& parser, const char* value, int32& number)
{
  return parser.read_int32_value(value, number);
}

// The records below are stored whole once all their attributes are read: a
// refused attribute refuses the element and leaves the record as it was.

bool read_color_index(XML_ElementParser& parser, const char* value, int32& index);

// These numbers are positions in color_fields, used by was_given and value_of, so the enum and the
// table must change together.
enum { COLOR_INDEX_FIELD, COLOR_RED_FIELD, COLOR_GREEN_FIELD, COLOR_BLUE_FIELD };
constexpr XML_RecordField<dialog_rgb> color_fields[] = {
    xml_custom_value<dialog_rgb>("index", read_color_index),
    xml_required(xml_custom_value<dialog_rgb>("red", read_color_component)),
    xml_required(xml_custom_value<dialog_rgb>("green", read_color_component)),
    xml_required(xml_custom_value<dialog_rgb>("blue", read_color_component)),
};

// Serves one run of the colour table, starting at first. highest is the largest index allowed, not
// a count: the text entry's (9, 2) covers positions 9, 10 and 11.
class XML_DColorParser : public XML_RecordParser<dialog_rgb> {
public:
  XML_DColorParser(int first, int highest)
      : XML_RecordParser("color", color_fields, XML_RefusalRule::refuse_element), first(first), highest(highest)
  {
  }
  const int first, highest;

protected:
  dialog_rgb* record_to_change() override
  {
    // A colour element without an index means the first of its run.
    return &colors[first + (was_given(COLOR_INDEX_FIELD) ? value_of(COLOR_INDEX_FIELD) : 0)];
  }
  void store_values(dialog_rgb& color) override
  {
    color = dialog_rgb{uint8(value_of(COLOR_RED_FIELD)), uint8(value_of(COLOR_GREEN_FIELD)),
                       uint8(value_of(COLOR_BLUE_FIELD))};
  }
};

bool read_color_index(XML_ElementParser& parser, const char* value, int32& index)
{
  // The cast is valid because color_fields is handed to XML_DColorParser alone. The bound keeps
  // first + index within the run, so one element cannot change another's colours.
  return parser.read_bounded_int32_value(value, index, 0, static_cast<XML_DColorParser&>(parser).highest);
}

// Positions in font_fields, where the size comes before the style; font_request itself has the
// style before the size.
enum { FONT_ID_FIELD, FONT_SIZE_FIELD, FONT_STYLE_FIELD };
constexpr XML_RecordField<font_request> font_fields[] = {
    xml_required(xml_custom_value<font_request>("id", read_int32_number)),
    xml_required(xml_custom_value<font_request>("size", read_int32_number)),
    xml_custom_value<font_request>("style", read_int32_number),
};

// Each object serves one fixed font slot, so the element needs no index. Without a style attribute
// the style is 0.
class XML_DFontParser : public XML_RecordParser<font_request> {
public:
  explicit XML_DFontParser(int which)
      : XML_RecordParser("font", font_fields, XML_RefusalRule::refuse_element), which(which)
  {
  }

protected:
  font_request* record_to_change() override { return &font_requests[which]; }
  void store_values(font_request& font) override
  {
    const int32 style = was_given(FONT_STYLE_FIELD) ? value_of(FONT_STYLE_FIELD) : 0;
    font = font_request{int16(value_of(FONT_ID_FIELD)), int16(style), int16(value_of(FONT_SIZE_FIELD))};
  }

private:
  const int which;
};

bool read_image_index(XML_ElementParser& parser, const char* value, int32& index);

enum { IMAGE_INDEX_FIELD, IMAGE_FILE_FIELD, IMAGE_SCALE_FIELD };
constexpr XML_RecordField<image_request> image_fields[] = {
    xml_required(xml_custom_value<image_request>("index", read_image_index)),
    xml_required(xml_text_value<image_request>("file", INT32_MAX)),
    xml_boolean_field("scale", &image_request::scale),
};

// Like the colour parser, but built with a count in place of a highest index: the button's (25, 3)
// takes index 0 to 2 and fills slots 25 to 27. The index is required here.
class XML_ImageParser : public XML_RecordParser<image_request> {
public:
  XML_ImageParser(int first, int count)
      : XML_RecordParser("image", image_fields, XML_RefusalRule::refuse_element), first(first), count(count)
  {
  }
  const int first, count;

protected:
  image_request* record_to_change() override { return &image_requests[first + value_of(IMAGE_INDEX_FIELD)]; }
  void store_values(image_request& image) override
  {
    // Without a scale attribute the picture is tiled. The file is only named at this point;
    // load_theme opens it after the whole theme has been parsed.
    image = image_request{text_of(IMAGE_FILE_FIELD), was_given(IMAGE_SCALE_FIELD) && value_of(IMAGE_SCALE_FIELD)};
  }
};

bool read_image_index(XML_ElementParser& parser, const char* value, int32& index)
{
  return parser.read_bounded_int32_value(value, index, 0, static_cast<XML_ImageParser&>(parser).count - 1);
}

} // namespace

// The parsers are static because the tree refers to them by address and they must outlive this
// call. Elements of the same name, such as the many "font" ones, each need an object of their own,
// since the object carries the slot to fill. Later calls return the same tree.
XML_ElementParser* build_theme_parser_tree()
{
  static XML_ThemeParser theme;
  static XML_DFrameParser frame;
  static XML_ImageParser frame_image(0, 8);
  static XML_BackgroundParser background;
  static XML_DColorParser background_color(0, 0);
  static XML_TitleParser title;
  static XML_DFontParser title_font(0);
  static XML_DColorParser title_color(1, 0);
  static XML_SpacerParser spacer;
  static XML_ButtonParser button;
  static XML_DFontParser button_font(1);
  static XML_DColorParser button_color(2, 1);
  static XML_ImageParser button_image(25, 3);
  static XML_LabelParser label;
  static XML_DFontParser label_font(2);
  static XML_DColorParser label_color(4, 1);
  static XML_DItemParser item;
  static XML_DFontParser item_font(3);
  static XML_DColorParser item_color(6, 1);
  static XML_MessageParser message;
  static XML_DFontParser message_font(4);
  static XML_DColorParser message_color(8, 0);
  static XML_TextEntryParser text_entry;
  static XML_DFontParser text_entry_font(5);
  static XML_DColorParser text_entry_color(9, 2);
  static XML_TextBoxParser text_box;
  static XML_DFontParser text_box_font(6);
  static XML_ListParser list;
  static XML_ImageParser list_image(8, 8);
  static XML_TroughParser trough;
  static XML_ThumbParser thumb;
  static XML_ImageParser thumb_image(16, 5);
  static XML_SliderParser slider;
  static XML_ImageParser slider_image(21, 4);
  // Each row names a parent and its children. Elements without children, such as spacer and
  // trough, appear only in their parent's row.
  static XML_ElementParser* const tree = xml_build_tree({
      {&theme,
       {&frame, &background, &title, &spacer, &button, &label, &item, &message, &text_entry, &text_box, &list,
        &slider}},
      {&frame, {&frame_image}},
      {&background, {&background_color}},
      {&title, {&title_font, &title_color}},
      {&button, {&button_font, &button_color, &button_image}},
      {&label, {&label_font, &label_color}},
      {&item, {&item_font, &item_color}},
      {&message, {&message_font, &message_color}},
      {&text_entry, {&text_entry_font, &text_entry_color}},
      {&text_box, {&text_box_font}},
      {&list, {&list_image, &trough, &thumb}},
      {&thumb, {&thumb_image}},
      {&slider, {&slider_image}},
  });
  return tree;
}
