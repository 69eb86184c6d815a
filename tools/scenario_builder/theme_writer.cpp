/*
 * Writes a theme directory tree holding a default theme that only names fonts and a sample theme
 * with its markup, pictures and font resources. One plan, built once by sample_theme, feeds both
 * sides of the sample: write_element looks up its spaces, fonts and colours by position, and
 * theme_picture_pixels paints each picture it lists. Painting works pixel by pixel through
 * panel_pixel, after which theme_picture_bmp has SDL encode the result in memory.
 * write_theme_directories drives it all, making directories before the files inside them and
 * stopping at the first failure.
 */
#include "theme_writer.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "byte_file.h"
#include "fonts_writer.h"
#include "wad_writer.h"

namespace scenario {

const char* const THEMES_DIRECTORY_NAME = "Themes";
const char* const DEFAULT_THEME_DIRECTORY_NAME = "Default";
const char* const SAMPLE_THEME_DIRECTORY_NAME = "Slate";
const char* const THEME_FILE_NAME = "theme.zml";
const char* const THEME_RESOURCES_FILE_NAME = "resources";

// These must cover every size the plan uses with the family F, since sample_theme_font_resources
// makes strikes for these sizes alone.
std::vector<int16> sample_theme_font_sizes() { return {10, 11, 14}; }

namespace {

const int16 F = SAMPLE_THEME_FONT_FAMILY;

// Serves both as the background element's colour and as the fill of the frame pieces, so the
// frame's inner side runs into the dialog without a seam.
const theme_rgb BACKGROUND = {24, 30, 40};

// Order matters throughout: theme_elements refers to spaces, fonts and colours by index, so
// inserting a value means renumbering there. Picture sizes go with the spaces too: the top frame
// pieces are 16 high like the frame's top space, and the thumb pieces are 10 wide like the trough.
sample_theme_plan make_sample_theme()
{
  sample_theme_plan plan = {
      // frame top, left, right, bottom; spacer; item space; list top, left,
      // right, bottom; trough top, right, bottom, width; slider top, left,
      // right; button top, left, right, height
      {16, 10, 10, 10, 6, 12, 4, 4, 16, 4, 4, 14, 4, 10, 0, 4, 4, 3, 8, 8, 16},
      // title, button, label, item, message, text entry (a font of the
      // Fonts file), text box
      {{F, 1, 14}, {F, 0, 11}, {F, 0, 10}, {F, 0, 10}, {F, 0, 11}, {4, 0, 9}, {F, 0, 10}},
      {BACKGROUND,
       {230, 200, 120},
       {170, 190, 220},
       {255, 240, 160},
       {150, 170, 200},
       {255, 240, 160},
       {200, 220, 240},
       {255, 255, 255},
       {220, 225, 235},
       {180, 230, 180},
       {255, 255, 255},
       {255, 200, 80}},
      {
          {"frame_top_left.bmp", "frame", 0, 10, 16, false, false},
          {"frame_top.bmp", "frame", 1, 8, 16, false, true},
          {"frame_top_right.bmp", "frame", 2, 10, 16, false, false},
          {"frame_left.bmp", "frame", 3, 10, 8, false, false},
          {"frame_right.bmp", "frame", 4, 10, 8, false, false},
          {"frame_bottom_left.bmp", "frame", 5, 10, 10, false, false},
          {"frame_bottom.bmp", "frame", 6, 8, 10, false, false},
          {"frame_bottom_right.bmp", "frame", 7, 10, 10, false, false},
          {"list_top_left.bmp", "list", 0, 4, 4, false, false},
          {"list_top.bmp", "list", 1, 4, 4, false, false},
          {"list_top_right.bmp", "list", 2, 4, 4, false, false},
          {"list_left.bmp", "list", 3, 4, 4, false, false},
          {"list_right.bmp", "list", 4, 4, 4, false, false},
          {"list_bottom_left.bmp", "list", 5, 4, 4, false, false},
          {"list_bottom.bmp", "list", 6, 4, 4, false, false},
          {"list_bottom_right.bmp", "list", 7, 4, 4, false, false},
          {"thumb_top.bmp", "thumb", 0, 10, 3, false, false},
          {"thumb_upper.bmp", "thumb", 1, 10, 2, false, false},
          {"thumb_centre.bmp", "thumb", 2, 10, 7, false, false},
          {"thumb_lower.bmp", "thumb", 3, 10, 2, false, false},
          {"thumb_bottom.bmp", "thumb", 4, 10, 3, false, false},
          {"slider_left.bmp", "slider", 0, 6, 12, false, false},
          {"slider_middle.bmp", "slider", 1, 16, 12, true, true},
          {"slider_right.bmp", "slider", 2, 6, 12, false, false},
          {"slider_thumb.bmp", "slider", 3, 8, 12, false, false},
          {"button_left.bmp", "button", 0, 6, 16, false, false},
          {"button_middle.bmp", "button", 1, 4, 16, false, false},
          {"button_right.bmp", "button", 2, 6, 16, false, false},
      }};
  return plan;
}

// ---- Drawing ----

// A picture is a piece of a bevelled panel with rounded corners: the piece
// touches some of the panel's edges and reaches past the others.
struct ring {
  theme_rgb light, dark; // on the top and left sides, on the bottom and right
};
// Both gradients run from fill to fill_to, down from top to bottom and across from left to right;
// flat ignores fill_to.
enum gradient_kind { flat, down, across };
// Rings are listed from the outside in, one pixel thick each, and a pixel's depth below the edge
// is its index into them. Deeper pixels get the fill.
struct panel_style {
  int radius;
  int inset; // keyed margin along the touched edges
  std::vector<ring> rings;
  theme_rgb fill, fill_to;
  gradient_kind gradient;
};
enum { TOUCH_LEFT = 1, TOUCH_RIGHT = 2, TOUCH_TOP = 4, TOUCH_BOTTOM = 8, TOUCH_ALL = 15 };

ring flat_ring(theme_rgb c) { return {c, c}; }

const panel_style frame_style = {
    7, 0, {flat_ring({90, 104, 130}), {{160, 178, 206}, {50, 60, 80}}, flat_ring({34, 40, 54})}, BACKGROUND, BACKGROUND,
    flat};
// The light side is the darker of the two here, which makes the list look sunk into the dialog
// rather than raised.
const panel_style list_style = {3, 0, {{{20, 24, 32}, {120, 135, 160}}}, {14, 18, 26}, {14, 18, 26}, flat};
const panel_style thumb_style = {3, 0, {{{170, 190, 220}, {60, 72, 96}}}, {110, 128, 160}, {110, 128, 160}, flat};
const theme_rgb SLIDER_FROM = {40, 60, 90}, SLIDER_TO = {90, 140, 200};
// The inset of 3 keys out three rows above and three below, so a 12-pixel-high bar piece shows a
// bar 6 pixels high, with the full-height slider thumb standing out over it.
const panel_style slider_style = {3, 3, {{{20, 26, 36}, {130, 150, 180}}}, SLIDER_FROM, SLIDER_TO, across};
const panel_style slider_thumb_style = {2, 0, {{{230, 235, 245}, {70, 80, 100}}}, {180, 190, 210}, {180, 190, 210},
                                        flat};
const panel_style button_style = {5, 0, {{{150, 180, 220}, {20, 30, 50}}}, {70, 100, 140}, {40, 60, 90}, down};
const theme_rgb GRIP = {60, 72, 96};

// Which panel edges each piece touches, in the dialog tables' order.
const int frame_touches[8] = {TOUCH_LEFT | TOUCH_TOP, TOUCH_TOP,    TOUCH_RIGHT | TOUCH_TOP,
                              TOUCH_LEFT,             TOUCH_RIGHT,  TOUCH_LEFT | TOUCH_BOTTOM,
                              TOUCH_BOTTOM,           TOUCH_RIGHT | TOUCH_BOTTOM};
// The thumb is a stack of five pieces: the three inner ones touch only the sides, so they join
// without a visible edge.
const int thumb_touches[5] = {TOUCH_ALL & ~TOUCH_BOTTOM, TOUCH_LEFT | TOUCH_RIGHT, TOUCH_LEFT | TOUCH_RIGHT,
                              TOUCH_LEFT | TOUCH_RIGHT, TOUCH_ALL & ~TOUCH_TOP};
// Left end, middle and right end of a horizontal bar, used for both sliders and buttons.
const int bar_touches[3] = {TOUCH_ALL & ~TOUCH_RIGHT, TOUCH_TOP | TOUCH_BOTTOM, TOUCH_ALL & ~TOUCH_LEFT};

// Gives exactly from at num 0 and exactly to at num equal to den, truncating in between: 62 to 24
// at 5 of 15 is 62 - 12 = 50. A piece one pixel high or wide passes den 0 and gets from instead of
// a division by zero.
theme_rgb mix(theme_rgb from, theme_rgb to, int num, int den)
{
  if (den <= 0)
    return from;
  auto channel = [&](uint8 a, uint8 b) { return uint8(a + (int(b) - int(a)) * num / den); };
  return {channel(from.red, to.red), channel(from.green, to.green), channel(from.blue, to.blue)};
}

// Larger than any distance inside a picture, so an untouched side never wins a minimum and never
// starts a corner.
const int FAR_AWAY = 1 << 20;

// Finds how far the pixel lies inside each touched edge, turns that into a depth below the panel's
// outline, and picks a ring or the fill by that depth. Pixels in the inset margin or outside a
// rounded corner get the key colour.
theme_rgb panel_pixel(const panel_style& style, int touches, int x, int y, int w, int h)
{
  int dl = (touches & TOUCH_LEFT) ? x - style.inset : FAR_AWAY;
  int dr = (touches & TOUCH_RIGHT) ? w - 1 - x - style.inset : FAR_AWAY;
  int dt = (touches & TOUCH_TOP) ? y - style.inset : FAR_AWAY;
  int db = (touches & TOUCH_BOTTOM) ? h - 1 - y - style.inset : FAR_AWAY;
  if (dl < 0 || dr < 0 || dt < 0 || db < 0)
    return THEME_KEY_COLOUR;
  const int dx = std::min(dl, dr), dy = std::min(dt, db);
  const int r = style.radius;
  int depth = std::min(dx, dy);
  // A corner needs touched edges in both directions. With radius 3, the pixel at 0,0 has ex = ey =
  // 5 and d2 = 50, over the limit of 36, so it is keyed; the one at 1,0 has 9 + 25 = 34 and stays.
  if (dx < r && dy < r) {
    // Distances from the corner circle's centre, doubled to stay whole.
    const int ex = 2 * (r - dx) - 1, ey = 2 * (r - dy) - 1;
    const int d2 = ex * ex + ey * ey;
    if (d2 > 4 * r * r)
      return THEME_KEY_COLOUR;
    // Inside a corner the depth counts the concentric circles, each one pixel smaller, that still
    // hold the pixel, so the rings follow the curve. With radius 3, the pixel at 2,2 has d2 = 2,
    // which fits the circles of 16 and 4, giving depth 2.
    depth = 0;
    while (depth < r && d2 <= 4 * (r - depth - 1) * (r - depth - 1))
      ++depth;
  }
  if (depth < int(style.rings.size())) {
    // The nearest touched side decides the shade, and a tie, as on the diagonal of the top right
    // corner, goes to light.
    const bool lit = std::min(dt, dl) <= std::min(db, dr);
    return lit ? style.rings[depth].light : style.rings[depth].dark;
  }
  // Gradients are measured over this piece alone, not over the whole panel, so neighbouring pieces
  // must be given matching end colours.
  switch (style.gradient) {
  case down:
    return mix(style.fill, style.fill_to, y, h - 1);
  case across:
    return mix(style.fill, style.fill_to, x, w - 1);
  default:
    return style.fill;
  }
}

} // namespace

const sample_theme_plan& sample_theme()
{
  static const sample_theme_plan plan = make_sample_theme();
  return plan;
}

// Gives the position of an element's first picture in the plan's list, to which the picture's
// index is added: slider picture 3 is at 21 + 3 = 24. The numbers are running totals of 8, 8, 5
// and 4 pictures, so they change whenever the list does; an unknown element gives -1.
int theme_image_base(const std::string& element)
{
  if (element == "frame")
    return 0;
  if (element == "list")
    return 8;
  if (element == "thumb")
    return 16;
  if (element == "slider")
    return 21;
  if (element == "button")
    return 25;
  return -1;
}

// Returns rows from top to bottom, three bytes per pixel in red, green, blue order. The picture's
// index goes straight into the touch tables, so it must be in range for its element: 0 to 7 for
// frame and list, 0 to 4 for thumb, 0 to 3 for slider, 0 to 2 for button.
std::vector<uint8> theme_picture_pixels(const theme_picture& picture)
{
  const std::string element = picture.element;
  const int w = picture.width, h = picture.height, i = picture.index;
  panel_style style = list_style;
  int touches = TOUCH_ALL;
  if (element == "frame" || element == "list") {
    touches = frame_touches[i];
    if (element == "frame") {
      style = frame_style;
      // The title band darkens down into the background.
      if (i <= 2) {
        // Only the start colour changes; fill_to stays the background, so the band's bottom row
        // meets the dialog below it exactly.
        style.fill = {62, 76, 102};
        style.gradient = down;
      }
    }
  } else if (element == "thumb") {
    style = thumb_style;
    touches = thumb_touches[i];
  } else if (element == "slider") {
    // Picture 3 is the knob, a complete panel by itself, and doesn't belong to the three-piece
    // bar.
    style = i == 3 ? slider_thumb_style : slider_style;
    touches = i == 3 ? TOUCH_ALL : bar_touches[i];
    // The ends carry on the middle's gradient.
    if (i == 0)
      style.fill_to = style.fill;
    if (i == 2)
      style.fill = style.fill_to;
  } else if (element == "button") {
    style = button_style;
    touches = bar_touches[i];
  }

  std::vector<uint8> pixels;
  pixels.reserve(size_t(w) * size_t(h) * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // For the centre piece, 10 by 7, the grip replaces this colour on rows 1, 3 and 5 in columns
      // 3 to 6.
      theme_rgb c = panel_pixel(style, touches, x, y, w, h);
      // Grip lines across the thumb's centre.
      if (element == "thumb" && i == 2 && y % 2 == 1 && x >= 3 && x < w - 3)
        c = GRIP;
      pixels.push_back(c.red);
      pixels.push_back(c.green);
      pixels.push_back(c.blue);
    }
  return pixels;
}

// Returns a complete BMP file in memory. An empty result means failure, with the reason in error;
// the surface is released on every path.
std::vector<uint8> theme_picture_bmp(const theme_picture& picture, std::string& error)
{
  const std::vector<uint8> pixels = theme_picture_pixels(picture);
  const int w = picture.width, h = picture.height;
  SDL_Surface* s = picture.truecolour
                       ? SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0)
                       : SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 8, 0, 0, 0, 0);
  if (!s) {
    error = std::string("cannot make the picture ") + picture.file + ": " + SDL_GetError();
    return {};
  }
  if (!picture.truecolour) {
    // The palette holds the key first, then the colours in the order they
    // first appear; unused entries are black.
    SDL_Color colours[256] = {};
    std::map<uint32, int> index_of;
    int count = 0;
    // Returns the colour's palette index, adding it if it is new, or -1 when a new colour finds
    // all 256 entries taken.
    auto add = [&](uint8 r, uint8 g, uint8 b) {
      const uint32 key = (uint32(r) << 16) | (uint32(g) << 8) | b;
      auto found = index_of.find(key);
      if (found != index_of.end())
        return found->second;
      if (count == 256)
        return -1;
      colours[count].r = r;
      colours[count].g = g;
      colours[count].b = b;
      index_of[key] = count;
      return count++;
    };
    // Added before any pixel so that the key is entry 0 even in a picture that doesn't use it.
    add(THEME_KEY_COLOUR.red, THEME_KEY_COLOUR.green, THEME_KEY_COLOUR.blue);
    std::vector<uint8> indexes;
    for (size_t p = 0; p < pixels.size(); p += 3) {
      const int index = add(pixels[p], pixels[p + 1], pixels[p + 2]);
      if (index < 0) {
        SDL_FreeSurface(s);
        error = std::string("the picture ") + picture.file + " has more than 256 colours";
        return {};
      }
      indexes.push_back(uint8(index));
    }
    SDL_SetColors(s, colours, 0, 256);
    // Rows are copied one at a time because the surface's pitch may be wider than w bytes.
    for (int y = 0; y < h; ++y)
      std::copy(indexes.begin() + y * w, indexes.begin() + (y + 1) * w, static_cast<uint8*>(s->pixels) + y * s->pitch);
  } else {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8* c = &pixels[(size_t(y) * w + x) * 3];
        const uint32 value = SDL_MapRGB(s->format, c[0], c[1], c[2]);
        uint8* out = static_cast<uint8*>(s->pixels) + y * s->pitch + x * 3;
        for (int b = 0; b < 3; ++b) {
          // Puts the mapped value in memory in the machine's own byte order, as SDL expects of
          // 24-bit pixels: lowest byte first on little-endian machines, highest first otherwise.
          const int shift = SDL_BYTEORDER == SDL_LIL_ENDIAN ? 8 * b : 8 * (2 - b);
          out[b] = uint8(value >> shift);
        }
      }
  }

  // Header, the largest palette and rows padded to four bytes.
  std::vector<uint8> buffer(54 + 1024 + size_t(h) * size_t((w * 3 + 3) & ~3) + 16);
  // SDL can't grow this memory, so the buffer is sized for the worst case beforehand: a 10-pixel
  // row takes 30 bytes, padded to 32.
  SDL_RWops* rw = SDL_RWFromMem(buffer.data(), int(buffer.size()));
  const int saved = rw ? SDL_SaveBMP_RW(s, rw, 0) : -1;
  // The position after saving is the file's length. It has to be read before the stream is freed,
  // which is why the save is told not to close it.
  const int length = rw ? SDL_RWtell(rw) : 0;
  if (rw)
    SDL_FreeRW(rw);
  SDL_FreeSurface(s);
  // The 16 spare bytes mean a proper file never reaches the end of the buffer, so a full buffer is
  // treated as a failure.
  if (saved != 0 || length <= 0 || size_t(length) >= buffer.size()) {
    error = std::string("SDL could not write the picture ") + picture.file + ": " + SDL_GetError();
    return {};
  }
  buffer.resize(size_t(length));
  return buffer;
}

namespace {

// Maps 0..255 to 0..1 with four decimals: 200 gives 0.7843. Neighbouring values differ by about
// 0.0039, so they stay distinct.
std::string fraction(uint8 value)
{
  char text[16];
  std::snprintf(text, sizeof text, "%.4f", value / 255.0);
  return text;
}

std::string colour_element(int index, theme_rgb c)
{
  return "<color index=\"" + std::to_string(index) + "\" red=\"" + fraction(c.red) + "\" green=\"" +
         fraction(c.green) + "\" blue=\"" + fraction(c.blue) + "\"/>";
}

std::string font_element(const theme_font& f)
{
  return "<font id=\"" + std::to_string(f.id) + "\" style=\"" + std::to_string(f.style) + "\" size=\"" +
         std::to_string(f.size) + "\"/>";
}

// An element of the theme and what it sets.
struct element_plan {
  const char* name;
  std::vector<std::pair<const char*, int>> spaces; // attribute, space index
  int font;                                        // -1: none
  int first_colour, colour_count;
  std::vector<element_plan> children;
};

// Ties each element to positions in the plan. For example, button takes spaces 17 to 20, which are
// 3, 8, 8 and 16, font 1, and colours 2 and 3.
const std::vector<element_plan>& theme_elements()
{
  static const std::vector<element_plan> elements = {
      {"frame", {{"top", 0}, {"left", 1}, {"right", 2}, {"bottom", 3}}, -1, 0, 0, {}},
      {"background", {}, -1, 0, 1, {}},
      {"title", {}, 0, 1, 1, {}},
      {"spacer", {{"height", 4}}, -1, 0, 0, {}},
      {"button", {{"top", 17}, {"left", 18}, {"right", 19}, {"height", 20}}, 1, 2, 2, {}},
      {"label", {}, 2, 4, 2, {}},
      {"item", {{"space", 5}}, 3, 6, 2, {}},
      {"message", {}, 4, 8, 1, {}},
      {"text_entry", {}, 5, 9, 3, {}},
      {"text_box", {}, 6, 0, 0, {}},
      {"list",
       {{"top", 6}, {"left", 7}, {"right", 8}, {"bottom", 9}},
       -1,
       0,
       0,
       {{"trough", {{"top", 10}, {"right", 11}, {"bottom", 12}, {"width", 13}}, -1, 0, 0, {}},
        {"thumb", {}, -1, 0, 0, {}}}},
      {"slider", {{"top", 14}, {"left", 15}, {"right", 16}}, -1, 0, 0, {}},
  };
  return elements;
}

// Appends one element and, by recursion, its children. The contents are gathered in body first,
// because whether there are any decides if the tag closes itself, as spacer's does.
void write_element(std::string& out, const element_plan& e, const sample_theme_plan& plan, const std::string& indent)
{
  out += indent + "<" + e.name;
  for (const auto& space : e.spaces)
    out += std::string(" ") + space.first + "=\"" + std::to_string(plan.spaces[space.second]) + "\"";
  std::string body;
  const std::string inner = indent + "  ";
  if (e.font >= 0)
    body += inner + font_element(plan.fonts[e.font]) + "\n";
  // Colour indexes start again from 0 in each element, whatever their position in the plan.
  for (int c = 0; c < e.colour_count; ++c)
    body += inner + colour_element(c, plan.colours[e.first_colour + c]) + "\n";
  // Pictures find their element by name, so the thumb pictures land in the thumb nested inside
  // list.
  for (const theme_picture& p : plan.pictures)
    if (e.name == std::string(p.element))
      body += inner + "<image index=\"" + std::to_string(p.index) + "\" file=\"" + p.file + "\"" +
              (p.scale ? " scale=\"true\"" : "") + "/>\n";
  for (const element_plan& child : e.children)
    write_element(body, child, plan, inner);
  out += body.empty() ? "/>\n" : ">\n" + body + indent + "</" + e.name + ">\n";
}

} // namespace

std::string default_theme_zml()
{
  // Fonts are named so that choosing this theme after another one puts the
  // dialog font back in every role; every other table keeps its defaults.
  static const char* const roles[] = {"title", "button", "label", "item", "message", "text_entry", "text_box"};
  std::string out = "<solenari>\n  <theme>\n";
  for (const char* role : roles)
    out += std::string("    <") + role + ">" + font_element(DEFAULT_THEME_FONT) + "</" + role + ">\n";
  out += "  </theme>\n</solenari>\n";
  return out;
}

std::string sample_theme_zml()
{
  std::string out = "<solenari>\n  <theme>\n";
  for (const element_plan& e : theme_elements())
    write_element(out, e, sample_theme(), "    ");
  out += "  </theme>\n</solenari>\n";
  return out;
}

// The family record and the strikes are built from the same list of sizes, so each size the family
// is given has its strike in the file.
std::vector<resource_plan> sample_theme_font_resources()
{
  const std::vector<int16> sizes = sample_theme_font_sizes();
  std::vector<resource_plan> resources = {{tag_code("FOND"), F, font_family_bytes(F, sizes)}};
  for (int16 size : sizes)
    resources.push_back({tag_code("NFNT"), font_strike_id(F, size), font_strike_bytes(size)});
  return resources;
}

bool write_theme_directories(const std::string& directory, std::string& error)
{
  const std::string themes = directory + "/" + THEMES_DIRECTORY_NAME;
  const std::string default_theme = themes + "/" + DEFAULT_THEME_DIRECTORY_NAME;
  const std::string sample = themes + "/" + SAMPLE_THEME_DIRECTORY_NAME;
  auto text_bytes = [](const std::string& text) { return std::vector<uint8>(text.begin(), text.end()); };
  // The checks run from left to right, so the parent directory comes before its children and both
  // before their files. A failure leaves what was already written in place.
  if (!ensure_directory(themes, error) || !ensure_directory(default_theme, error) || !ensure_directory(sample, error) ||
      !write_byte_file(default_theme + "/" + THEME_FILE_NAME, text_bytes(default_theme_zml()), error) ||
      !write_byte_file(sample + "/" + THEME_FILE_NAME, text_bytes(sample_theme_zml()), error) ||
      !write_resource_file(sample + "/" + THEME_RESOURCES_FILE_NAME, sample_theme_font_resources(), error))
    return false;
  for (const theme_picture& p : sample_theme().pictures) {
    const std::vector<uint8> bmp = theme_picture_bmp(p, error);
    // An empty picture already has its reason in error, so nothing needs adding here.
    if (bmp.empty() || !write_byte_file(sample + "/" + p.file, bmp, error))
      return false;
  }
  return true;
}

} // namespace scenario
