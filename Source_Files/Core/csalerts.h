// Fatal checks, warnings, user alerts and the pending game error.
#ifndef CORVANE_CSALERTS_H
#define CORVANE_CSALERTS_H

#include <functional>
#include <string>
#include <vector>

#include "cstypes.h"

// Alert kinds.
enum { infoError = 0, fatalError = 1 };
typedef int16 alert_kind;

// Pending game error types and the game error codes.
enum { systemError = 0, gameError = 1, NUMBER_OF_TYPES = 2 };
enum {
  errNone = 0,
  errMapFileNotSet = 1,
  errIndexOutOfRange = 2,
  errTooManyOpenFiles = 3,
  errUnknownWadVersion = 4,
  errWadIndexOutOfRange = 5,
  errServerDied = 6,
  errUnsyncOnLevelChange = 7,
  NUMBER_OF_GAME_ERRORS = 8
};

[[noreturn]] void assertion_failure(const char* file, long line, const char* message);
void warning_report(const char* file, long line, const char* message);
[[noreturn]] void vhalt(const char* text);
void vpause(const char* text);
[[noreturn]] void halt();
void pause_debug();

void show_string_set_alert(alert_kind kind, int16 string_set, int16 index, int error_code);
// How many alerts have been shown since start, in a dialog or on standard
// error: whether a step told the user of its own failure.
uint32 alerts_shown();
// The message in the alert's dialog form while a screen is open, else on
// standard error; a fatal alert then ends the program with status 1.
void show_alert_dialog(const char* message, alert_kind kind);

// The dialog form of alerts, which the dialogs install at start-up; returns
// the form it replaces (null: none, alerts go to standard error).
typedef void (*alert_dialog_form)(const char* message, alert_kind kind);
alert_dialog_form set_alert_dialog_form(alert_dialog_form form);

// The alert dialog's text column, in pixels.
const int ALERT_LINE_WIDTH = 320;

// Breaks an alert message into the lines the alert dialog shows: each at most
// max_width pixels wide by advance() of its characters, broken at the last
// blank that fits (the blank is dropped), or hard at the limit when no blank
// fits; a line holds at least one character.
std::vector<std::string> break_alert_message(const char* message, int max_width,
                                             const std::function<int(uint8)>& advance);

// A data file the program refuses or goes on without, told to the player
// in his words once per file (kind and path) and run, on standard error and
// in the log: "The <kind> "<path>" <problem>; <consequence>."  A leading
// "./" of the path is not shown.
void report_data_file_problem(const char* kind, const char* path, const char* problem, const char* consequence);

void game_error_set(int16 type, int16 code);
int16 game_error_get(int16* type = nullptr);
bool game_error_pending();
void game_error_clear();

// Fatal check of our own invariants: "Assertion failed: " and the expression.
#define vassert(expr) \
  ((expr) ? (void)0 : assertion_failure(CS_FILE, __LINE__, "Assertion failed: " #expr))
// Fatal check with a text of the caller's (often formatted into shared_text_buffer).
#define vassert_msg(expr, message) \
  ((expr) ? (void)0 : assertion_failure(CS_FILE, __LINE__, (message)))
// A precondition reported as the C library's assert reports one (program,
// file, line, function, "Assertion `expression' failed."), then the program
// aborts; unlike assert it holds in release builds too.
[[noreturn]] void system_assertion_failure(const char* expression, const char* file, unsigned line,
                                           const char* function);
#define system_assert_as(expr, text) \
  ((expr) ? (void)0 : system_assertion_failure((text), __FILE__, __LINE__, __PRETTY_FUNCTION__))
#define system_assert(expr) system_assert_as(expr, #expr)
// Warning: reported, then the program goes on.
#define vwarn(expr, message) \
  ((expr) ? (void)0 : warning_report(CS_FILE, __LINE__, (message)))

#endif
