// A press of the handheld's buttons delivered to a widget as a running
// dialog delivers it: the widget the test holds is reached through a dialog
// of its own, whose pump turns the press into an event and hands it over.
#ifndef CORVANE_TESTS_DIALOGS_WIDGET_PRESSES_H
#define CORVANE_TESTS_DIALOGS_WIDGET_PRESSES_H

#include <SDL.h>

#include <vector>

#include "dialog_driver.h"
#include "input_source.h"
#include "sdl_dialogs.h"
#include "widget.h"

namespace pressfx {

// Passes the events its dialog hands it on to the target; its dialog acts
// on the buttons too, but has no other widget to move the focus to.
class forwarding_widget : public widget {
public:
  explicit forwarding_widget(widget& target) : target(target)
  {
    rect.w = 10;
    rect.h = 10;
  }
  void draw(SDL_Surface*) const override {}
  void event(SDL_Event& e) override
  {
    target.event(e);
    types_after.push_back(e.type);
  }

  widget& target;
  // The type of every event after the target had it (SDL_NOEVENT: consumed).
  std::vector<uint8> types_after;
};

// One press of buttons: held for one pass, let go on the next. Returns what
// reached the target, by type after it handled each event.
inline std::vector<uint8> press_buttons(ScriptedInputSource& input, widget& target, uint32 buttons)
{
  dialog d;
  forwarding_widget* forward = new forwarding_widget(target);
  d.append_widget(forward);
  dialogfx::dialog_driver driver;
  driver.then([&input, buttons](dialog&) { input.hold_buttons(buttons); })
      .then([&input](dialog& running) {
        input.hold_buttons(0);
        running.close_with(0);
      });
  driver.run(d, false);
  input.hold_buttons(0);
  return forward->types_after;
}

} // namespace pressfx

#endif
