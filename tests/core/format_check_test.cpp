// Replacement texts for built-in formats: accepted only when their
// conversions take the same arguments as the built-in text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TextStrings.h"
#include "builtin_strings.h"

namespace {

// One row of the table below. accepted is the expected answer when candidate is offered in place
// of builtin.
struct match_case {
  const char* builtin;
  const char* candidate;
  bool accepted;
};

const match_case match_cases[] = {
    // same conversions, other words
    {"%d flags", "%d drapeaux", true},
    {"Checkpoint %d was not found!", "Kein Kontrollpunkt %d!", true},
    {"%s's team", "team of %s", true},
    {"Total Kills: %d (%.2f kpm)", "Kills %d, %.1f a minute", true},
    {"%d", "100%% of %d", true},
    // flags, width and precision may differ
    {"%d:%02d", "%d:%2d", true},
    {"%d:%02d", "%-5d:%+03d", true},
    {"%d:%02d", "% d:%#d", true},
    {"%d", "%255d", true},
    {"%s", "%.40s", true},
    {"%.2f", "%f", true},
    // strftime texts: same conversions in the same order
    {"%H%M %m.%d.%Y", "%H:%M %m/%d/%Y", true},
    {"%H%M %m.%d.%Y", "%H%M %m.%d.%Y", true},
    {"%H%M %m.%d.%Y", "%d.%m.%Y %H%M", false},
    {"%H%M %m.%d.%Y", "%H%M %m.%d.%Y %Z", false},
    {"%H%M %m.%d.%Y", "%H%M %m.%d.%Y%n", false},
    {"%H%M %m.%d.%Y", "%EH%M %m.%d.%Y", false},
    // missing, extra, reordered or retyped conversions
    {"%d flags", "flags", false},
    {"%d flags", "%d flags %d", false},
    {"%d flags", "%s flags", false},
    {"%d flags", "%ld flags", false},
    {"%d flags", "%hd flags", false},
    {"%d flags", "%lld flags", false},
    {"%d (%.2f)", "%.2f (%d)", false},
    {"%s's team", "%d", false},
    {"%d", "%%d", false},
    // writes through a pointer, extra arguments, positions
    {"%d", "%n", false},
    {"%d", "%d%n", false},
    {"%d", "%hhn%d", false},
    {"%d", "%*d", false},
    {"%d", "%.*d", false},
    {"%d", "%1$d", false},
    // oversized fields and malformed conversions
    {"%d", "%256d", false},
    {"%d", "%.256d", false},
    {"%d", "%99999999999999999999d", false},
    {"%d", "%d %", false},
    {"%d", "%d%", false},
    {"%d", "%-", false},
    {"%d", "%!d", false},
    {"%d", "%'d", false},
    // plain texts
    {"Team", "Equipe", true},
    {"Team", "100%%", true},
    {"Team", "%s", false},
};

TEST(FormatConversionsMatch, TableOfReplacements)
{
  // EXPECT rather than ASSERT lets every row run, so one pass reports all wrong rows with both
  // texts.
  for (const match_case& c : match_cases)
    EXPECT_EQ(format_conversions_match(c.builtin, c.candidate), c.accepted)
        << "\"" << c.builtin << "\" replaced by \"" << c.candidate << "\"";
  // A null on either side is refused, never taken as a text without conversions.
  EXPECT_FALSE(format_conversions_match("%d", nullptr));
  EXPECT_FALSE(format_conversions_match(nullptr, "%d"));
}

// True when the text holds a conversion ("%%" is none).
bool has_conversion(const char* text)
{
  // Resuming at p + 2 steps over both characters of "%%". In "100%% of %d" the first hit is at 3,
  // the search goes on from 5 and finds the "%d" at 9. Going on from p + 1 would take the second
  // percent sign, followed by a space, for a conversion. The step cannot pass the terminator,
  // because a lone "%" at the end already returns true.
  for (const char* p = strchr(text, '%'); p; p = strchr(p + 2, '%')) {
    if (p[1] != '%')
      return true;
  }
  return false;
}

TEST(StringEntryIsFormat, FollowsTheBuiltInTexts)
{
  int formats = 0;
  for (int set_id = 128; set_id <= 200; ++set_id) {
    for (int index = 0; index < 256; ++index) {
      const char* text = get_builtin_string(set_id, index);
      if (!text) {
        // An index without a built-in text must not count as a format. The continue also keeps the
        // null pointer away from has_conversion, whose strchr needs a real string.
        EXPECT_FALSE(string_entry_is_format(set_id, index)) << set_id << "/" << index;
        continue;
      }
      EXPECT_EQ(string_entry_is_format(set_id, index), has_conversion(text))
          << set_id << "/" << index << " \"" << text << "\"";
      // A format must at least accept its own text, otherwise an unchanged replacement would be
      // refused.
      if (string_entry_is_format(set_id, index)) {
        ++formats;
        EXPECT_TRUE(format_conversions_match(text, text)) << text;
      }
    }
  }
  // The fixed total keeps the loop from passing with nothing compared, as it would if no built-in
  // text were found. Adding or removing a built-in text with conversions in the scanned range
  // means changing this number.
  EXPECT_EQ(formats, 15);
  EXPECT_FALSE(string_entry_is_format(3180, 0));
  EXPECT_FALSE(string_entry_is_format(128, -1));
}

TEST(StringReplacementAllowed, ChecksFormatsAgainstTheBuiltInText)
{
  // Entries that are not formats take any candidate here, even one with "%n". For formats the
  // candidate has to fit the built-in text, so a null is refused.
  const struct {
    int16 set_id;
    int16 index;
    const char* candidate;
    bool allowed;
  } cases[] = {
      {128, 24, "Kontrollpunkt %d fehlt!", true},
      {128, 24, "Checkpoint %s was not found!", false},
      {128, 25, "Picture %d%n", false},
      {135, 9, "%H:%M %d.%m.%Y", false},
      {135, 9, "%H:%M %m/%d/%Y", true},
      {140, 1, "%d min %02d s", true},
      {140, 1, "%d", false},
      {140, 3, "%s%s%s", true},    // a label, never a format
      {142, 0, "Joined '%s'.", true},
      {142, 0, "Joined.", false},
      {153, 7, " and %d suicides", true},
      {153, 7, " and %d suicides %d", false},
      {153, 12, "%s team", true},
      {153, 13, "%n", true},       // a label
      {128, 23, "100% %n", true},  // an alert text, shown through "%s"
      {3180, 0, "%s%n", true},     // not built in
      {128, 24, nullptr, false},
  };
  // A null candidate is printed as "(null)" because a null char pointer must not be streamed.
  for (const auto& c : cases)
    EXPECT_EQ(string_replacement_allowed(c.set_id, c.index, c.candidate), c.allowed)
        << c.set_id << "/" << c.index << " \"" << (c.candidate ? c.candidate : "(null)") << "\"";
}

TEST(StringReplacementAllowed, ComparesWithTheBuiltInTextNotTheStoredOne)
{
  // The stored text now has no conversion. A check against it would give the opposite answer to
  // both expectations below.
  put_string_in_set(128, 24, "no number here");
  EXPECT_TRUE(string_replacement_allowed(128, 24, "Checkpoint %d"));
  EXPECT_FALSE(string_replacement_allowed(128, 24, "no number here"));
  // The stored sets outlive this test, so the built-in ones are installed again. The EXPECT lines
  // above do not return early, so this also runs after a failure.
  install_builtin_string_sets();
}

} // namespace
