// Hosting and joining from the main menu: the gatherer announced on the
// loopback address and found by the join dialog's search, and a cancelled
// setup dialog putting the map back.
#include <gtest/gtest.h>

#include <SDL/SDL_endian.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <atomic>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../network/free_ports.h"
#include "../network/idle_protocol.h"
#include "SSLP_limited.h"
#include "csalerts.h"
#include "csstrings.h"
#include "metaserver_dialogs.h"
#include "mytm.h"
#include "network.h"
#include "preference_records.h"
#include "preferences.h"
#include "dialog_driver.h"
#include "game_wad.h"
#include "network_dialogs.h"
#include "network_dialogs_join.h"
#include "network_private.h"
#include "preferences_fixture.h"
#include "sdl_dialogs.h"
#include "sdl_widgets.h"
#include "setup_preferences_fixture.h"
#include "w_text_entry.h"
#include "wad.h"

namespace {

// An upper limit for a failing run. The loops that use it return as soon as what they wait for
// happens.
const int kWaitMs = 10000;
const char* const kOurType = "Corvane Veilpass V1";

// A UDP socket on 127.0.0.1 at a port the kernel picks.
class LoopbackSocket {
public:
  // bound_port stays 0 when any of the calls fails, so a port of 0 is the sign of failure that
  // callers check. Binding to port 0 lets the kernel choose, and getsockname then reads back which
  // port it chose.
  LoopbackSocket()
  {
    descriptor = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = loopback(0);
    socklen_t size = sizeof address;
    if (descriptor >= 0 && bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      bound_port = ntohs(address.sin_port);
  }
  ~LoopbackSocket()
  {
    if (descriptor >= 0)
      close(descriptor);
  }
  // A copy would close the same descriptor a second time, possibly after the number was given to
  // another socket.
  LoopbackSocket(const LoopbackSocket&) = delete;
  LoopbackSocket& operator=(const LoopbackSocket&) = delete;

  uint16 port() const { return bound_port; }

  void send_find(const char* type, uint16 to_port)
  {
    SSLP_Packet packet;
    // Clears the fields not set below and terminates the type: strncpy adds no terminator to a
    // type that uses the whole length.
    std::memset(&packet, 0, sizeof packet);
    packet.sslpp_magic = SSLP_MAGIC;
    packet.sslpp_version = SSLP_VERSION;
    packet.sslpp_message = SSLPP_MESSAGE_FIND;
    std::strncpy(packet.sslpp_service_type, type, SSLP_MAX_TYPE_LENGTH);
    // The packet is sent in its packed form, not as the struct lies in memory, so padding and byte
    // order do not depend on this machine.
    uint8 data[SIZEOF_SSLP_Packet];
    sslp_pack_packet(packet, data);
    sockaddr_in address = loopback(to_port);
    EXPECT_EQ(sendto(descriptor, data, sizeof data, 0, reinterpret_cast<sockaddr*>(&address), sizeof address),
              ssize_t(sizeof data));
  }

  // The next datagram while service location is pumped; false at the
  // deadline.
  bool receive_while_pumping(SSLP_Packet& packet)
  {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
      sslp_pump();
      // Waits at most a millisecond, so that service location is pumped again soon. It answers
      // only while it is pumped, on this same thread.
      pollfd ready = {descriptor, POLLIN, 0};
      if (poll(&ready, 1, 1) <= 0)
        continue;
      // Larger than a packet on purpose: recv cuts a datagram to the buffer, so with a buffer of
      // the exact size a longer one would pass the size check below.
      uint8 data[200];
      const ssize_t size = recv(descriptor, data, sizeof data, 0);
      if (size != SIZEOF_SSLP_Packet)
        return false;
      sslp_unpack_packet(data, packet);
      return true;
    }
    return false;
  }

private:
  static sockaddr_in loopback(uint16 port) { return ipv4_address(INADDR_LOOPBACK, port); }
  int descriptor = -1;
  uint16 bound_port = 0;
};

// The probe closes its socket on return, which leaves the port free for the module to bind. The
// result is 0 if the probe could not be bound.
uint16 free_udp_port()
{
  LoopbackSocket probe;
  return probe.port();
}

// The packet's text fields have a fixed length and may fill it without a terminator, so the read
// is limited to 32 bytes.
std::string field(const char* text) { return std::string(text, strnlen(text, 32)); }

// The clock that service location sees. It is set once in use_ports and then stands still, so
// nothing can expire by this clock during a test; the waiting loops use the steady clock instead.
uint32 fake_now = 0;
uint32 fake_ticks() { return fake_now; }

// Service location on a port of the test's own; its broadcasts go to the
// loopback address at the given port, or nowhere.
class ServiceLocationOnLoopback : public testing::Test {
protected:
  void use_ports(uint16 destination, bool broadcast)
  {
    // A failed assertion here returns from this helper only; the test that called it goes on,
    // already marked as failed.
    ASSERT_NE(module_port, 0);
    fake_now = 100000;
    sslp_set_clock(fake_ticks);
    sslp_set_ports(module_port, destination);
    // The table holds addresses in network order. With a count of 0 the address is ignored and the
    // table is empty, so nothing is broadcast.
    const uint32 loopback = htonl(INADDR_LOOPBACK);
    sslp_set_broadcast_table(&loopback, broadcast ? 1 : 0);
    // Forgets when the last periodic packet went out, since an earlier test may have run on a
    // different clock. TearDown does the same after the clock is put back.
    sslp_reset_periodic_send_time();
  }
  void TearDown() override
  {
    // The mask is 0 only when announcers and searches are gone, so a test must let them go out of
    // scope before it ends. It is read before the settings are put back.
    EXPECT_EQ(sslp_behaviors_desired(), 0) << "service location left running";
    sslp_set_clock(nullptr);
    sslp_set_ports(0, 0);
    sslp_set_broadcast_table(nullptr, -1);
    sslp_reset_periodic_send_time();
  }

  // gtest makes a new fixture for each test, so each test gets a port of its own and late
  // datagrams of an earlier test go elsewhere.
  uint16 module_port = free_udp_port();
};

// The join dialog without a screen; it hears service location through the
// real network's search and records where the join would go.
class RetargetRecorder : public JoinNetwork {
public:
  void retarget_join(const IPaddress* address) override
  {
    // IPaddress carries the host in network order; it is turned to host order so that it can be
    // compared with INADDR_LOOPBACK as it is. A null address, which means no target, is noted as
    // 0.
    targets.push_back(address ? SDL_SwapBE32(address->host) : 0);
  }
  std::vector<uint32> targets; // host order; 0 for none
};

class ChoiceOfGatherers : public SelectorWidget {
public:
  ChoiceOfGatherers() : SelectorWidget(nullptr) {}
  void set_labels(const std::vector<std::string>& new_labels) override { labels = new_labels; }
  int get_value() override { return value; }
  // Setting the value from the dialog's side does not call back, whereas choose does, as a click
  // by the player would. Without that difference the dialog would react to its own updates.
  void set_value(int new_value) override { value = new_value; }
  void choose(int new_value)
  {
    value = new_value;
    if (callback)
      callback(value);
  }
  std::vector<std::string> labels;
  int value = 0;
};

// Run returns immediately, so runJoin comes back while the dialog object lives on. Its search for
// gatherers keeps running until it is destroyed, and the test pumps service location in place of a
// loop.
class HeadlessJoinDialog : public JoinDialog {
public:
  explicit HeadlessJoinDialog(JoinNetwork* network) : JoinDialog(network) {}

protected:
  void Run() override {}
  void Stop() override {}
};

// Pumps until the dialog lists count gatherers, or the deadline passed.
bool pump_until_listed(const JoinDialog& dialog, size_t count)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  // Waits for an exact number, so the same helper serves for a gatherer appearing (1) and for one
  // disappearing (0).
  while (dialog.found_gatherers().size() != count && std::chrono::steady_clock::now() < deadline) {
    sslp_pump();
    SDL_Delay(1);
  }
  // Looked at again because the loop also ends at the deadline.
  return dialog.found_gatherers().size() == count;
}

} // namespace

TEST(HostingServiceType, IsTheGatheringProtocolsIdentification)
{
  // Compared with the written-out type as well as with the protocol's own function: if both
  // functions changed together they would still agree with each other, but no longer with the type
  // older gatherers announce.
  EXPECT_EQ(sslp_service_type(), kOurType);
  EXPECT_EQ(sslp_service_type(), net_protocol_identification());
}

TEST_F(ServiceLocationOnLoopback, TheAnnouncedGathererAnswersOnlySearchersOfItsType)
{
  // No broadcasts and no destination: the announcer can be heard only by answering the searcher
  // directly.
  use_ports(0, false);
  LoopbackSocket searcher;
  ASSERT_NE(searcher.port(), 0);
  {
    LocalGameAnnouncer announcer;
    const SSLP_ServiceInstance& instance = announcer.service_instance();
    EXPECT_EQ(field(instance.sslpsi_type), kOurType);
    EXPECT_EQ(field(instance.sslpsi_name), "Virive");
    EXPECT_EQ(instance.sslpsi_address.host, 0u);
    EXPECT_EQ(instance.sslpsi_address.port, 0);
    // The bit for announcing; the search of the join dialog shows as 0x01 in the next tests.
    EXPECT_EQ(sslp_behaviors_desired(), 0x02);

    // The other type's search goes first: the one answer is to the second.
    searcher.send_find("Corvane Veilpass V2", module_port);
    searcher.send_find(kOurType, module_port);
    SSLP_Packet answer;
    // An assertion, because answer is filled in only when a packet came.
    ASSERT_TRUE(searcher.receive_while_pumping(answer));
    EXPECT_EQ(answer.sslpp_message, SSLPP_MESSAGE_HAVE);
    EXPECT_EQ(field(answer.sslpp_service_type), kOurType);
    EXPECT_EQ(field(answer.sslpp_service_name), "Virive");
    searcher.send_find("Another Game", module_port);
    searcher.send_find(kOurType, module_port);
    ASSERT_TRUE(searcher.receive_while_pumping(answer));
    EXPECT_EQ(answer.sslpp_message, SSLPP_MESSAGE_HAVE);
  }
  // Withdrawn with the announcer: nothing answers any more.
  EXPECT_EQ(sslp_behaviors_desired(), 0);
}

TEST_F(ServiceLocationOnLoopback, TheJoinDialogListsTheAnnouncedGathererUntilItIsWithdrawn)
{
  // The module hears its own broadcasts: the gatherer and the joiner on one
  // machine.
  use_ports(module_port, true);
  // Declared outside the block, so it is still there when the dialog, which holds a pointer to it,
  // is destroyed.
  RetargetRecorder network;
  {
    HeadlessJoinDialog dialog(&network);
    ChoiceOfGatherers* choice = new ChoiceOfGatherers;
    // Given to the dialog before runJoin, so that the dialog finds its selector when it starts.
    // The pointer kept in choice lets the test read the labels and choose.
    dialog.gatherers_widget = choice;
    dialog.runJoin();
    EXPECT_EQ(sslp_behaviors_desired(), 0x01);
    // Held by pointer so that it can be withdrawn in the middle of the test while the dialog is
    // still alive.
    std::unique_ptr<LocalGameAnnouncer> announcer(new LocalGameAnnouncer);
    ASSERT_TRUE(pump_until_listed(dialog, 1));
    EXPECT_EQ(dialog.found_gatherers()[0].name, "Virive");
    EXPECT_EQ(dialog.found_gatherers()[0].address.host, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(choice->labels, (std::vector<std::string>{"None", "Virive at 127.0.0.1"}));
    // Found is not chosen: the join has no target yet.
    EXPECT_EQ(network.targets, std::vector<uint32>{0});

    // Chosen, then lost when the gatherer withdraws: nothing to join.
    choice->choose(1);
    EXPECT_EQ(network.targets.back(), INADDR_LOOPBACK);
    announcer.reset();
    // The clock handed to service location does not move, so the gatherer leaves the list because
    // of his withdrawal and not because he went unheard for too long.
    ASSERT_TRUE(pump_until_listed(dialog, 0));
    // The chosen gatherer is the one that went, so the dialog has to take the target back;
    // otherwise the join would go to an address where nobody gathers.
    EXPECT_EQ(network.targets.back(), 0u);
    EXPECT_EQ(choice->labels, std::vector<std::string>{"None"});
  }
  EXPECT_EQ(sslp_behaviors_desired(), 0) << "the search ends with the dialog";
}

TEST_F(ServiceLocationOnLoopback, AnInactiveLocatorLooksForNothing)
{
  use_ports(0, false);
  {
    GathererLocator idle(false);
    // The object exists but started no search, so the mask stays 0. The blocks keep the two
    // locators apart, and the last check sees that the second one ended its search.
    EXPECT_EQ(sslp_behaviors_desired(), 0);
  }
  {
    GathererLocator looking(true);
    EXPECT_EQ(sslp_behaviors_desired(), 0x01);
  }
  EXPECT_EQ(sslp_behaviors_desired(), 0);
}

namespace {

const map_level arena_levels[] = {{"Carnage Hall", 4 | 2}, {"Flag Yard", 8 | 4}};
const map_level other_levels[] = {{"Second Arena", 4}};

const int16 CANCEL_ITEM = 2;

// A global, because the chooser is a plain function and has no other way to learn which file a
// test wants chosen.
std::string chooser_answer;
// Gives the map file its checksum, as the scenario's own maps carry one.
void store_checksum(const std::string& path)
{
  FileSpecifier file(path);
  FileStream stream;
  // Opened for update because the checksum is written into the file that is already there. An
  // assertion that fails here leaves this helper but not the caller.
  ASSERT_TRUE(file.open_file_for_update(stream));
  EXPECT_TRUE(store_wad_checksum(stream));
  EXPECT_TRUE(stream.close());
}

// Takes the place of the file dialog. True means that the player chose a file, so the setup dialog
// goes on as if he had picked chooser_answer.
bool answer_chooser(FileSpecifier& file, int16, const char*)
{
  file = FileSpecifier(chooser_answer);
  return true;
}

class HostingSetup : public SetupPreferencesTest {
protected:
  void SetUp() override
  {
    // Calls the base's base and skips SetupPreferencesTest::SetUp, because the next line fills the
    // map and the preferences with this test's own levels. TearDown goes through
    // SetupPreferencesTest as usual.
    PreferencesTest::SetUp();
    set_up_map_and_preferences(arena_levels, std::size(arena_levels));
    // Must come before the checksum is read into the preferences two lines on; otherwise the
    // preferences would hold a value that no longer matches the file.
    store_checksum(map_path);
    FileSpecifier arena(map_path);
    environment_prefs->map_checksum = wad_file_checksum(arena);
    other_path = write_map("Other Map", other_levels, std::size(other_levels));
    store_checksum(other_path);
    saved_chooser = choose_setup_file;
    choose_setup_file = answer_chooser;
    chooser_answer = other_path;
    ASSERT_NO_FATAL_FAILURE(environment.reset(new dialogfx::dialog_environment()));
  }
  void TearDown() override
  {
    // The dialog environment ends before the base class takes away the preferences and files
    // beneath it.
    environment.reset();
    choose_setup_file = saved_chooser;
    SetupPreferencesTest::TearDown();
  }

  // The setup dialog in which the player chooses the other map and then
  // leaves by the step's way.
  dialogfx::step choose_other_map_then(dialogfx::step leave)
  {
    // leave is captured by value because the step runs later, from inside the dialog's loop, when
    // this function has long returned.
    return [this, leave](dialog& d) {
      if (widget* choose = d.widget_by_id(iSETUP_CHOOSE_MAP))
        choose->press(0, 0);
      // Checked before leaving: the choice takes effect at once, in the preferences and in the
      // open map, so a cancel really has something to put back.
      EXPECT_EQ(std::string(environment_prefs->map_file), other_path);
      EXPECT_EQ(current_map_file().get_path_string(), other_path);
      leave(d);
    };
  }

  std::unique_ptr<dialogfx::dialog_environment> environment;
  setup_file_chooser saved_chooser = nullptr;
  std::string other_path;
};

} // namespace

TEST_F(HostingSetup, ACancelledSetupPutsTheMapChosenBeforeItBack)
{
  FileSpecifier arena(map_path);
  // Read before the dialog opens, as the value the preferences must hold again at the end.
  const uint32 arena_checksum = wad_file_checksum(arena);
  FileSpecifier other(other_path);
  // With equal checksums the later check would pass even if the checksum had not been put back.
  ASSERT_NE(wad_file_checksum(other), arena_checksum) << "the maps must be told apart";
  // Once with the cancel button and once with Escape, since the two leave the dialog by different
  // routes. The second round starts from the map the first one put back.
  for (bool by_key : {false, true}) {
    dialogfx::dialog_driver driver;
    driver.then(choose_other_map_then([by_key](dialog& d) {
      if (!by_key) {
        if (widget* cancel = d.widget_by_id(CANCEL_ITEM))
          cancel->press(0, 0);
      } else {
        dialogfx::push_key(SDLK_ESCAPE);
      }
    }));
    driver.install();
    player_info player = {};
    game_info game = {};
    bool advertise = false;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(run_netgame_setup_or_restore_map(&player, &game, false, advertise)) << by_key;
    testing::internal::GetCapturedStdout();
    // Shows that the step ran. Had the dialog never opened, the map would be unchanged and the
    // checks below would hold for no reason.
    EXPECT_EQ(driver.steps_left(), 0u);
    EXPECT_EQ(std::string(environment_prefs->map_file), map_path) << by_key;
    EXPECT_EQ(environment_prefs->map_checksum, arena_checksum) << "the checksum goes with its map";
    EXPECT_EQ(current_map_file().get_path_string(), map_path);
  }
}

TEST_F(HostingSetup, AnAcceptedSetupKeepsTheMapChosenInIt)
{
  dialogfx::dialog_driver driver;
  driver.then(choose_other_map_then([](dialog& d) {
    if (widget* ok = d.widget_by_id(1))
      ok->press(0, 0);
  }));
  driver.install();
  player_info player = {};
  game_info game = {};
  bool advertise = false;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(run_netgame_setup_or_restore_map(&player, &game, false, advertise));
  testing::internal::GetCapturedStdout();
  // The counterpart of the cancelled case: the same choice of map, but leaving through OK must not
  // trigger the putting back.
  EXPECT_EQ(std::string(environment_prefs->map_file), other_path);
  EXPECT_EQ(current_map_file().get_path_string(), other_path);
}

// ---- Hosting and joining over the network layer on ports of the test's own ----

namespace {

// A port free for TCP and UDP on every address a moment ago.
uint16 free_game_port()
{
  // A port picked for TCP may be taken for UDP, so the pair is tried afresh up to 20 times. 0 is
  // returned when no attempt succeeds, and the fixture checks for it.
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int tcp = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address;
    const uint16 port = bind_chosen_port(tcp, INADDR_ANY, address);
    const int udp = socket(AF_INET, SOCK_DGRAM, 0);
    // Binds the UDP socket to the address that bind_chosen_port filled in, and so to the same
    // port. Both sockets are closed before the port is returned, since the network layer has to
    // bind it itself.
    const bool udp_free =
        port && udp >= 0 && bind(udp, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (tcp >= 0)
      close(tcp);
    if (udp >= 0)
      close(udp);
    if (udp_free)
      return port;
  }
  return 0;
}

// Whether something accepts TCP connections on 127.0.0.1 at the port.
bool tcp_port_listens(uint16 port)
{
  const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = ipv4_address(INADDR_LOOPBACK, port);
  // A real connection is made and closed at once, so while a game is gathering the listener may
  // see this probe as a caller who leaves without a word.
  const bool connected = connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(descriptor);
  return connected;
}

std::vector<std::string> alerts;
void record_alert(const char* message, alert_kind kind)
{
  // The prefix keeps the kind of alert in the text, so one comparison checks both. Any kind other
  // than infoError is recorded as fatal.
  alerts.push_back(std::string(kind == infoError ? "info: " : "fatal: ") + message);
}

// The hooks of the program are given the plain functions below, which pass the call on to these,
// so that a test can put in a lambda with captures. Calling one while it is empty would throw;
// SetUp fills both.
std::function<bool()> gather_dialog;
bool run_test_gather_dialog() { return gather_dialog(); }
std::function<int()> join_dialog;
int run_test_join_dialog() { return join_dialog(); }

std::string player_name() { return pstring_to_std_string(player_prefs->name); }

class HostingAndJoining : public HostingSetup {
protected:
  void SetUp() override
  {
    HostingSetup::SetUp();
    ASSERT_EQ(SDLNet_Init(), 0);
    mytm_initialize();
    network_prefs->game_protocol = _network_game_protocol_ring;
    port = free_game_port();
    ASSERT_NE(port, 0);
    // The port has to be set before anything is hosted. Using a free one keeps the tests from
    // meeting a game or another test run on the usual port.
    set_net_game_port(port);
    replace_game_protocols(&protocol);
    // Service location on a port of its own, broadcasting nowhere.
    sslp_set_ports(free_udp_port(), 0);
    sslp_set_broadcast_table(nullptr, 0);
    saved_lobby_settings = current_metaserver_settings();
    saved_alert_form = set_alert_dialog_form(record_alert);
    alerts.clear();
    // Kept not just for TearDown: the two tests at the end put these back to run the real dialogs
    // on the screen.
    saved_gather_dialog = run_gather_dialog;
    saved_join_dialog = run_join_dialog;
    run_gather_dialog = run_test_gather_dialog;
    run_join_dialog = run_test_join_dialog;
    // By default the gathering is cancelled, and joining below likewise gives 0. Tests replace
    // these lambdas and count the runs themselves.
    gather_dialog = [this] {
      ++gather_runs;
      return false;
    };
    join_dialog = [this] {
      ++join_runs;
      return 0;
    };
    // The preferences file as the player left it before the dialogs.
    ASSERT_TRUE(preferences_save());
  }
  void TearDown() override
  {
    // First of all, while the test's protocol and ports are still in place, because a test may end
    // with the network still up, as after a gathered game.
    net_leave_network();
    run_gather_dialog = saved_gather_dialog;
    run_join_dialog = saved_join_dialog;
    gather_dialog = nullptr;
    join_dialog = nullptr;
    set_alert_dialog_form(saved_alert_form);
    current_metaserver_settings() = saved_lobby_settings;
    // A fresh client, with the login's own waits, for whoever comes next.
    replace_metaserver_client();
    sslp_set_broadcast_table(nullptr, -1);
    sslp_set_ports(0, 0);
    // protocol is a member of this fixture, so the network layer has to let go of it before the
    // fixture is destroyed.
    replace_game_protocols(nullptr);
    set_net_game_port(DEFAULT_GAME_PORT);
    HostingSetup::TearDown();
  }

  // The setup dialog accepted as it was filled.
  bool host(bool resuming = false)
  {
    // Must be alive while host_network_game runs, because the setup dialog takes its step from it.
    dialogfx::dialog_driver driver;
    driver.then([](dialog& d) {
      if (widget* ok = d.widget_by_id(1))
        ok->press(0, 0);
    });
    driver.install();
    testing::internal::CaptureStdout();
    const bool hosted = host_network_game(resuming);
    testing::internal::GetCapturedStdout();
    return hosted;
  }

  IdleProtocol protocol;
  uint16 port = 0;
  int gather_runs = 0;
  int join_runs = 0;
  alert_dialog_form saved_alert_form = nullptr;
  metaserver_settings saved_lobby_settings;
  gather_dialog_runner saved_gather_dialog = nullptr;
  join_dialog_runner saved_join_dialog = nullptr;
};

} // namespace

TEST_F(HostingAndJoining, ACancelledGatherSavesThePreferencesAndLeavesTheNetwork)
{
  // The checks inside run while host_network_game is waiting for the gather dialog, the one moment
  // at which listening and announcing can be observed.
  gather_dialog = [this] {
    ++gather_runs;
    // Gathering, listening and announced while the dialog runs.
    EXPECT_EQ(netState.load(), netGathering);
    EXPECT_TRUE(tcp_port_listens(port));
    EXPECT_EQ(sslp_behaviors_desired(), 0x02);
    EXPECT_NE(metaserver_client, nullptr);
    // The gatherer is the game's one player, with the colour he chose.
    EXPECT_EQ(NetGetNumberOfPlayers(), 1);
    EXPECT_EQ(topology->players[0].player_data.desired_color, 3);
    EXPECT_EQ(topology->players[0].player_data.team, 5);
    network_prefs->autogather = !network_prefs->autogather; // the dialog's own setting
    return false;
  };
  // Worked out before host, since the dialog's lambda flips the setting during it.
  const bool autogather = !network_prefs->autogather;
  EXPECT_FALSE(host());
  EXPECT_EQ(gather_runs, 1);
  EXPECT_EQ(netState.load(), netUninitialized);
  EXPECT_FALSE(tcp_port_listens(port));
  EXPECT_EQ(sslp_behaviors_desired(), 0) << "the gatherer is withdrawn";
  // Reads the file again, so the next check sees what was saved and not just what is still in
  // memory.
  preferences_load();
  EXPECT_EQ(network_prefs->autogather, autogather) << "saved although the gathering was cancelled";
  EXPECT_TRUE(alerts.empty());
}

TEST_F(HostingAndJoining, AGatheredGameKeepsTheNetworkAndTakesNoMoreJoiners)
{
  gather_dialog = [this] {
    ++gather_runs;
    return true;
  };
  EXPECT_TRUE(host());
  // The state still says gathering, but the port is closed and the announcement is gone: those who
  // were gathered stay connected and nobody new can come in.
  EXPECT_EQ(netState.load(), netGathering);
  EXPECT_FALSE(tcp_port_listens(port));
  EXPECT_EQ(sslp_behaviors_desired(), 0);
}

TEST_F(HostingAndJoining, ACancelledSetupTouchesNoNetwork)
{
  dialogfx::dialog_driver driver;
  driver.then(dialogfx::key(SDLK_ESCAPE));
  driver.install();
  testing::internal::CaptureStdout();
  EXPECT_FALSE(host_network_game(false));
  testing::internal::GetCapturedStdout();
  // Escape in the setup dialog ends hosting before the network is entered, so neither the gather
  // dialog nor the listener is reached.
  EXPECT_EQ(gather_runs, 0);
  EXPECT_EQ(netState.load(), netUninitialized);
  EXPECT_FALSE(tcp_port_listens(port));
}

TEST_F(HostingAndJoining, ANetworkThatCannotBeEnteredIsNeitherHostedNorJoined)
{
  // The protocol refuses to open, so entering the network fails before either dialog. Both calls
  // report it in their own way, false and 0, and leave the state uninitialized.
  protocol.open_answer = false;
  EXPECT_FALSE(host());
  EXPECT_EQ(join_network_game(), 0);
  EXPECT_EQ(gather_runs, 0);
  EXPECT_EQ(join_runs, 0);
  EXPECT_EQ(netState.load(), netUninitialized);
  EXPECT_FALSE(tcp_port_listens(port));
  ASSERT_EQ(alerts.size(), 2u) << "one alert of the network layer for each";
}

TEST_F(HostingAndJoining, ALobbyThatCannotBeReachedIsToldAndTheGatheringGoesOn)
{
  // Set before host, which accepts the setup dialog as it was filled from the preferences; this is
  // what makes the game try the lobby.
  network_prefs->advertise_on_metaserver = true;
  metaserver_settings& settings = current_metaserver_settings();
  settings.host = "127.0.0.1";
  settings.port = free_game_port(); // nobody listens there
  // Shorter waits on the client that hosting will use, so that the failing login does not hold up
  // the test. TearDown replaces the client, and with it these waits.
  ensure_metaserver_client().set_login_waits(300, 100);
  gather_dialog = [this] {
    ++gather_runs;
    EXPECT_EQ(netState.load(), netGathering);
    return false;
  };
  EXPECT_FALSE(host());
  // host gave false because the dialog did, not because of the lobby: the dialog ran once in spite
  // of the failed login.
  EXPECT_EQ(gather_runs, 1);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "info: Your game could not be advertised on the Internet.  Please distribute your public IP "
                       "address by other means or try again later. (error 0)");
  EXPECT_EQ(netState.load(), netUninitialized);
}

TEST_F(HostingAndJoining, JoinResultsDecideWhatPersistsAndWhetherTheNetworkIsLeft)
{
  struct join_case {
    int result;
    bool saved;     // the dialog's changes are in the file
    bool left;      // the network was left
  };
  // A result of 0 or 1 means no game: the typed name is forgotten and the network is left, even
  // with a connection under way. A result of 2 or 3 means a game was started, anew or resumed: the
  // name is kept and the network must stay up for it.
  const join_case cases[] = {
      {0, false, true},
      {1, false, true},
      {2, true, false},
      {3, true, false},
  };
  for (const join_case& c : cases) {
    // Each round begins with "Tester" both in memory and in the file, since the rounds with 2 and
    // 3 save the other name.
    copy_string_to_pstring("Tester", player_prefs->name, PREFERENCES_NAME_LENGTH);
    ASSERT_TRUE(preferences_save());
    // c is captured by reference, which holds because the lambda is called within the same round
    // of the loop.
    join_dialog = [this, &c] {
      ++join_runs;
      EXPECT_EQ(netState.load(), netDown);
      copy_string_to_pstring("Typed In The Dialog", player_prefs->name, PREFERENCES_NAME_LENGTH);
      if (c.result == 1) {
        // A join under way when the dialog ends.
        player_info player = {};
        EXPECT_TRUE(net_connect_to_gatherer(&player, int16(sizeof player), "127.0.0.1"));
        EXPECT_EQ(netState.load(), netConnecting);
      }
      // A started game: the gatherer's start was received.
      if (c.result >= 2)
        netState.store(c.result == 2 ? netStarting : netStartingResumeGame);
      return c.result;
    };
    EXPECT_EQ(join_network_game(), c.result);
    EXPECT_EQ(player_name(), c.saved ? "Typed In The Dialog" : "Tester") << c.result;
    EXPECT_EQ(netState.load() == netUninitialized, c.left) << c.result;
    // For 2 and 3 the network is still up and has to be left before the next round can enter it
    // again. The name is then checked a second time, after loading, to see what the file holds.
    net_leave_network();
    preferences_load();
    EXPECT_EQ(player_name(), c.saved ? "Typed In The Dialog" : "Tester") << c.result;
  }
  EXPECT_EQ(join_runs, 4);
}

TEST_F(HostingAndJoining, TheGatherDialogOnTheScreenCancelledLeavesTheNetwork)
{
  // Puts the real dialog back in place of the lambda, so the driver needs two steps: one for the
  // setup dialog and one for the gather dialog that follows it.
  run_gather_dialog = saved_gather_dialog;
  dialogfx::dialog_driver driver;
  dialog* setup = nullptr;
  bool gathering_shown = false;
  driver
      .then([&setup](dialog& d) {
        setup = &d;
        if (widget* ok = d.widget_by_id(1))
          ok->press(0, 0);
      })
      .then([&](dialog& d) {
        EXPECT_NE(&d, setup) << "the gather dialog follows the setup dialog";
        gathering_shown = true;
        EXPECT_EQ(netState.load(), netGathering);
        EXPECT_EQ(sslp_behaviors_desired(), 0x02);
        dialogfx::push_key(SDLK_ESCAPE);
      });
  driver.install();
  testing::internal::CaptureStdout();
  EXPECT_FALSE(host_network_game(false));
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(gathering_shown);
  // With both steps used up, the Escape was really given to the gather dialog, and what follows is
  // the result of cancelling that one.
  EXPECT_EQ(driver.steps_left(), 0u);
  EXPECT_EQ(netState.load(), netUninitialized);
  EXPECT_FALSE(tcp_port_listens(port));
  EXPECT_EQ(sslp_behaviors_desired(), 0);
}

TEST_F(HostingAndJoining, TheJoinDialogOnTheScreenCancelledForgetsWhatWasTypedInIt)
{
  run_join_dialog = saved_join_dialog;
  dialogfx::dialog_driver driver;
  bool join_shown = false;
  driver.then([&](dialog& d) {
    join_shown = true;
    EXPECT_EQ(netState.load(), netDown);
    EXPECT_EQ(sslp_behaviors_desired(), 0x01) << "gatherers are looked for while the dialog lives";
    // The name typed over; the dialog stores it into the preferences.
    bool renamed = false;
    // The entry is found by the name it shows. dynamic_cast gives null for widgets of other kinds,
    // and renamed catches the case in which no entry held the name.
    for (widget* w : d.get_widgets())
      if (w_text_entry* entry = dynamic_cast<w_text_entry*>(w))
        if (std::string(entry->get_text()) == "Tester") {
          entry->set_text("Typed In The Dialog");
          renamed = true;
        }
    EXPECT_TRUE(renamed);
    dialogfx::push_key(SDLK_ESCAPE);
  });
  driver.install();
  testing::internal::CaptureStdout();
  EXPECT_EQ(join_network_game(), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(join_shown);
  // The dialog may have stored the typed name into the preferences while it ran, so the old name
  // has to be brought back after a cancel and not merely left unsaved.
  EXPECT_EQ(player_name(), "Tester");
  EXPECT_EQ(netState.load(), netUninitialized);
  EXPECT_EQ(sslp_behaviors_desired(), 0);
}
