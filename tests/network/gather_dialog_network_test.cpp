// The gather dialog over the real gathering on loopback: a joiner written in
// the test connects, is listed, is admitted by a click on its row, accepts,
// and PLAY starts the game with it in the topology.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "dialog_driver.h"
#include "network_dialogs_sdl_gather.h"
#include "network_fixture.h"
#include "sdl_dialogs.h"
#include "sdl_widgets.h"
#include "test_joiner.h"
#include "w_list.h"
#include "w_room_lists.h"

namespace {

const char* const kIdentification = "Corvane Veilpass V1";
// Positions in the dialog's widget list, so they depend on the order in which the dialog adds its
// widgets. A wrong JOINERS stops at the cast check in the test; PLAY has no such check.
const size_t JOINERS = 2, PLAY = 6;

typedef w_items_in_room<prospective_joiner_info> joiner_list;

class GatherDialogOverTheNetwork : public NetworkTest {
protected:
  void SetUp() override
  {
    NetworkTest::SetUp();
    // Copied before the test's own naming, so that TearDown can put the whole record back.
    kept_player = *player_prefs;
    name_player("Warden");
    network_prefs->autogather = false;
    ASSERT_NO_FATAL_FAILURE(environment.reset(new dialogfx::dialog_environment()));
    ASSERT_TRUE(net_enter_network());
    game_info game = {};
    std::strcpy(game.level_name, "Cistern Gate");
    const player_info me = named_player("Warden", 2, 3);
    ASSERT_TRUE(net_enter_gathering(&game, int16(sizeof(game)), &me, int16(sizeof(me)), false));
  }
  void TearDown() override
  {
    // The joiner and the dialog environment are destroyed before the base class's TearDown runs.
    joiner.reset();
    environment.reset();
    players_chat_history.clear();
    NetworkTest::TearDown();
    *player_prefs = kept_player;
  }

  std::unique_ptr<dialogfx::dialog_environment> environment;
  std::unique_ptr<TestJoiner> joiner;
  player_preferences_data kept_player;
};

TEST_F(GatherDialogOverTheNetwork, AJoinerListedAdmittedByItsRowAndAcceptedStartsWithPlay)
{
  std::unique_ptr<GatherDialog> made = GatherDialog::create();
  SdlGatherDialog* gather = dynamic_cast<SdlGatherDialog*>(made.get());
  ASSERT_NE(gather, nullptr);
  // The dialog's own pass, for the joiner's waits between the passes.
  const auto pass = [gather] { gather->idle(); };
  joiner_list* list = dynamic_cast<joiner_list*>(gather->get_dialog().get_widgets()[JOINERS]);
  ASSERT_NE(list, nullptr);

  // Each of these starts at a value the final checks reject, so a step that never ran, or left
  // early through an ASSERT, still fails the test: an ASSERT inside a lambda returns from that
  // lambda only.
  std::string listed_name;
  bool play_enabled_before = true, play_enabled_after = false;
  int16 identifier = -1;
  dialogfx::dialog_driver driver;
  driver.then([&](dialog&) {
    joiner.reset(new TestJoiner(port));
    ASSERT_TRUE(joiner->connected());
    wire_frame hello, capabilities;
    // The gatherer speaks first with 700 and the joiner answers 701; then 703 goes both ways. Each
    // wait is given the pass, because the gathering runs on this same thread and would otherwise
    // stand still.
    ASSERT_TRUE(joiner->await(700, hello, pass));
    joiner->send(701, joiner_info_body(0, "Ilse", kIdentification, 4, 5));
    ASSERT_TRUE(joiner->await(703, capabilities, pass));
    joiner->send(703, capabilities_body({{"Gameworld", 1}, {"Gatherable", 1}, {"Ring", 1}}));
    ASSERT_TRUE(poll_until(pass, [&] { return list->get_num_items() == 1; }));
    listed_name = list_item_name(list->get_items()[0]);
  });
  driver.then([&](dialog& d) {
    play_enabled_before = d.get_widgets()[PLAY]->enabled;
    // Screen position of the first row: the dialog's origin, the list's origin within it, the
    // list's inset, then a few pixels more to land inside the row.
    const int x = d.rect.x + list->rect.x + get_dialog_space(7) + 10;
    const int y = d.rect.y + list->rect.y + get_dialog_space(6) + 1;
    dialogfx::push_mouse_motion(x, y);
    dialogfx::push_mouse_down(x, y);
  });
  driver.idle(2).then([&](dialog& d) {
    wire_frame admission;
    ASSERT_TRUE(joiner->await(702, admission, pass));
    body_reader reader(admission.body);
    // The gatherer chooses the identifier; the joiner repeats it in the record it accepts with.
    identifier = reader.i16();
    wire_player record;
    record.identifier = identifier;
    record.name = "Ilse";
    record.desired_color = record.color = 4;
    record.team = 5;
    // The port goes high byte first: 5000 is 0x1388, so 0x13 then 0x88.
    record.udp_port[0] = uint8(5000 >> 8);
    record.udp_port[1] = uint8(5000 & 0xff);
    joiner->send(704, accept_join_body(true, record));
    ASSERT_TRUE(poll_until(pass, [&] { return d.get_widgets()[PLAY]->enabled; }));
    play_enabled_after = true;
    // Queued only once PLAY is enabled, which takes a pass that has handled the 704.
    dialogfx::push_mouse_down(dialogfx::screen_x_of(d, *d.get_widgets()[PLAY]),
                              dialogfx::screen_y_of(d, *d.get_widgets()[PLAY]));
  });
  driver.idle(2);
  driver.install();
  EXPECT_TRUE(made->runGather());

  EXPECT_EQ(listed_name, "Ilse");
  EXPECT_FALSE(play_enabled_before);
  EXPECT_TRUE(play_enabled_after);
  EXPECT_GE(identifier, 0);
  ASSERT_NE(topology, nullptr);
  // The gatherer and Ilse.
  EXPECT_EQ(topology->player_count, 2);
  EXPECT_EQ(list->get_num_items(), 0u);
  // Its end leaves the network's chat to others.
  EXPECT_EQ(net_chat_callbacks(), nullptr);
}

} // namespace
