// Composing a frame allocates nothing once the first frame made the world
// surface: the view record, the bitmap header's rows, the overlay texts and
// the messages all have their room.  (The renderer's own frames are counted
// in frame_allocations_test.cpp.)
#include <gtest/gtest.h>

#include <SDL.h>

#include "../world/game_fixture.h"
#include "counted_allocations.h"
#include "main_loop.h"
#include "screen.h"

namespace {

class ScreenFrameAllocations : public GameFixture {
protected:
  void SetUp() override
  {
    GameFixture::SetUp();
    ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
    screen_mode_data mode = screen_mode_data();
    mode.size = 2;
    mode.bit_depth = 16;
    mode.gamma_level = 2;
    testing::internal::CaptureStdout();
    initialize_screen(&mode);
    choose_map(write_map({exit_room("One", 256)}));
    ASSERT_TRUE(start_single_game(0));
    enter_screen();
    testing::internal::GetCapturedStdout();
  }
  void TearDown() override
  {
    fps_display_on = false;
    position_display_on = false;
    release_world_surface();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    GameFixture::TearDown();
  }
};

TEST_F(ScreenFrameAllocations, FramesAfterTheFirstAllocateNothing)
{
  for (const bool high : {false, true}) {
    screen_mode_data mode = *current_screen_mode();
    mode.high_resolution = high;
    change_screen_mode(&mode, false);
    fps_display_on = true;
    render_screen(1);
    clear_interface_and_screen_records();
    show_screen_message("%s", "a message");
    // The world's recorder keeps every call it hears: it is not counted.
    heard.set_keeping(false);
    allocation_count counted;
    for (int frame = 0; frame < 30; ++frame)
      render_screen(1);
    const size_t made = counted.count();
    heard.set_keeping(true);
    clear_interface_and_screen_records();
    EXPECT_EQ(0u, made) << (high ? "high resolution" : "doubled");
  }
}

} // namespace
