// The star protocol's object, the program's hub and spoke on the real
// socket, input and timer tasks, the writing side of the world's action
// queues, and the settings: the "star_protocol" element of the preferences
// with its "hub" and "spoke" children.
#include "StarGameProtocol.h"

#include <cstdio>

#include "ActionQueues.h"
#include "Logging.h"
#include "XML_ElementParser.h"
#include "csalerts.h"
#include "csmisc.h"
#include "input_task.h"
#include "mytm.h"
#include "player.h"

// Given as constants, so that they are set before any object is built.
const HubPreferences kDefaultHubPreferences = {600, 90, 15, 150, 2, 75, 1, 15};
const SpokePreferences kDefaultSpokePreferences = {2700, 150, 15, 90, 45, true};
HubPreferences sHubPreferences = {600, 90, 15, 150, 2, 75, 1, 15};
SpokePreferences sSpokePreferences = {2700, 150, 15, 90, 45, true};

// ---- The writing side of a player's action queue ----

LegacyActionQueueToTickBasedQueueAdapter::LegacyActionQueueToTickBasedQueueAdapter(int32 inPlayerIndex)
    : mPlayerIndex(inPlayerIndex), mWriteTick(0)
{
  real_action_queues()->reset_player(mPlayerIndex);
}

void LegacyActionQueueToTickBasedQueueAdapter::reset(int32 inTick)
{
  mWriteTick = inTick;
  real_action_queues()->reset_player(mPlayerIndex);
}

int32 LegacyActionQueueToTickBasedQueueAdapter::availableCapacity() const
{
  ActionQueues* queues = real_action_queues();
  const int32 size = int32(queues->queue_size());
  const int32 held = int32(queues->count_available(mPlayerIndex));
  // A queue that reads as holding its whole size is a player nobody
  // controls (a script disabled it): its words are dropped, so it never
  // makes the star wait, which would hold up every other player too.
  if (held >= size)
    return size - 1;
  return size - held - 1;
}

void LegacyActionQueueToTickBasedQueueAdapter::enqueue(const uint32& inFlags)
{
  record_and_queue_flags(int16(mPlayerIndex), &inFlags, 1);
  ++mWriteTick;
}

// ---- The protocol object ----

StarGameProtocol::StarGameProtocol(StarHost& host) : mHub(host), mSpoke(host) {}

StarGameProtocol::~StarGameProtocol() {}

bool StarGameProtocol::open(std::atomic<int16>* net_state)
{
  sNetStatePointer = net_state;
  return true;
}

bool StarGameProtocol::start_game(TopologyRecord* topology, int32 starting_tick, int16 local_player_index,
                                  int16 hub_player_index)
{
  vassert_msg(topology != nullptr, "Assertion failed: inTopology != NULL");
  // The topology came from the gatherer: a count or an index it does not
  // hold, or a local player it has no flags of, starts no game.
  const int16 count = topology->player_count;
  if (count < 1 || count > MAXIMUM_NUMBER_OF_NETWORK_PLAYERS || local_player_index < 0 ||
      local_player_index >= count || hub_player_index < 0 || hub_player_index >= count ||
      topology->players[local_player_index].identifier == NONE || topology->players[local_player_index].net_dead) {
    logError("the star cannot start: player %d of %d, hub %d", int(local_player_index), int(count),
             int(hub_player_index));
    return false;
  }
  sTopology = topology;

  const IPaddress* addresses[MAXIMUM_NUMBER_OF_NETWORK_PLAYERS] = {};
  WritableTickBasedActionQueue* queues[MAXIMUM_NUMBER_OF_NETWORK_PLAYERS] = {};
  bool connected[MAXIMUM_NUMBER_OF_NETWORK_PLAYERS] = {};
  for (auto& queue : sPlayerQueues)
    queue.reset();
  for (int16 i = 0; i < count; ++i) {
    const TopologyPlayerRecord& player = topology->players[i];
    if (player.identifier == NONE)
      continue;
    sPlayerQueues[i].reset(new LegacyActionQueueToTickBasedQueueAdapter(i));
    queues[i] = sPlayerQueues[i].get();
    connected[i] = player.net_dead == 0;
    if (connected[i])
      addresses[i] = &player.udp_address;
  }
  sPlayerQueueCount = count;

  const bool hub_is_here = local_player_index == hub_player_index;
  sHubIsLocal.store(hub_is_here);
  if (hub_is_here)
    mHub.hub_start(starting_tick, size_t(count), addresses, size_t(local_player_index), &mSpoke);
  mSpoke.spoke_start(topology->players[hub_player_index].udp_address, starting_tick, size_t(count), queues,
                     connected, size_t(local_player_index), hub_is_here ? &mHub : nullptr);
  if (sNetStatePointer)
    sNetStatePointer->store(netActive);
  return true;
}

bool StarGameProtocol::stop_game(bool graceful, int32 smallest_post_game_tick)
{
  const int16 state = sNetStatePointer ? sNetStatePointer->load() : int16(netDown);
  if (state == netStarting || state == netActive) {
    mSpoke.spoke_stop(graceful);
    if (sHubIsLocal.load())
      mHub.hub_stop(graceful, smallest_post_game_tick);
    for (int16 i = 0; i < sPlayerQueueCount; ++i)
      sPlayerQueues[i].reset();
    sPlayerQueueCount = 0;
  }
  if (sNetStatePointer)
    sNetStatePointer->store(netDown);
  return true;
}

int32 StarGameProtocol::net_time() { return mSpoke.spoke_net_time(); }

void StarGameProtocol::handle_packet(DDPPacketBuffer* packet)
{
  if (!packet)
    return;
  // The all-zero source is the local spoke's, whose packets never come
  // through the socket: one that claims it is someone else's.
  if (packet->source_address.host == 0 && packet->source_address.port == 0)
    return;
  if (sHubIsLocal.load())
    mHub.hub_received_packet(*packet);
  else
    mSpoke.spoke_received_packet(*packet);
}

void StarGameProtocol::distribute_lossy(int16 type, const uint8* bytes, int16 length, bool deliver_locally)
{
  const NetDistributionInfo* info = find_distribution_type(type);
  if (!info || !info->lossy || length < 0)
    return;
  mSpoke.spoke_distribute_lossy(type, bytes, uint16(length), deliver_locally);
}

void StarGameProtocol::mark_player_net_dead_in_topology(size_t player_index)
{
  vassert_msg(sTopology != nullptr && player_index < static_cast<size_t>(sTopology->player_count),
              "Assertion failed: inPlayerIndex < static_cast<size_t>(sTopology->player_count)");
  sTopology->players[player_index].net_dead = 1;
}

WritableTickBasedActionQueue* StarGameProtocol::player_queue(size_t player_index) const
{
  return player_index < size_t(sPlayerQueueCount) ? sPlayerQueues[player_index].get() : nullptr;
}

void deliver_lossy_data_to_handler(const uint8* data, int16 length, int16 type, uint8 sender)
{
  const NetDistributionInfo* info = find_distribution_type(type);
  if (info && info->distribution_proc)
    info->distribution_proc(data, length, int16(sender));
}

// ---- The program's star: the real socket, input, timer tasks and lock ----

namespace {

bool run_hub_tick();
bool run_spoke_tick();

class SystemStarHost : public StarHost {
public:
  void transmit(const DDPFrame& frame, const IPaddress& address) override
  {
    NetDDPTransmitFrame(const_cast<DDPFrame*>(&frame), &address, kPROTOCOL_TYPE);
  }
  uint32 read_local_flags() override { return parse_keymap(); }
  void start_task(star_task_kind task) override
  {
    tasks[task] = start_timer_task(kStarTaskPeriodMs, task == _star_hub_task ? run_hub_tick : run_spoke_tick);
  }
  void stop_task(star_task_kind task) override { tasks[task] = stop_timer_task(tasks[task]); }
  void purge_finished_tasks() override { purge_finished_timer_tasks(true); }
  bool lock() override { return take_mytm_mutex(); }
  void unlock() override { release_mytm_mutex(); }
  void wait_briefly() override { current_machine_clock().delay_ms(10); }
  void mark_player_net_dead_in_topology(size_t player_index) override
  {
    ::mark_player_net_dead_in_topology(player_index);
  }
  void deliver_lossy_data_to_handler(const uint8* data, int16 length, int16 type, uint8 sender) override
  {
    ::deliver_lossy_data_to_handler(data, length, type, sender);
  }

private:
  // Under the timer-task mutex, or from the main thread while no task runs.
  timer_task_proc tasks[2] = {};
};

SystemStarHost system_host;
StarGameProtocol system_star(system_host);

bool run_hub_tick() { return system_star.hub().hub_tick(); }
bool run_spoke_tick() { return system_star.spoke().spoke_tick(); }

} // namespace

NetworkGameProtocol* star_game_protocol() { return &system_star; }

void mark_player_net_dead_in_topology(size_t player_index) { system_star.mark_player_net_dead_in_topology(player_index); }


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
