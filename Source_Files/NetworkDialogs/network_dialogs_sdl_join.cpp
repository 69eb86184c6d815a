// The "JOIN NETWORK GAME" dialog on the screen: the player's name and
// colours, the gatherer to join (typed as an address or chosen among those
// found on the local network) with the target shown before JOIN, the
// message line, and once connected the players and the chat.
#include <string>
#include <vector>

#include "csalerts.h"
#include "network_dialog_widgets.h"
#include "network_dialogs_join.h"
#include "screen_drawing.h"
#include "sdl_dialogs.h"
#include "sdl_fonts.h"
#include "sdl_widgets.h"
#include "w_list.h"

namespace {

// Theme fonts, colours and spaces of the dialog's texts.
const int TITLE_FONT = 0, TITLE_COLOR = 1;
const int MESSAGE_FONT = 4, MESSAGE_COLOR = 8;
const int CHAT_TEXT_FONT = 6;
const int SPACER_SPACE = 4;

// Page 0 while the player prepares the join, page 1 once connected.
const int PREPARING_PAGE = 0;
const int CONNECTED_PAGE = 1;

const int16 CONNECTED_SOUND = 16;

const int NAME_MAX_CHARS = 32;
const int ADDRESS_MAX_CHARS = 64;
const int CHAT_MAX_CHARS = 240;
const uint16 CHAT_BOX_WIDTH = 600;
const size_t CHAT_BOX_LINES = 7;
// The acceptance texts run to two lines of the dialog's width.
const int MESSAGE_LINES = 2;

// A text in the message font and colour across the whole width of the
// dialog, broken at blanks onto the lines it keeps room for; what does not
// fit them is not drawn.
class message_line : public w_static_text {
public:
  explicit message_line(int lines) : w_static_text("", MESSAGE_FONT, MESSAGE_COLOR), lines(lines)
  {
    rect.h = uint16(lines * line_height());
    set_alignment(WIDGET_ALIGN_LEFT);
    set_full_width();
  }

  void draw(SDL_Surface* s) const override
  {
    if (!font)
      return;
    const sdl_font_info* f = font;
    const uint16 st = style;
    const std::vector<std::string> broken =
        break_alert_message(get_text(), rect.w, [f, st](uint8 c) { return glyph_advance(c, f, st); });
    for (size_t i = 0; i < broken.size() && i < size_t(lines); ++i)
      draw_text_string(s, broken[i].c_str(), broken[i].size(), rect.x,
                       int16(rect.y + int(i) * line_height() + font->ascent), get_dialog_color(MESSAGE_COLOR), font,
                       style);
  }

private:
  int line_height() const { return font ? font->ascent + font->descent + font->leading : 0; }
  int lines;
};

// The chat entry: its typed text in the theme's text-box font, the whole
// width of the dialog.
class chat_entry : public w_text_entry {
public:
  chat_entry() : w_text_entry("Say:", CHAT_MAX_CHARS, "")
  {
    text_font = get_dialog_font(CHAT_TEXT_FONT, text_style);
    set_alignment(WIDGET_ALIGN_LEFT);
    set_full_width();
  }
};

class SdlJoinDialog : public JoinDialog {
public:
  explicit SdlJoinDialog(JoinNetwork* network);
  ~SdlJoinDialog() override;

protected:
  void Run() override;
  void Stop() override;
  void connectedToGatherer() override;

private:
  void append(widget* w, int page) { the_dialog.append_widget_on_tab(w, page); }
  void append_spacer(int page) { append(new w_spacer(get_dialog_space(SPACER_SPACE)), page); }

  dialog the_dialog;
  chat_entry* say = nullptr;
};

const int ALL_PAGES = -1;

SdlJoinDialog::SdlJoinDialog(JoinNetwork* network) : JoinDialog(network)
{
  the_dialog.set_current_tab(PREPARING_PAGE);

  append(new w_static_text("JOIN NETWORK GAME", TITLE_FONT, TITLE_COLOR), ALL_PAGES);
  append_spacer(ALL_PAGES);
  w_text_entry* name = new w_text_entry("Name", NAME_MAX_CHARS, "");
  append(name, ALL_PAGES);
  w_player_color* colour = new w_player_color("Color", 0);
  append(colour, ALL_PAGES);
  w_player_color* team = new w_player_color("Team Color", 0);
  append(team, ALL_PAGES);
  append_spacer(ALL_PAGES);

  w_toggle* by_address = new w_toggle("Join by address", false);
  append(by_address, PREPARING_PAGE);
  w_text_entry* address = new w_text_entry("Join address", ADDRESS_MAX_CHARS, "");
  append(address, PREPARING_PAGE);
  // The gatherers found on the local network, and the one JOIN goes to.
  w_select_popup* gatherers = new w_select_popup("Gatherer");
  append(gatherers, PREPARING_PAGE);
  w_static_text* target = new message_line(1);
  append(target, PREPARING_PAGE);
  append_spacer(PREPARING_PAGE);

  // The invitation is read before the connection, the waiting and the
  // acceptance after it: the message line shows on both pages.
  w_static_text* message = new message_line(MESSAGE_LINES);
  append(message, ALL_PAGES);
  append_spacer(PREPARING_PAGE);
  w_button* find_internet_game = new w_button("FIND INTERNET GAME", nullptr, nullptr);
  append(find_internet_game, PREPARING_PAGE);
  append_spacer(PREPARING_PAGE);

  w_players_in_game2* players = new w_players_in_game2(false);
  append(players, CONNECTED_PAGE);
  w_select_popup* chat_target = new w_select_popup("chat:");
  append(chat_target, CONNECTED_PAGE);
  w_text_box* chat_box = new w_text_box(CHAT_BOX_WIDTH, CHAT_BOX_LINES);
  append(chat_box, CONNECTED_PAGE);
  say = new chat_entry;
  append(say, CONNECTED_PAGE);

  w_left_button* join = new w_left_button("JOIN", nullptr, nullptr);
  append(join, ALL_PAGES);
  w_right_button* cancel = new w_right_button("CANCEL", nullptr, nullptr);
  append(cancel, ALL_PAGES);

  cancel_widget = new ButtonWidget(cancel);
  join_widget = new ButtonWidget(join);
  find_internet_game_widget = new ButtonWidget(find_internet_game);
  address_widget = new JoinAddressWidget(new EditTextWidget(address));
  by_address_widget = new JoinByAddressWidget(new ToggleWidget(by_address));
  name_widget = new NameWidget(new EditTextWidget(name));
  colour_widget = new ColourWidget(new ColourSelectorWidget(colour));
  team_widget = new TeamWidget(new ColourSelectorWidget(team));
  message_widget = new StaticTextWidget(message);
  gatherers_widget = new PopupSelectorWidget(gatherers);
  target_widget = new StaticTextWidget(target);
  players_widget = new PlayersInGameWidget(players);
  chat_entry_widget = new EditTextWidget(say);
  chat_target_widget = new PopupSelectorWidget(chat_target);
  chat_view_widget = new HistoricTextboxWidget(new TextboxWidget(chat_box));

  // The target line follows what the player types and switches.
  address_widget->wrapped->set_callback([this](const std::string&) { update_join_target(); });
  by_address_widget->wrapped->set_callback([this](bool) { update_join_target(); });
}

template <typename T> void delete_wrapper(T*& wrapper)
{
  delete wrapper;
  wrapper = nullptr;
}

SdlJoinDialog::~SdlJoinDialog()
{
  // The preference-bound wrappers store their widgets' values as they go,
  // so every wrapper goes before the dialog and its widgets.
  delete_wrapper(cancel_widget);
  delete_wrapper(join_widget);
  delete_wrapper(find_internet_game_widget);
  delete_wrapper(address_widget);
  delete_wrapper(by_address_widget);
  delete_wrapper(name_widget);
  delete_wrapper(colour_widget);
  delete_wrapper(team_widget);
  delete_wrapper(message_widget);
  delete_wrapper(gatherers_widget);
  delete_wrapper(target_widget);
  delete_wrapper(players_widget);
  delete_wrapper(chat_target_widget);
  delete_wrapper(chat_entry_widget);
  delete_wrapper(chat_view_widget);
}

void SdlJoinDialog::Run()
{
  the_dialog.set_processing_function([this](dialog*) { gathererSearch(); });
  the_dialog.run_modal(true);
}

void SdlJoinDialog::Stop() { the_dialog.close_with(join_result() >= kJoinGameStarted ? 0 : -1); }

void SdlJoinDialog::connectedToGatherer()
{
  play_ui_sound(CONNECTED_SOUND);
  the_dialog.set_current_tab(CONNECTED_PAGE);
  JoinDialog::connectedToGatherer();

  // The join controls are gone: the chat entry takes the focus when it
  // can, else whatever the page still offers.
  const std::vector<widget*>& widgets = the_dialog.get_widgets();
  for (size_t i = 0; i < widgets.size(); ++i)
    if (widgets[i] == say && say->accepts_focus())
      the_dialog.activate_widget(i, false);
  widget* active = the_dialog.get_active_widget();
  bool active_shown = false;
  for (size_t i = 0; i < widgets.size(); ++i)
    if (widgets[i] == active)
      active_shown = the_dialog.widget_is_visible(i) && active->accepts_focus();
  if (!active_shown) {
    the_dialog.deactivate_active_widget(false);
    the_dialog.activate_first_widget();
  }
  if (top_dialog == &the_dialog)
    the_dialog.redraw_all();
}

} // namespace

std::unique_ptr<JoinDialog> JoinDialog::create(JoinNetwork* network)
{
  return std::unique_ptr<JoinDialog>(new SdlJoinDialog(network));
}
