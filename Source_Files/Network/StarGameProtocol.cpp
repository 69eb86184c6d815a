// The star protocol's object and its settings: the "star_protocol" element
// of the preferences with its "hub" and "spoke" children.
#include "StarGameProtocol.h"

#include <cstdio>

#include "Logging.h"
#include "XML_ElementParser.h"
#include "network_star.h"

const HubPreferences kDefaultHubPreferences = {600, 90, 15, 150, 2, 75, 1, 15};
const SpokePreferences kDefaultSpokePreferences = {2700, 150, 15, 90, 45, true};
HubPreferences sHubPreferences = kDefaultHubPreferences;
SpokePreferences sSpokePreferences = kDefaultSpokePreferences;

// ---- The settings ----

namespace {

// One integer setting of an element: its attribute name and where it lives
// in the settings.
template <typename Settings>
struct integer_setting {
  const char* name;
  int32 Settings::*field;
};

const integer_setting<HubPreferences> hub_settings[] = {
    {"pregame_ticks_before_net_death", &HubPreferences::mPregameTicksBeforeNetDeath},
    {"ingame_ticks_before_net_death", &HubPreferences::mInGameTicksBeforeNetDeath},
    {"pregame_window_size", &HubPreferences::mPregameWindowSize},
    {"ingame_window_size", &HubPreferences::mInGameWindowSize},
    {"pregame_nth_element", &HubPreferences::mPregameNthElement},
    {"ingame_nth_element", &HubPreferences::mInGameNthElement},
    {"send_period", &HubPreferences::mSendPeriod},
    {"recovery_send_period", &HubPreferences::mRecoverySendPeriod},
};
const size_t HUB_SETTING_COUNT = sizeof hub_settings / sizeof hub_settings[0];
enum { HUB_PREGAME_WINDOW = 2, HUB_INGAME_WINDOW = 3, HUB_PREGAME_NTH = 4, HUB_INGAME_NTH = 5 };

const integer_setting<SpokePreferences> spoke_settings[] = {
    {"pregame_ticks_before_net_death", &SpokePreferences::mPregameTicksBeforeNetDeath},
    {"ingame_ticks_before_net_death", &SpokePreferences::mInGameTicksBeforeNetDeath},
    {"recovery_send_period", &SpokePreferences::mRecoverySendPeriod},
    {"timing_window_size", &SpokePreferences::mTimingWindowSize},
    {"timing_nth_element", &SpokePreferences::mTimingNthElement},
};
const size_t SPOKE_INTEGER_COUNT = sizeof spoke_settings / sizeof spoke_settings[0];
enum { SPOKE_WINDOW = 3, SPOKE_NTH = 4, SPOKE_ADJUST_TIMING = 5, SPOKE_SETTING_COUNT = 6 };
const char* const ADJUST_TIMING_NAME = "adjust_timing";

// Each attribute at most once per element; a name given twice (in any case)
// or unknown is refused.
class XML_StarSettingsParser : public XML_ElementParser {
protected:
  explicit XML_StarSettingsParser(const char* name) : XML_ElementParser(name) {}

  // False, with the error set, when the attribute was given already.
  bool first_time(bool& given)
  {
    if (given) {
      set_error_string("attribute multiply specified");
      return false;
    }
    return true;
  }
};

class XML_HubConfigurationParser : public XML_StarSettingsParser {
public:
  XML_HubConfigurationParser() : XML_StarSettingsParser("hub") {}

  bool on_start() override
  {
    for (bool& given : mGiven)
      given = false;
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    for (size_t i = 0; i < HUB_SETTING_COUNT; ++i) {
      if (!xml_names_equal(tag, hub_settings[i].name))
        continue;
      if (!first_time(mGiven[i]) || !read_int32_value(value, mRead[i]))
        return false;
      mGiven[i] = true;
      return true;
    }
    set_unrecognized_tag_error();
    return false;
  }

  bool on_attributes_done() override
  {
    for (size_t i = 0; i < HUB_SETTING_COUNT; ++i) {
      if (!mGiven[i])
        continue;
      int32& in_force = sHubPreferences.*hub_settings[i].field;
      if (i == HUB_PREGAME_NTH || i == HUB_INGAME_NTH) {
        if (mRead[i] < 0) {
          set_bad_number_error();
          mGiven[i] = false;
          continue;
        }
      } else if (mRead[i] < 1) {
        logWarning("improper value %d for attribute %s of <hub>; must be at least 1.  using default of %d",
                   int(mRead[i]), hub_settings[i].name, int(in_force));
        set_bad_number_error();
        mGiven[i] = false;
        continue;
      }
      in_force = mRead[i];
    }
    keep_below_window(HUB_PREGAME_NTH, HUB_PREGAME_WINDOW);
    keep_below_window(HUB_INGAME_NTH, HUB_INGAME_WINDOW);
    return true;
  }

private:
  static void keep_below_window(size_t nth, size_t window)
  {
    int32& nth_value = sHubPreferences.*hub_settings[nth].field;
    const int32 window_value = sHubPreferences.*hub_settings[window].field;
    if (nth_value < window_value)
      return;
    logWarning("value for <hub> attribute %s (%d) must be less than value for %s (%d).  using %d",
               hub_settings[nth].name, int(nth_value), hub_settings[window].name, int(window_value),
               int(window_value - 1));
    nth_value = window_value - 1;
  }

  bool mGiven[HUB_SETTING_COUNT] = {};
  int32 mRead[HUB_SETTING_COUNT] = {};
};

class XML_SpokeConfigurationParser : public XML_StarSettingsParser {
public:
  XML_SpokeConfigurationParser() : XML_StarSettingsParser("spoke") {}

  bool on_start() override
  {
    for (bool& given : mGiven)
      given = false;
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    for (size_t i = 0; i < SPOKE_INTEGER_COUNT; ++i) {
      if (!xml_names_equal(tag, spoke_settings[i].name))
        continue;
      if (!first_time(mGiven[i]) || !read_int32_value(value, mRead[i]))
        return false;
      mGiven[i] = true;
      return true;
    }
    if (xml_names_equal(tag, ADJUST_TIMING_NAME)) {
      if (!first_time(mGiven[SPOKE_ADJUST_TIMING]) || !read_boolean_value(value, mAdjustTiming))
        return false;
      mGiven[SPOKE_ADJUST_TIMING] = true;
      return true;
    }
    set_unrecognized_tag_error();
    return false;
  }

  bool on_attributes_done() override
  {
    for (size_t i = 0; i < SPOKE_INTEGER_COUNT; ++i) {
      if (!mGiven[i])
        continue;
      int32& in_force = sSpokePreferences.*spoke_settings[i].field;
      if (i == SPOKE_NTH) {
        // Against the window in force, which this element may just have set.
        if (mRead[i] < 0 || mRead[i] >= sSpokePreferences.mTimingWindowSize) {
          logWarning("improper value %d for attribute %s of <spoke>; must be at least 0 but less than %s.  "
                     "using default of %d",
                     int(mRead[i]), spoke_settings[i].name, spoke_settings[SPOKE_WINDOW].name, int(in_force));
          set_bad_number_error();
          mGiven[i] = false;
          continue;
        }
      } else if (mRead[i] < 1) {
        logWarning("improper value %d for attribute %s of <spoke>; must be at least 1.  using default of %d",
                   int(mRead[i]), spoke_settings[i].name, int(in_force));
        set_bad_number_error();
        mGiven[i] = false;
        continue;
      }
      in_force = mRead[i];
    }
    if (mGiven[SPOKE_ADJUST_TIMING])
      sSpokePreferences.mAdjustTiming = mAdjustTiming;
    int32& nth = sSpokePreferences.mTimingNthElement;
    const int32 window = sSpokePreferences.mTimingWindowSize;
    if (nth >= window) {
      logWarning("value for <spoke> attribute %s (%d) must be less than value for %s (%d).  using %d",
                 spoke_settings[SPOKE_NTH].name, int(nth), spoke_settings[SPOKE_WINDOW].name, int(window),
                 int(window - 1));
      nth = window - 1;
    }
    return true;
  }

private:
  bool mGiven[SPOKE_SETTING_COUNT] = {};
  int32 mRead[SPOKE_INTEGER_COUNT] = {};
  bool mAdjustTiming = true;
};

XML_ElementParser star_parser("star_protocol");
XML_HubConfigurationParser hub_parser;
XML_SpokeConfigurationParser spoke_parser;
bool star_children_attached = false;

} // namespace

XML_ElementParser* star_configuration_parser()
{
  if (!star_children_attached) {
    star_parser.attach_child(&hub_parser);
    star_parser.attach_child(&spoke_parser);
    star_children_attached = true;
  }
  return &star_parser;
}

void star_default_preferences()
{
  sHubPreferences = kDefaultHubPreferences;
  sSpokePreferences = kDefaultSpokePreferences;
}

void star_write_preferences(FILE* file)
{
  fprintf(file, "  <star_protocol>\n");
  fprintf(file, "    <hub\n");
  for (const integer_setting<HubPreferences>& setting : hub_settings) {
    const int32 value = sHubPreferences.*setting.field;
    if (value != kDefaultHubPreferences.*setting.field)
      fprintf(file, "      %s=\"%d\"\n", setting.name, int(value));
  }
  fprintf(file, "    />\n");
  fprintf(file, "    <!-- current hub defaults:\n");
  fprintf(file, "      DO NOT EDIT THE FOLLOWING - they're FYI only.  Make settings in 'hub' tag above.\n");
  for (const integer_setting<HubPreferences>& setting : hub_settings)
    fprintf(file, "      %s=\"%d\"\n", setting.name, int(kDefaultHubPreferences.*setting.field));
  fprintf(file, "    -->\n");
  fprintf(file, "    <spoke\n");
  for (const integer_setting<SpokePreferences>& setting : spoke_settings)
    fprintf(file, "      %s=\"%d\"\n", setting.name, int(sSpokePreferences.*setting.field));
  fprintf(file, "      %s=\"%s\"\n", ADJUST_TIMING_NAME, sSpokePreferences.mAdjustTiming ? "true" : "false");
  fprintf(file, "    />\n");
  fprintf(file, "  </star_protocol>\n");
}
