// Whole frames composed on SDL's dummy display: the screen opened, a game's
// world surface made, doubled and overlaid, the views switched.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../world/game_fixture.h"
#include "ViewControl.h"
#include "display_area.h"
#include "fades.h"
#include "main_loop.h"
#include "render.h"
#include "screen.h"
#include "screen_composition.h"
#include "screen_drawing.h"
#include "crosshairs.h"
#include "terminal_fixtures.h"
#include "terminals.h"
#include "script_interpreter.h"
#include "script_state.h"
#include "cscluts.h"
#include "shapes.h"
#include "fake_machine_clock.h"

namespace {

// Milliseconds, moved on by the tests themselves. It is not set back between tests, so
// expectations may rest on differences but not on its value.
uint32 fake_now = 0;
uint32 fake_clock() { return fake_now; }

// The texts drawn since the last clear, in order.
std::vector<std::string> texts_drawn;
// Copies exactly the given length, so the record outlives the caller's buffer. Positions and
// colour are dropped, which is why a shadow and its text look the same in the list.
void keep_text(const char* text, size_t length, int16, int16, uint32) { texts_drawn.emplace_back(text, length); }

// Each test starts in a running single-player game in a one-room map, at size 2 and 16 bits, with
// the opening's output and records already cleared away.
class ScreenFrames : public GameFixture {
protected:
  void SetUp() override
  {
    GameFixture::SetUp();
    // The video subsystem has to be up before initialize_screen opens the display. If this fails,
    // gtest skips the test's body but still calls TearDown.
    ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
    mode = screen_mode_data();
    mode.size = 2;
    mode.bit_depth = 16;
    mode.gamma_level = 2;
    // Keeps the start's log lines out of the test output. gtest allows one stdout capture at a
    // time, so it must be ended below before a test begins its own.
    testing::internal::CaptureStdout();
    initialize_screen(&mode);
    choose_map(write_map({exit_room("One", 256)}));
    ASSERT_TRUE(start_single_game(0));
    reset_screen_state();
    enter_screen();
    testing::internal::GetCapturedStdout();
    // Comes after the screen is entered, so counts and texts in a test begin with its own first
    // frame.
    clear_calls();
    install_function_clock(fake_clock);
    kept_text_observer = set_text_drawing_observer(keep_text);
  }
  void TearDown() override
  {
    // The observer, the clock and the two display flags outlive the fixture object, so they are
    // put back here or they would leak into the next test.
    set_text_drawing_observer(kept_text_observer);
    reset_terminal_states();
    install_function_clock(nullptr);
    fps_display_on = false;
    position_display_on = false;
    // The world surface is an SDL surface, so it goes before the video subsystem is shut down. The
    // base fixture, set up first, is torn down last.
    release_world_surface();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    GameFixture::TearDown();
  }

  // Valid for 16-bit displays only. The pitch counts bytes, so it is halved to step in uint16:
  // with a pitch of 1280, pixel (3, 2) is element 2 * 640 + 3 = 1283.
  static uint32 screen_pixel(int x, int y)
  {
    const SDL_Surface* s = SDL_GetVideoSurface();
    return static_cast<const uint16*>(s->pixels)[y * s->pitch / 2 + x];
  }
  // Does not check for a null surface, so call it only once a world surface exists.
  static uint32 world_pixel(int x, int y)
  {
    const SDL_Surface* s = world_surface();
    return static_cast<const uint16*>(s->pixels)[y * s->pitch / 2 + x];
  }
  // The texts drawn since the last clear, in order.
  static std::vector<std::string> drawn_texts() { return texts_drawn; }
  static void clear_calls()
  {
    clear_interface_and_screen_records();
    texts_drawn.clear();
  }
  // The local player reading a terminal of the level, or away from it.
  static void read_terminal(bool reading)
  {
    if (reading) {
      // The terminals must be loaded before one can be opened for the player.
      load_test_terminals(1);
      open_terminal(0, 0, 0);
    } else {
      leave_terminal(0);
    }
  }

  screen_mode_data mode;
  text_drawing_observer kept_text_observer = nullptr;
};

TEST_F(ScreenFrames, TheDefaultModeDoublesA320By160WorldIntoTheTopOfTheScreen)
{
  const SDL_Surface* screen = SDL_GetVideoSurface();
  ASSERT_NE(nullptr, screen);
  EXPECT_EQ(640, screen->w);
  EXPECT_EQ(480, screen->h);
  EXPECT_EQ(16, world_bit_depth());

  render_screen(1);
  SDL_Surface* world = world_surface();
  ASSERT_NE(nullptr, world);
  EXPECT_EQ(320, world->w);
  EXPECT_EQ(160, world->h);
  EXPECT_EQ(screen->format->BitsPerPixel, world->format->BitsPerPixel);
  EXPECT_EQ(320, world_view->screen_width);
  EXPECT_EQ(160, world_view->screen_height);
  EXPECT_EQ(320, world_view->reference_width);

  // Paint the world surface and compose again: the same surface is used,
  // every pixel lands as a 2x2 block, and the HUD area stays as it was.
  SDL_Surface* screen_surface = SDL_GetVideoSurface();
  // A marker value for the whole screen: wherever it is still found after the frame, nothing was
  // drawn.
  SDL_FillRect(screen_surface, nullptr, 0x1234);
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 320; ++x)
      static_cast<uint16*>(world->pixels)[y * world->pitch / 2 + x] = uint16(x * 7 + y * 13);
  render_screen(1);
  EXPECT_EQ(world, world_surface()) << "an unchanged geometry keeps the world surface";
  // The steps of 7 and 5 are odd, so the samples fall on both halves of the 2x2 blocks in each
  // direction. The two surfaces are compared after the frame, so the check holds whatever the
  // renderer itself drew into the world.
  for (int y = 0; y < 320; y += 7)
    for (int x = 0; x < 640; x += 5)
      ASSERT_EQ(world_pixel(x / 2, y / 2), screen_pixel(x, y)) << x << "," << y;
  // Row 320 is the first below the view, so this catches a doubled picture one line too tall.
  EXPECT_EQ(0x1234u, screen_pixel(0, 320));
  EXPECT_EQ(0x1234u, screen_pixel(639, 479));
}

TEST_F(ScreenFrames, AGeometryChangeBlanksTheScreenAndMakesTheWorldSurfaceAgain)
{
  struct change_case {
    const char* what;
    int16 size;
    bool high, fullscreen;
    int16 width, height;
  };
  // The rows build on each other, since each starts from the mode the last one left. The third
  // differs from the second in fullscreen alone, so that flag by itself must count as a change.
  const change_case cases[] = {
      {"size 0", 0, false, false, 160, 80},
      {"high resolution", 0, true, false, 320, 160},
      {"fullscreen switched", 0, true, true, 320, 160},
      {"size 3", 3, false, true, 320, 240},
  };
  render_screen(1);
  for (const change_case& c : cases) {
    screen_mode_data changed = *current_screen_mode();
    changed.size = c.size;
    changed.high_resolution = c.high;
    change_screen_mode(&changed, false);
    // Set on the live mode after the change, not in the copy passed in, so only the next frame can
    // notice the difference.
    current_screen_mode()->fullscreen = c.fullscreen;
    // White all over, so that a corner turned to 0 proves the frame painted it.
    SDL_FillRect(SDL_GetVideoSurface(), nullptr, 0xFFFF);
    clear_calls();
    render_screen(1);
    ASSERT_NE(nullptr, world_surface()) << c.what;
    EXPECT_EQ(c.width, world_surface()->w) << c.what;
    EXPECT_EQ(c.height, world_surface()->h) << c.what;
    EXPECT_EQ(0u, screen_pixel(639, 479)) << c.what << ": blanked";
    // Size 3 shows no HUD, so no panel is redrawn for it; the other sizes need it again because
    // the blanking wiped it.
    EXPECT_EQ(c.size == 3 ? 0 : 1, count_interface_calls(interface_call::interface_panel_redrawn)) << c.what << ": the HUD panel";
  }
  screen_mode_data back = *current_screen_mode();
  back.size = 2;
  change_screen_mode(&back, false);
  // This frame takes up the change and may blank the screen. Only the frame after it, with nothing
  // changed, has to leave the white corner alone.
  render_screen(1);
  SDL_Surface* kept = world_surface();
  SDL_FillRect(SDL_GetVideoSurface(), nullptr, 0xFFFF);
  clear_calls();
  render_screen(1);
  EXPECT_EQ(0xFFFFu, screen_pixel(639, 479)) << "no change, no blanking";
  EXPECT_EQ(kept, world_surface());
  EXPECT_EQ(0, count_interface_calls(interface_call::interface_panel_redrawn));
}

TEST_F(ScreenFrames, SizesOutOfTheTableAndOtherDepthsAreKeptToWhatTheSurfacesHold)
{
  // From a damaged preferences file.
  screen_mode_data odd = mode;
  // Each value is out of line with the display: the size is brought to 24, the last row of the
  // table, and the gamma level to 7.
  odd.size = 91;
  odd.bit_depth = 32;
  odd.gamma_level = 40;
  testing::internal::CaptureStdout();
  initialize_screen(&odd);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(24, current_screen_mode()->size);
  EXPECT_EQ(7, current_screen_mode()->gamma_level);
  // The renderer writes pixels of the world depth into the world surface:
  // it is the display's.
  EXPECT_EQ(SDL_GetVideoSurface()->format->BitsPerPixel, world_bit_depth());
  EXPECT_EQ(world_bit_depth(), current_world_pixel_format().bit_depth);
  render_screen(1);
  ASSERT_NE(nullptr, world_surface());
  EXPECT_EQ(world_bit_depth(), world_surface()->format->BitsPerPixel);
  // Size 24 has a 320 by 240 view, and at low resolution the world is half of that each way.
  EXPECT_EQ(160, world_surface()->w);
  EXPECT_EQ(120, world_surface()->h);
}

TEST_F(ScreenFrames, TheTerminalViewShowsA320By240AreaAtFullResolution)
{
  read_terminal(true);
  render_screen(1);
  EXPECT_TRUE(world_view->terminal_mode_active);
  ASSERT_NE(nullptr, world_surface());
  EXPECT_EQ(320, world_surface()->w);
  EXPECT_EQ(240, world_surface()->h);
  const display_area shown = current_display_area();
  // Centred in the 320 lines above the HUD: (640 - 320) / 2 = 160 and (320 - 240) / 2 = 40.
  EXPECT_EQ(160, shown.x);
  EXPECT_EQ(40, shown.y);
  EXPECT_EQ(320, shown.width);
  EXPECT_EQ(240, shown.height);
  EXPECT_FALSE(get_player_terminal_data(0)->flags & _terminal_is_dirty) << "the terminal was drawn";

  read_terminal(false);
  render_screen(1);
  EXPECT_FALSE(world_view->terminal_mode_active);
  EXPECT_EQ(0, current_display_area().x);
  // The world is 320 wide both in the terminal and in the doubled view, so it is the display
  // area's width that tells the two apart.
  EXPECT_EQ(640, current_display_area().width);
  EXPECT_EQ(320, world_surface()->w);
}

TEST_F(ScreenFrames, TheOverheadMapFollowsThePlayersFlag)
{
  if (!map_view_setting())
    GTEST_SKIP() << "the map view is switched off";
  current_player->flags |= _player_shows_overhead_map;
  render_screen(1);
  EXPECT_TRUE(world_view->overhead_map_active);
  // The map is drawn at full resolution, so the surface is twice as wide and high as the 320 by
  // 160 world of the same size 2.
  EXPECT_EQ(640, world_surface()->w);
  EXPECT_EQ(320, world_surface()->h);
  EXPECT_EQ(3, world_view->overhead_map_scale) << "the game map at the screen's scale";
  // The complement is computed as int, hence the cast back to the width of the flags.
  current_player->flags &= uint16(~_player_shows_overhead_map);
  render_screen(1);
  EXPECT_FALSE(world_view->overhead_map_active);
}

TEST_F(ScreenFrames, MessagesStayFor210FramesAndTheEighthReplacesTheOldest)
{
  // There is room for seven messages, and index 0 is the newest. The eighth pushes out "message
  // 1", which leaves "message 2" at index 6.
  for (int i = 1; i <= 8; ++i)
    show_screen_message("message %d", i);
  EXPECT_STREQ("message 8", screen_message_text(0));
  EXPECT_STREQ("message 2", screen_message_text(6));
  render_screen(1);
  std::vector<std::string> drawn = drawn_texts();
  // Each line twice: the shadow, then the text.
  ASSERT_EQ(14u, drawn.size());
  EXPECT_EQ("message 2", drawn[0]);
  EXPECT_EQ("message 2", drawn[1]);
  EXPECT_EQ("message 8", drawn[13]);
  // With the frame already rendered above, these 209 make 210, which is when the countdown of
  // every message reaches 0.
  for (int frame = 1; frame < 210; ++frame)
    render_screen(1);
  EXPECT_EQ(0, screen_message_countdown(0));
  clear_calls();
  show_screen_message("%s", std::string(400, 'x').c_str());
  EXPECT_EQ(255u, strlen(screen_message_text(0))) << "cut to the line's room";
  render_screen(1);
  // Two texts are one line with its shadow, so the seven expired messages are no longer drawn.
  EXPECT_EQ(2u, drawn_texts().size()) << "only the new line";
}

TEST_F(ScreenFrames, TheFrameRateShowsDashesUntilTwentyStampsThenThirty)
{
  fps_display_on = true;
  for (int frame = 1; frame <= 25; ++frame) {
    fake_now += 33;
    clear_calls();
    render_screen(1);
    const std::vector<std::string> drawn = drawn_texts();
    ASSERT_EQ(2u, drawn.size()) << frame;
    // Entry 0 is the shadow, entry 1 the text. Twenty stamps at 33 ms span 19 * 33 = 627 ms, and
    // 20 frames in that time would be 31.90 per second, so the 30.00 shown is an upper limit.
    EXPECT_EQ(frame < 20 ? "--" : "30.00fps", drawn[1]) << frame;
  }
  // Slower frames: the oldest of the 20 stamps 19 frames of 50 ms back.
  for (int frame = 0; frame < 20; ++frame) {
    // Twenty frames replace every stamp of the earlier pace, so the result depends on the new one
    // alone.
    fake_now += 50;
    clear_calls();
    render_screen(1);
  }
  // 20 frames over 19 * 50 = 950 ms: 20000 / 950 = 21.05.
  EXPECT_EQ("21.05fps", drawn_texts()[1]);
  // 20 stamps over 19 frames of 35 ms: 665 ms, still 30.
  for (int frame = 0; frame < 20; ++frame) {
    fake_now += 35;
    clear_calls();
    render_screen(1);
  }
  EXPECT_EQ("30.00fps", drawn_texts()[1]);
  // A mode change empties the ring.
  change_screen_mode(current_screen_mode(), false);
  clear_calls();
  render_screen(1);
  EXPECT_EQ("--", drawn_texts()[1]);
}

TEST_F(ScreenFrames, ThePositionOverlayNamesTheCamera)
{
  position_display_on = true;
  // A full circle is 512 units. 384 lies above 256, so it is folded to 384 - 512 = -128, and -128
  // * 360 / 512 = -90 degrees.
  current_player->facing = 384;
  render_screen(1);
  const std::vector<std::string> drawn = drawn_texts();
  // Six lines, each drawn as shadow and text, so the odd entries are the texts.
  ASSERT_EQ(12u, drawn.size());
  EXPECT_EQ("X       =    0.500", drawn[1]);
  EXPECT_EQ("Polygon =        0", drawn[7]);
  EXPECT_EQ("Yaw     =  -90.000", drawn[9]) << "folded to -255..256";
}

TEST_F(ScreenFrames, ZoomStopsAtItsBoundsAndTunnelVisionNarrowsTheTarget)
{
  // The scale starts at 3, so one step in reaches 4 and three steps out from there reach 1. A
  // refused step returns false and leaves the scale as it is.
  EXPECT_TRUE(overhead_map_zoom_in());
  EXPECT_FALSE(overhead_map_zoom_in()) << "4 is the closest";
  EXPECT_EQ(4, world_view->overhead_map_scale);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(overhead_map_zoom_out());
  EXPECT_FALSE(overhead_map_zoom_out());
  EXPECT_EQ(1, world_view->overhead_map_scale);

  EXPECT_TRUE(switch_tunnel_vision(true));
  EXPECT_TRUE(tunnel_vision_on());
  // Only the target of the field of view is checked, as that is what the switch sets.
  EXPECT_EQ(tunnel_fov_setting(), world_view->target_field_of_view);
  switch_tunnel_vision(false);
  EXPECT_EQ(normal_fov_setting(), world_view->target_field_of_view);
  reset_screen_state();
  EXPECT_EQ(3, world_view->overhead_map_scale);
}

TEST_F(ScreenFrames, ShadingAndTheFullscreenSwitchOutsideAGame)
{
  SDL_Surface* screen = SDL_GetVideoSurface();
  SDL_FillRect(screen, nullptr, 0xFFFF);
  shade_world_window();
  EXPECT_EQ(0u, screen_pixel(0, 0));
  EXPECT_EQ(0xFFFFu, screen_pixel(1, 0));
  // The last pixel of the 640 by 320 view, with column and row both odd, so it belongs to the
  // black half of the pattern.
  EXPECT_EQ(0u, screen_pixel(639, 319));
  EXPECT_EQ(0xFFFFu, screen_pixel(0, 320)) << "not the HUD";

  // The same value does nothing at all; another reopens the display
  // outside the game screen.
  testing::internal::CaptureStdout();
  exit_screen();
  apply_fullscreen_setting(current_screen_mode()->fullscreen);
  const std::string same = testing::internal::GetCapturedStdout();
  // The search starts 30 characters after the start of "exit_screen", so a mode change logged
  // before that point is not mistaken for one made by the setting.
  EXPECT_EQ(std::string::npos, same.find("change_screen_mode_a", same.find("exit_screen") + 30));
  testing::internal::CaptureStdout();
  apply_fullscreen_setting(!current_screen_mode()->fullscreen);
  const std::string other = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, other.find("screen_sdl->change_screen_mode_a(640,480,16)"));
}

TEST_F(ScreenFrames, TheScreenSavesAsABmp)
{
  std::vector<uint8> bmp;
  ASSERT_TRUE(screen_as_bmp(bmp));
  // A BMP starts with a 14 byte file header and a 40 byte information header, so anything longer
  // than 54 holds pixel data or colours as well.
  ASSERT_GT(bmp.size(), 54u);
  EXPECT_EQ('B', bmp[0]);
  EXPECT_EQ('M', bmp[1]);
  // The file size is stored at offset 2, lowest byte first. It is put together byte by byte, so
  // the test does not depend on the machine's own byte order.
  const uint32 stored = uint32(bmp[2]) | uint32(bmp[3]) << 8 | uint32(bmp[4]) << 16 | uint32(bmp[5]) << 24;
  EXPECT_EQ(bmp.size(), size_t(stored));
}

TEST_F(ScreenFrames, ViewSizeRectanglesAndTheirLookups)
{
  screen_rectangle r;
  view_size_destination_rect(0, &r);
  // The view is 320 by 160 at (160, 80), and bottom and right are one past its last pixel: 80 +
  // 160 = 240 and 160 + 320 = 480.
  EXPECT_EQ(80, r.top);
  EXPECT_EQ(160, r.left);
  EXPECT_EQ(240, r.bottom);
  EXPECT_EQ(480, r.right);
  view_size_destination_rect(2, &r);
  EXPECT_EQ(0, r.top);
  EXPECT_EQ(320, r.bottom);
  EXPECT_EQ(640, r.right);
  view_size_destination_rect(3, &r);
  EXPECT_EQ(480, r.bottom);
  EXPECT_EQ(2, GetSizeWithHUD(3));
  EXPECT_EQ(3, GetSizeWithoutHUD(0));
  EXPECT_FALSE(game_window_is_full_screen());
  // The death test runs the statement in a child process, so the failed assertion ends that
  // process and not this one.
  EXPECT_DEATH(GetSizeWithHUD(25), "Size >= 0 && Size < NUMBER_OF_VIEW_SIZES");
}

} // namespace

namespace {

TEST_F(ScreenFrames, WorldColoursAboveEightBitsAreAGreyRampAndAGammaChangeEndsTheFade)
{
  color_table given = color_table();
  given.color_count = 2;
  given.colors[0] = {65535, 0, 0, 0};
  install_world_colors(&given);
  EXPECT_EQ(256, uncorrected_color_table->color_count) << "the given table is not used at 16 bits";
  // Entry i of the ramp is i * 257, which spreads 0 to 255 over the whole 16-bit range: 255 * 257
  // = 65535.
  EXPECT_EQ(257, uncorrected_color_table->colors[1].red);
  EXPECT_EQ(65535, uncorrected_color_table->colors[255].blue);
  EXPECT_EQ(0, memcmp(interface_color_table, uncorrected_color_table, sizeof(color_table)));
  EXPECT_EQ(0, memcmp(visible_color_table, world_color_table, sizeof(color_table)));

  allocate_fade_state();
  set_liquid_fade_effect(2);
  start_world_fade(_fade_big_red);
  // Makes sure the fade is really under way; otherwise the check after the gamma change would pass
  // without proving anything.
  ASSERT_FALSE(screen_fade_done());
  adopt_gamma_level(5);
  EXPECT_EQ(5, current_screen_mode()->gamma_level);
  EXPECT_TRUE(screen_fade_done()) << "the fade ended";
  EXPECT_EQ(NONE, current_liquid_fade_effect()) << "the next liquid update applies it again";
  EXPECT_EQ(0, memcmp(visible_color_table, world_color_table, sizeof(color_table)));
  allocate_fade_state();
}

} // namespace

namespace {

// The world surface's pixels after one frame.
std::vector<uint16> world_after_frame()
{
  render_screen(1);
  const SDL_Surface* s = world_surface();
  std::vector<uint16> pixels;
  // Goes row by row and leaves the padding out, so index i is pixel (i % width, i / width). The
  // result is a copy and keeps this frame when the next one draws over the surface.
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x)
      pixels.push_back(static_cast<const uint16*>(s->pixels)[y * s->pitch / 2 + x]);
  return pixels;
}

TEST_F(ScreenFrames, TheCrosshairIsDrawnIntoTheWorldViewOnly)
{
  crosshair_data* settings = get_crosshair_settings();
  // The settings are shared by the whole program, so they are kept here and put back at the end of
  // the test.
  const crosshair_data kept = *settings;
  settings->color = {0xFFFF, 0x8000, 0x1000};
  settings->thickness = 2;
  settings->from_center = 3;
  settings->length = 6;
  crosshair_set_on(false);
  const std::vector<uint16> plain = world_after_frame();
  crosshair_set_on(true);
  const std::vector<uint16> crossed = world_after_frame();
  ASSERT_EQ(plain.size(), crossed.size());
  size_t changed = 0, far_from_centre = 0;
  for (size_t i = 0; i < plain.size(); ++i)
    if (plain[i] != crossed[i]) {
      ++changed;
      // 320 is the world's width at size 2, and (160, 80) is its centre. The arms start 3 from the
      // centre and are 6 long, so a radius of 40 leaves ample room.
      const int x = int(i % 320), y = int(i / 320);
      far_from_centre += (x - 160) * (x - 160) + (y - 80) * (y - 80) > 40 * 40;
    }
  EXPECT_GT(changed, 0u);
  EXPECT_EQ(0u, far_from_centre);

  read_terminal(true);
  render_screen(1);
  // A terminal is drawn only when marked. Without the mark before each of the two frames, the
  // surface would just keep its old pixels and the comparison would show nothing.
  mark_terminal_dirty(0);
  const std::vector<uint16> terminal_crossed = world_after_frame();
  crosshair_set_on(false);
  mark_terminal_dirty(0);
  const std::vector<uint16> terminal_plain = world_after_frame();
  EXPECT_TRUE(terminal_crossed == terminal_plain) << "no crosshair over the terminal";
  read_terminal(false);
  *settings = kept;
}

} // namespace

// A script camera takes the frame's view and hides the weapons in hand;
// Use_Camera 0 gives both back to the player.
TEST_F(ScreenFrames, AScriptCameraTakesTheViewAndUseCameraZeroGivesItBack)
{
  // The first procedure sets the camera up at the start of the level. The second waits for an item
  // event, so the test can choose when the view is given back.
  const std::string script = "_procedure init\n"
                             "Init_Cameras 1\nUse_Camera 1\nSet_Camera_Pos 0.25 0.75 0.5\nSet_Camera_YP 90 0\nEnd\n"
                             "_procedure got_item\nUse_Camera 0\nEnd\n";
  ASSERT_EQ(1, load_script_text(script.data(), script.size()));
  run_script_level_events(false);
  render_screen(1);
  // One world unit is 1024, so 0.25, 0.75 and 0.5 become 256, 768 and 512. The yaw of 90 degrees
  // is a quarter of 512, which is 128.
  EXPECT_EQ(256, world_view->origin.x);
  EXPECT_EQ(768, world_view->origin.y);
  EXPECT_EQ(512, world_view->origin.z);
  EXPECT_EQ(0, world_view->origin_polygon_index);
  EXPECT_EQ(128, world_view->yaw);
  EXPECT_FALSE(world_view->weapons_in_hand_shown);

  raise_got_item_event(1);
  // The tick comes between the event and the frame, so that Use_Camera 0 has run before the view
  // is set up again.
  run_script_tick();
  render_screen(1);
  EXPECT_EQ(current_player->camera_location.x, world_view->origin.x);
  EXPECT_EQ(current_player->camera_location.y, world_view->origin.y);
  EXPECT_EQ(current_player->facing, world_view->yaw);
  EXPECT_TRUE(world_view->weapons_in_hand_shown);
}
