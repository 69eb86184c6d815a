// The gather dialog's widgets and modal loop.
#include "network_dialogs_sdl_gather.h"

#include "metaserver_dialogs.h"
#include "network_dialog_widgets.h"
#include "sdl_widgets.h"
#include "w_list.h"
#include "w_room_lists.h"
#include "w_select_button.h"
#include "w_text_entry.h"

namespace {

// Theme fonts, colours and spaces of the dialog's furniture.
const int TITLE_FONT = 0, TITLE_COLOR = 1;
const int SPACER_SPACE = 4;
const int CHAT_TEXT_FONT = 6;

const uint16 JOINER_LIST_WIDTH = 320;
const size_t JOINER_LIST_ROWS = 3;
const uint16 CHAT_BOX_WIDTH = 600;
const size_t CHAT_BOX_LINES = 6;
const int CHAT_ENTRY_CHARS = 240;

// The chat entry: what is typed shows in the text-box font.
class w_chat_entry : public w_text_entry {
public:
  w_chat_entry() : w_text_entry("Say:", CHAT_ENTRY_CHARS, "") { text_font = get_dialog_font(CHAT_TEXT_FONT, text_style); }
};

// The real network layer, and whichever lobby client the dialogs share at
// the time; the end of the dialog leaves a fresh, unconnected client.
class SharedLobbyGatherLayer : public NetworkGatherLayer {
public:
  bool lobby_is_connected() override { return metaserver_client && metaserver_client->is_connected(); }
  void send_lobby_chat(const std::string& line) override
  {
    if (metaserver_client)
      metaserver_client->send_chat_message(line);
  }
  void set_lobby_adapter(MetaserverClient::NotificationAdapter* adapter) override
  {
    if (metaserver_client)
      metaserver_client->set_notification_adapter(adapter);
  }
  void end_lobby() override { replace_metaserver_client(); }
};

SharedLobbyGatherLayer& shared_gather_layer()
{
  static SharedLobbyGatherLayer layer;
  return layer;
}

w_spacer* spacer() { return new w_spacer(get_dialog_space(SPACER_SPACE)); }

} // namespace

std::unique_ptr<GatherDialog> GatherDialog::create()
{
  return std::unique_ptr<GatherDialog>(new SdlGatherDialog(shared_gather_layer(), internet_chat_history));
}

SdlGatherDialog::SdlGatherDialog(GatherNetwork& network_layer, ChatHistory& internet_history)
    : GatherDialog(network_layer, internet_history)
{
  auto* joiners = new w_items_in_room<prospective_joiner_info>(nullptr, JOINER_LIST_WIDTH, JOINER_LIST_ROWS);
  auto* autogather = new w_toggle("Auto-Gather", false);
  auto* players = new w_players_in_game2(false);
  auto* play = new w_left_button("PLAY", action_proc(), nullptr);
  auto* cancel = new w_right_button("CANCEL", action_proc(), nullptr);
  auto* chat_choice = new w_select_popup("chat:");
  auto* chat_box = new w_text_box(CHAT_BOX_WIDTH, CHAT_BOX_LINES);
  auto* chat_entry = new w_chat_entry();
  chat_entry->set_alignment(WIDGET_ALIGN_LEFT);
  chat_entry->set_full_width();

  m_dialog.append_widget(new w_static_text("GATHER NETWORK GAME", TITLE_FONT, TITLE_COLOR));
  m_dialog.append_widget(spacer());
  m_dialog.append_widget(joiners);
  m_dialog.append_widget(autogather);
  m_dialog.append_widget(spacer());
  m_dialog.append_widget(players);
  m_dialog.append_widget(play);
  m_dialog.append_widget(cancel);
  m_dialog.append_widget(chat_choice);
  m_dialog.append_widget(chat_box);
  m_dialog.append_widget(chat_entry);

  m_cancelWidget = new ButtonWidget(cancel);
  m_startWidget = new ButtonWidget(play);
  m_autogatherWidget = new AutogatherWidget(new ToggleWidget(autogather));
  m_ungatheredWidget = new JoiningPlayerListWidget(joiners);
  m_pigWidget = new PlayersInGameWidget(players);
  m_chatEntryWidget = new EditTextWidget(chat_entry);
  m_chatChoiceWidget = new PopupSelectorWidget(chat_choice);
  m_chatWidget = new HistoricTextboxWidget(new TextboxWidget(chat_box));

  // The gatherer is in the topology from the start and sees himself.
  players->topology_mode = true;
  players->refresh_from_game();
}

SdlGatherDialog::~SdlGatherDialog()
{
  // The wrappers go before the widgets they read: Auto-Gather stores its
  // toggle into the preferences as it goes.
  delete_widgets();
}

bool SdlGatherDialog::Run()
{
  // What the pass changed without any input (a joiner shown, a chat line,
  // PLAY enabled) is drawn at once, not at the next event.
  m_dialog.set_processing_function([this](dialog* d) {
    idle();
    d->draw_dirty_widgets();
  });
  return m_dialog.run_modal(true) == 0;
}

void SdlGatherDialog::Stop(bool start) { m_dialog.close_with(start ? 0 : -1); }
