// The gather dialog on SDL: the "GATHER NETWORK GAME" dialog with its
// joiner list, Auto-Gather, the gathered players, PLAY, CANCEL and the chat,
// around the gather logic.
#ifndef CORVANE_NETWORK_DIALOGS_SDL_GATHER_H
#define CORVANE_NETWORK_DIALOGS_SDL_GATHER_H

#include "network_dialogs_gather.h"
#include "sdl_dialogs.h"

class SdlGatherDialog : public GatherDialog {
public:
  // Over the network layer and the lobby chat given; GatherDialog::create
  // gives the real ones.
  SdlGatherDialog(GatherNetwork& network_layer, ChatHistory& internet_history);
  ~SdlGatherDialog() override;

  // The dialog shown, with its widgets in the order they are appended.
  dialog& get_dialog() { return m_dialog; }

protected:
  // True when the dialog closed with 0 (PLAY).
  bool Run() override;
  // Closes with 0 when the game starts, with -1 otherwise.
  void Stop(bool start) override;

private:
  dialog m_dialog;
};

#endif
