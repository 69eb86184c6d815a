// The progress dialog as the player sees it, for tests of the code that
// opens it: while a watch lives the dialogs are set up on SDL's display
// (the dummy one in tests) with the sample fonts and the built-in theme, and
// the message of every dialog of one text line is read at each pass of its
// pump.
//
//   progress_watch watch;
//   load_needed_collections(true);
//   EXPECT_EQ(watch.messages(), std::vector<std::string>{"Loading collections."});
//   EXPECT_FALSE(watch.dialog_open());
#ifndef CORVANE_TESTS_PROGRESS_WATCH_H
#define CORVANE_TESTS_PROGRESS_WATCH_H

#include <string>
#include <vector>

class dialog;

class progress_watch {
public:
  progress_watch();
  ~progress_watch();
  progress_watch(const progress_watch&) = delete;
  progress_watch& operator=(const progress_watch&) = delete;

  // The messages shown, in order; a dialog showing the same message at
  // several passes counts once.
  const std::vector<std::string>& messages() const { return shown; }
  // How many dialogs were seen showing one: a dialog that follows another
  // at the same address counts with it.
  int dialogs_seen() const { return dialog_count; }
  // Whether a dialog is open now.
  bool dialog_open() const;
  void clear();

private:
  void on_pass(dialog& d);
  std::vector<std::string> shown;
  int dialog_count = 0;
  const dialog* last_dialog = nullptr;
  std::string last_message;
  bool video_started = false;
};

#endif
