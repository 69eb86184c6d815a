// The lobby dialog: builds, runs, stops and tears down the dialog whose
// behaviour is the lobby interface's logic.
#include "metaserver_dialogs_sdl.h"

#include <cstring>

#include "sdl_widgets.h"
#include "w_room_lists.h"
#include "w_text_entry.h"

namespace {

// Builds the lobby's widgets, wraps them for the base class and runs them in a modal dialog. The
// base constructor takes the wrappers, so the widgets must exist before it runs; the public
// constructor therefore delegates to a private one with the finished set. During run() the
// dialog's processing function pumps the lobby clients, which is how room changes and chat arrive
// while the dialog is open. create() gives this dialog unless a maker has been set.
const char LOBBY_TITLE[] = "LOCATE NETWORK GAMES";
const char CHAT_ENTRY_LABEL[] = "Say:";
const char CANCEL_LABEL[] = "CANCEL";

const int TITLE_FONT = 0;
const int TITLE_COLOR = 1;
const int CHAT_FONT = 6;
const int GAP_SPACE = 4;

const uint16 PLAYERS_WIDTH = 260;
const uint16 GAMES_WIDTH = 320;
const size_t LIST_ROWS = 8;
const uint16 CHAT_WIDTH = 600;
const size_t CHAT_ROWS = 12;
const int CHAT_ENTRY_LENGTH = 240;

lobby_interface_maker interface_maker;

// The chat entry types in the chat display's font.
class chat_entry_field : public w_text_entry {
public:
  chat_entry_field() : w_text_entry(CHAT_ENTRY_LABEL, CHAT_ENTRY_LENGTH, "")
  {
    text_font = get_dialog_font(CHAT_FONT, text_style);
  }
};

} // namespace

void set_lobby_interface_maker(const lobby_interface_maker& maker) { interface_maker = maker; }

std::unique_ptr<MetaserverClientUi> MetaserverClientUi::create()
{
  // An empty maker tests false, so setting one brings the real dialog back.
  if (interface_maker)
    return interface_maker();
  return std::unique_ptr<MetaserverClientUi>(new SdlMetaserverClientUi());
}

SdlMetaserverClientUi::lobby_widgets SdlMetaserverClientUi::build_widgets()
{
  lobby_widgets w;
  w.title = new w_static_text(LOBBY_TITLE, TITLE_FONT, TITLE_COLOR);
  w.top_space = new w_spacer(get_dialog_space(GAP_SPACE));

  // Choosing a player does nothing.
  w.players = new w_players_in_room(nullptr, PLAYERS_WIDTH, LIST_ROWS);
  w.players->set_alignment(WIDGET_ALIGN_LEFT);

  // Beside the players, on their line.
  w.games = new w_items_in_room<GameListMessage::GameListEntry>(nullptr, GAMES_WIDTH, LIST_ROWS);
  w.games->set_alignment(WIDGET_ALIGN_RIGHT);
  w.games->set_label_widget(w.players);

  w.middle_space = new w_spacer(get_dialog_space(GAP_SPACE));
  w.chat_display = new w_text_box(CHAT_WIDTH, CHAT_ROWS);

  w.chat_entry = new chat_entry_field();
  w.chat_entry->set_alignment(WIDGET_ALIGN_LEFT);
  w.chat_entry->set_full_width();

  w.bottom_space = new w_spacer(get_dialog_space(GAP_SPACE));
  // The button starts without an action; GetJoinAddressByRunning supplies it through the
  // ButtonWidget.
  w.cancel = new w_button(CANCEL_LABEL, nullptr, nullptr);
  return w;
}

SdlMetaserverClientUi::SdlMetaserverClientUi() : SdlMetaserverClientUi(build_widgets()) {}

SdlMetaserverClientUi::SdlMetaserverClientUi(const lobby_widgets& w)
    : MetaserverClientUi(new PlayersInRoomWidget(w.players), new GameListWidget(w.games),
                         new EditTextWidget(w.chat_entry), new HistoricTextboxWidget(new TextboxWidget(w.chat_display)),
                         new ButtonWidget(w.cancel)),
      m_games(w.games)
{
  // The order here is the stacking order, and the casts give the braced list its single element
  // type.
  for (widget* each : {w.title, w.top_space, static_cast<widget*>(w.players), static_cast<widget*>(w.games),
                       w.middle_space, static_cast<widget*>(w.chat_display), static_cast<widget*>(w.chat_entry),
                       w.bottom_space, static_cast<widget*>(w.cancel)})
    m_dialog.append_widget(each);

  // The row callback holds a plain pointer to the wrapper, so it must be cleared before
  // m_games_list is reset, as the destructor does.
  GameListWidget* games = m_games_list.get();
  m_games->set_item_chosen_callback([games](const GameListMessage::GameListEntry& entry) { games->item_chosen(entry); });
}

SdlMetaserverClientUi::~SdlMetaserverClientUi()
{
  // The list's row callback names its wrapper, which goes first.
  m_games->set_item_chosen_callback(nullptr);
  // Members of this class, m_dialog included, are destroyed before those of the base. Without
  // these resets the base's wrappers would outlive the widgets they point to.
  m_players_list.reset();
  m_games_list.reset();
  m_chat_entry.reset();
  m_chat_display.reset();
  m_cancel_button.reset();
}

void SdlMetaserverClientUi::run()
{
  m_dialog.set_processing_function([this](dialog*) { pump(); });
  const int result = m_dialog.run_modal(true);
  // Once closed, the dialog pumps no lobby client any more.
  m_dialog.set_processing_function(nullptr);
  // A result of -1 is the dialog's own cancel. CANCEL and a chosen game both end through stop(),
  // so the address stays as they left it.
  if (result == -1)
    std::memset(&m_join_address, 0, sizeof(m_join_address));
}

void SdlMetaserverClientUi::stop() { close_dialog_accept(&m_dialog); }

void SdlMetaserverClientUi::pump() { MetaserverClient::pump_all(); }
