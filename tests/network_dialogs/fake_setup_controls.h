// The setup dialog's controls without a window: every item keeps what the
// logic wrote, and the test reads and changes it as a player would.
#ifndef CORVANE_TESTS_FAKE_SETUP_CONTROLS_H
#define CORVANE_TESTS_FAKE_SETUP_CONTROLS_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "network_dialogs.h"

class FakeSetupControls : public SetupDialogControls {
public:
  struct item {
    int value = 0;
    std::vector<std::string> labels;
    bool on = false;
    bool active = true;
    long number = 0;
    std::string text;
    std::string label;
  };

  // The items the dialog does not carry: the logic's writes are dropped and
  // its reads see nothing.
  std::set<int16> missing;

  int get_selector_value(int16 id) override { return carries(id) ? items[id].value : 0; }
  void set_selector_value(int16 id, int value) override
  {
    if (carries(id))
      items[id].value = value;
  }
  void set_selector_labels(int16 id, const std::vector<std::string>& labels) override
  {
    if (carries(id))
      items[id].labels = labels;
  }
  bool get_boolean_value(int16 id) override { return carries(id) && items[id].on; }
  void set_boolean_value(int16 id, bool value) override
  {
    if (carries(id))
      items[id].on = value;
  }
  void set_control_activity(int16 id, bool active) override
  {
    if (carries(id))
      items[id].active = active;
  }
  long get_number(int16 id) override { return carries(id) ? items[id].number : 0; }
  void set_number(int16 id, long number) override
  {
    if (carries(id))
      items[id].number = number;
  }
  std::string get_text(int16 id) override { return carries(id) ? items[id].text : std::string(); }
  void set_text(int16 id, const std::string& text) override
  {
    if (carries(id))
      items[id].text = text;
  }
  void set_control_label(int16 id, const std::string& label) override
  {
    if (carries(id))
      items[id].label = label;
  }

  item& operator[](int16 id) { return items[id]; }
  bool carries(int16 id) const { return missing.count(id) == 0; }

  std::map<int16, item> items;
};

#endif
