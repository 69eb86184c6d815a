// Stands in for the SDL lobby dialog: the interface a test installs, else none.
#include "metaserver_dialogs.h"
#include "standin_hooks.h"

std::unique_ptr<MetaserverClientUi> (*standin_lobby_interface)() = nullptr;

std::unique_ptr<MetaserverClientUi> MetaserverClientUi::create()
{
  return standin_lobby_interface ? standin_lobby_interface() : std::unique_ptr<MetaserverClientUi>();
}
