// The HUD buffer: made in the display's format by the first update after
// the display opens, made again after it is released.
#include <gtest/gtest.h>

#include <SDL.h>

#include "HUDRenderer_SW.h"
#include "game_window.h"
#include "hud_fixture.h"
#include "standin_records.h"

namespace {

class HudBuffer : public HudWorld {
protected:
  void SetUp() override
  {
    HudWorld::SetUp();
    ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO));
    ASSERT_NE(nullptr, SDL_SetVideoMode(640, 480, 16, SDL_SWSURFACE));
  }
  void TearDown() override
  {
    // Undoes SetUp in reverse: the buffer is released while SDL video is still open, and the world
    // goes last.
    release_hud_buffer();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    HudWorld::TearDown();
  }
};

TEST_F(HudBuffer, UpdatesMakeTheBufferAndAskForItsBlit)
{
  release_hud_buffer();
  clear_interface_and_screen_records();
  // Leaves nothing to draw: option 0x20 turns the motion sensor off, one tick takes the oxygen
  // countdown from 60 to 59, short of the redraw below 0, and zeroed interface flags hold no
  // inventory mark. The buffer must still be made.
  dynamic_world->game_information.game_options = 0x20;
  hud_oxygen_countdown = 60;
  player(0)->interface_flags = 0;
  update_hud(1);
  ASSERT_NE(nullptr, HUD_Buffer);
  EXPECT_EQ(640, HUD_Buffer->w);
  EXPECT_EQ(480, HUD_Buffer->h);
  EXPECT_EQ(SDL_GetVideoSurface()->format->BitsPerPixel, HUD_Buffer->format->BitsPerPixel);
  EXPECT_TRUE(interface_calls_of(interface_call::hud_blit_flagged).empty()) << "nothing was drawn";

  flag_energy_redraw();
  update_hud(1);
  // The records are not cleared between updates, so the counts add up: 1 after the marked energy
  // bar, 2 after the forced update.
  EXPECT_EQ(1u, interface_calls_of(interface_call::hud_blit_flagged).size());
  update_hud(NONE);
  EXPECT_EQ(2u, interface_calls_of(interface_call::hud_blit_flagged).size()) << "a forced update always";

  SDL_Surface* first = HUD_Buffer;
  update_hud(1);
  EXPECT_EQ(first, HUD_Buffer) << "kept between updates";
  release_hud_buffer();
  EXPECT_EQ(nullptr, HUD_Buffer);
  update_hud(1);
  EXPECT_NE(nullptr, HUD_Buffer) << "made again after the display was reopened";
}

} // namespace
