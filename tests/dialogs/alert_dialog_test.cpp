// The alerts' dialog form: title, message lines and button, in that order.
#include <gtest/gtest.h>

#include <string>

#include "alert_dialog.h"
#include "sdl_dialogs.h"

namespace {

TEST(AlertDialog, TitleLinesAndButtonFollowTheKind)
{
  // The dialog shows one text per line: title, the message broken at the
  // 320-pixel column (6-pixel glyphs: 53 to a line), the button.
  const std::string long_message = std::string(50, 'a') + " " + std::string(10, 'b');
  const struct {
    alert_kind kind;
    std::string message;
    std::string shown;
  } cases[] = {
      {infoError, "Short text.", "WARNING\nShort text.\n[OK]\n"},
      {fatalError, "Short text.", "ERROR\nShort text.\n[QUIT]\n"},
      {infoError, long_message, "WARNING\n" + std::string(50, 'a') + "\n" + std::string(10, 'b') + "\n[OK]\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    run_alert_dialog(c.message.c_str(), c.kind);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.shown);
    EXPECT_EQ(top_dialog, nullptr);
  }
}

} // namespace
