// The simple widgets: spacer, static text, picture and buttons.
#include "sdl_widgets.h"

#include <cstring>

#include "picture_resources.h"
#include "resource_manager.h"
#include "screen_drawing.h"
#include "sdl_dialogs.h"
#include "sdl_fonts.h"

namespace {

// Theme indexes of the buttons.
const int BUTTON_FONT = 1;
const int BUTTON_COLOR = 2;
const int BUTTON_ACTIVE_COLOR = 3;
const int BUTTON_LEFT_IMAGE = 25;
const int BUTTON_CENTER_IMAGE = 26;
const int BUTTON_RIGHT_IMAGE = 27;
const size_t BUTTON_TOP_SPACE = 17;
const size_t BUTTON_LEFT_SPACE = 18;
const size_t BUTTON_RIGHT_SPACE = 19;
const size_t BUTTON_HEIGHT_SPACE = 20;

const uint32 PICT_TYPE = 0x50494354; // 'PICT'

int font_height(const sdl_font_info* font) { return font ? font->ascent + font->descent + font->leading : 0; }

// SDL uses only the position of the target rectangle here and ignores its width and height. A null
// image, such as a picture that was not found, draws nothing.
void blit_at(SDL_Surface* image, SDL_Surface* s, int x, int y)
{
  if (!image)
    return;
  SDL_Rect to = {int16(x), int16(y), 0, 0};
  SDL_BlitSurface(image, nullptr, s, &to);
}

int image_width(const SDL_Surface* image) { return image ? image->w : 0; }

} // namespace

w_spacer::w_spacer(uint16 height) : widget() { rect.h = height; }

w_static_text::w_static_text(const char* text, int theme_font, int theme_color)
    : widget(theme_font), text(text ? text : ""), color(theme_color)
{
  // Measured from the member, since the parameter of the same name may be null.
  rect.w = uint16(text_pixel_width(this->text.c_str(), font, style));
  rect.h = uint16(font_height(font));
}

void w_static_text::draw(SDL_Surface* s) const
{
  // rect.y is the top of the line while the text is placed by its baseline, hence the added
  // ascent.
  draw_text_string(s, text.c_str(), text.size(), rect.x, int16(rect.y + font->ascent), get_dialog_color(color), font,
                   style);
}

void w_static_text::set_text(const char* new_text)
{
  text = new_text ? new_text : "";
  dirty = true;
}

w_pict::w_pict(int resource_id) : widget(), picture(nullptr)
{
  ResourceBlock block;
  if (find_resource_in_open_files(PICT_TYPE, int16(resource_id), block)) {
    picture = picture_resource_to_surface(block);
    block.unload();
  }
  // Without a picture the rectangle keeps its initial size and draw does nothing.
  if (picture) {
    rect.w = uint16(picture->w);
    rect.h = uint16(picture->h);
    // White becomes transparent. The key is mapped through the picture's own format because SDL
    // compares raw pixel values.
    SDL_SetColorKey(picture, SDL_SRCCOLORKEY, SDL_MapRGB(picture->format, 255, 255, 255));
  }
}

w_pict::~w_pict()
{
  if (picture)
    SDL_FreeSurface(picture);
}

void w_pict::draw(SDL_Surface* s) const { blit_at(picture, s, rect.x, rect.y); }

w_button::w_button(const char* text, action_proc action, void* argument)
    : widget(BUTTON_FONT), text(text ? text : ""), action(std::move(action)), argument(argument)
{
  // With text 60 wide and side spaces of 10 the button is 80 wide; ends of 16 each then leave a
  // centre of 48.
  rect.w = uint16(text_pixel_width(this->text, font, style) + get_dialog_space(BUTTON_LEFT_SPACE) +
                  get_dialog_space(BUTTON_RIGHT_SPACE));
  // A size of 0 by 0 borrows the theme's surfaces, so the destructor frees the centre only.
  left_image = get_dialog_image(BUTTON_LEFT_IMAGE, 0, 0);
  right_image = get_dialog_image(BUTTON_RIGHT_IMAGE, 0, 0);
  // Ends as wide as the button or wider leave a centre one pixel wide: a
  // length of 0 would hand back the theme's own surface.
  int centre = int(rect.w) - left_image->w - right_image->w;
  if (centre < 1)
    centre = 1;
  centre_image = get_dialog_image(BUTTON_CENTER_IMAGE, centre, 0);
  rect.h = get_dialog_space(BUTTON_HEIGHT_SPACE);
}

w_button::~w_button()
{
  if (centre_image)
    SDL_FreeSurface(centre_image);
}

void w_button::draw(SDL_Surface* s) const
{
  const int lw = image_width(left_image), cw = image_width(centre_image);
  blit_at(left_image, s, rect.x, rect.y);
  blit_at(centre_image, s, rect.x + lw, rect.y);
  blit_at(right_image, s, rect.x + lw + cw, rect.y);
  // A disabled button keeps the plain colour even when it has the focus.
  const int color = (enabled && active) ? BUTTON_ACTIVE_COLOR : BUTTON_COLOR;
  draw_text_string(s, text, strlen(text), int16(rect.x + get_dialog_space(BUTTON_LEFT_SPACE)),
                   int16(rect.y + get_dialog_space(BUTTON_TOP_SPACE) + font->ascent), get_dialog_color(color), font,
                   style);
}

void w_button::press(int, int)
{
  if (enabled && action)
    action(argument);
}

void w_button::set_callback(action_proc new_action, void* new_argument)
{
  action = std::move(new_action);
  argument = new_argument;
}

int16 w_left_button::layout()
{
  // x counts from the centre line. A width of 80 gives -90, so the button spans -90 to -10 around
  // -50; returning 0 leaves the next widget on the same row.
  rect.x = int16(-((rect.w + 100) / 2));
  return 0;
}

int16 w_right_button::layout()
{
  // A width of 80 gives 10, spanning 10 to 90 around 50. Returning the height ends the row the
  // left button began.
  rect.x = int16((100 - int(rect.w)) / 2);
  return int16(rect.h);
}
