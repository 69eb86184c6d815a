// Fatal checks, warnings, user alerts and the pending game error.
#include "csalerts.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "Logging.h"
#include "csstrings.h"

namespace {

// Shared by assertion_failure and warning_report; each call overwrites it.
const size_t FAILURE_TEXT_SIZE = 300;
char failure_text[FAILURE_TEXT_SIZE];

const size_t ALERT_ENTRY_SIZE = 256;
const size_t ALERT_MESSAGE_SIZE = 300;

alert_dialog_form dialog_form = nullptr;
uint32 alert_count = 0;

// A code of errNone means that nothing is pending, whatever the type says.
int16 pending_error_type = systemError;
int16 pending_error_code = errNone;

[[noreturn]] void abort_after_logging()
{
  // abort() flushes no stream: push the log line out first.
  flush_log_file();
  abort();
}

} // namespace

// Writes to standard error only; unlike vhalt, it puts no line in the log.
void system_assertion_failure(const char* expression, const char* file, unsigned line, const char* function)
{
  std::fprintf(stderr, "%s: %s:%u: %s: Assertion `%s' failed.\n", program_invocation_short_name, file, line, function,
               expression);
  std::fflush(stderr);
  std::abort();
}

// The message is formatted into a buffer of its own, so it may itself lie in shared_text_buffer.
// Texts beyond 299 characters are cut.
void assertion_failure(const char* file, long line, const char* message)
{
  snprintf(failure_text, sizeof(failure_text), "%s:%ld: %s", file, line, message);
  vhalt(failure_text);
}

void warning_report(const char* file, long line, const char* message)
{
  snprintf(failure_text, sizeof(failure_text), "%s:%ld: %s", file, line, message);
  vpause(failure_text);
}

void vhalt(const char* text)
{
  logFatal("vhalt: %s", text);
  fprintf(stderr, "vhalt %s\n", text);
  abort_after_logging();
}

void vpause(const char* text)
{
  logWarning("vpause: %s", text);
  fprintf(stderr, "vpause %s\n", text);
}

void halt()
{
  logFatal("halt called");
  fputs("halt\n", stderr);
  abort_after_logging();
}

void pause_debug()
{
  logDebug("pause_debug called");
  fputs("pause\n", stderr);
}

// Each pass of the outer loop measures one line from start and then moves start past it. With
// every character 1 wide and a limit of 5, "ab cd ef" gives "ab cd" and "ef". A null or empty
// message gives no lines.
std::vector<std::string> break_alert_message(const char* message, int max_width,
                                             const std::function<int(uint8)>& advance)
{
  std::vector<std::string> lines;
  const std::string text(message ? message : "");
  const size_t length = text.size();
  size_t start = 0;
  while (start < length) {
    int width = 0;
    size_t position = start;
    size_t last_blank = std::string::npos; // a blank with something shown before it
    bool seen_character = false;
    while (position < length) {
      // The blank is noted before the width test, so a blank that itself overflows still counts as
      // a break and the word that exactly fills the line stays whole. Leading blanks are not
      // noted, as breaking there would give an empty line.
      const char c = text[position];
      if (c == ' ' && seen_character)
        last_blank = position;
      if (c != ' ')
        seen_character = true;
      const int w = advance(static_cast<uint8>(c));
      // The first character always goes in, so a glyph wider than the column
      // cannot stall the loop.
      if (position > start && width + w > max_width)
        break;
      width += w;
      ++position;
    }
    if (position == length) {
      lines.push_back(text.substr(start));
      break;
    }
    if (last_blank != std::string::npos) {
      // A run of blanks before the break is dropped as well, so the line does not end in blanks.
      size_t end = last_blank;
      while (end > start && text[end - 1] == ' ')
        --end;
      lines.push_back(text.substr(start, end - start));
      start = last_blank + 1;
    } else {
      // No blank fits: break the word at the limit.
      lines.push_back(text.substr(start, position - start));
      start = position;
    }
    // Later lines start at a character, and blanks left at the end of the message add no empty
    // line; blanks that open the message are kept.
    while (start < length && text[start] == ' ')
      ++start;
  }
  return lines;
}

// The entry buffer holds the longest copy get_cstring_copy makes, 255 characters and the zero.
// Logging comes before the dialog because a fatal alert does not return. The message shows the
// full code but the log its low 16 bits: 65535 is logged as -1.
void show_string_set_alert(alert_kind kind, int16 string_set, int16 index, int error_code)
{
  char entry[ALERT_ENTRY_SIZE];
  entry[0] = '\0';
  get_cstring_copy(entry, string_set, index);
  entry[ALERT_ENTRY_SIZE - 1] = '\0';

  char message[ALERT_MESSAGE_SIZE];
  snprintf(message, sizeof(message), "%s (error %d)", entry, error_code);

  // The log shows the code as the 16-bit number the alert IDs are.
  const int16 id = static_cast<int16>(error_code);
  if (kind == fatalError)
    logFatal("fatal alert (ID=%hd): %s", id, entry);
  else
    logError("alert (ID=%hd): %s", id, entry);

  show_alert_dialog(message, kind);
}

uint32 alerts_shown() { return alert_count; }

// The returned form lets a caller put the earlier one back.
alert_dialog_form set_alert_dialog_form(alert_dialog_form form)
{
  alert_dialog_form previous = dialog_form;
  dialog_form = form;
  return previous;
}

// The count goes up before anything is shown, and it does so for both output routes. A fatal alert
// does not return to its caller.
void show_alert_dialog(const char* message, alert_kind kind)
{
  const bool fatal = (kind == fatalError);
  if (!message)
    message = "";
  ++alert_count;

  if (SDL_GetVideoSurface() == nullptr || dialog_form == nullptr)
    fprintf(stderr, "%s: %s\n", fatal ? "FATAL" : "INFO", message);
  else
    dialog_form(message, kind);

  if (fatal)
    exit(1); // the ordinary exit, so the exit handlers run
}

void report_data_file_problem(const char* kind, const char* path, const char* problem, const char* consequence)
{
  static std::set<std::string> reported;
  if (!path)
    path = "";
  if (strncmp(path, "./", 2) == 0)
    path += 2;
  // The newline keeps kind and path apart in the key, so different pairs do not run together. The
  // leading "./" is already gone, so "./Map" and "Map" count as one file.
  if (!reported.insert(std::string(kind) + '\n' + path).second)
    return;
  // The path is the file's own name: it goes in as text, never as a format.
  logError("The %s \"%s\" %s; %s.", kind, path, problem, consequence);
  flush_log_file();
  fprintf(stderr, "The %s \"%s\" %s; %s.\n", kind, path, problem, consequence);
}

// Replaces whatever error was pending. Only codes of type gameError are range-checked; system
// error codes are stored as they come.
void game_error_set(int16 type, int16 error_code)
{
  vassert(type>=0 && type<NUMBER_OF_TYPES);
  pending_error_type = type;
  pending_error_code = error_code;
  if (type == gameError)
    vassert(error_code>=0 && error_code<NUMBER_OF_GAME_ERRORS);
}

// Reading does not clear the error: it stays pending until game_error_clear or the next
// game_error_set.
int16 game_error_get(int16* type)
{
  if (type)
    *type = pending_error_type;
  return pending_error_code;
}

bool game_error_pending()
{
  return pending_error_code != errNone;
}

void game_error_clear()
{
  pending_error_type = systemError;
  pending_error_code = errNone;
}
