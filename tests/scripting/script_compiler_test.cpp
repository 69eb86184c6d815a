/*
 * Compiles small script texts and compares what comes out: the instruction records, the start of
 * each trap's procedure, the list of errors and the error report file. A table of texts covers the
 * form of records, labels, numbers and cut-off lengths, with whole lists compared at once.
 * Directives and errors are then checked through the trap and error accessors. The report tests
 * point preferences_dir to a scratch folder first, because the report is written during the load
 * itself.
 */
#include <cmath>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "csalerts.h"
#include "fork_fixtures.h"
#include "script_fixture.h"

// Found by the comparisons of gtest and of std::vector.
static bool operator==(const compiled_instruction& a, const compiled_instruction& b)
{
  // Floats are compared exactly: operands are stored, not computed, and an infinity equals itself,
  // which the 1e39 case relies on.
  return a.opcode == b.opcode && a.mode == b.mode && a.op1 == b.op1 && a.op2 == b.op2 && a.op3 == b.op3;
}

// Argument-dependent lookup finds this only in the namespace of compiled_instruction, so it has to
// stay outside the anonymous one. Without it a failed case would show bytes instead of fields.
static void PrintTo(const compiled_instruction& i, std::ostream* out)
{
  *out << "{" << i.opcode << ", " << i.mode << ", " << i.op1 << ", " << i.op2 << ", " << i.op3 << "}";
}

namespace {

using Compiler = ScriptTest;

// Marks the slot behind the last operand given; slots after it stay 0. Jump 3 gives 3, NO, 0,
// while three operands fill the record and leave no mark.
const float NO = SCRIPT_NO_OPERAND;

TEST_F(Compiler, TextsGiveTheirInstructionRecords)
{
  // Seven characters more than a token keeps, so it and a label of 63 letters become one name. The
  // later label holds for both jumps, the earlier one included, so both go to 2.
  const std::string long_label(70, 'a');
  const struct {
    const char* what;
    // In the 255 case, Jump and 251 spaces fill the line exactly, so the 7 is dropped and the next
    // line still starts at Jump 8.
    std::string text;
    // The second field, the mode, adds 1 when the first operand is a variable and 2 when the
    // second is. Set other count gives 3, with variables numbered in order of definition: count is
    // 0 and other is 1.
    std::vector<compiled_instruction> records;
  } cases[] = {
      {"names ignore case", "JUMP 3\njump 3\nJump 3 4 5 6\n",
       {{5, 0, 3, NO, 0}, {5, 0, 3, NO, 0}, {5, 0, 3, 4, 5}}},
      {"labels forward and backward", "start: Jump end\nDebug_Message 1\nend: Jump start\n",
       {{5, 0, 2, NO, 0}, {93, 0, 1, NO, 0}, {5, 0, 0, NO, 0}}},
      {"a label alone names the next instruction", "Debug_Message\nhere:\n\nJump here\n",
       {{93, 0, NO, 0, 0}, {5, 0, 1, NO, 0}}},
      {"Define labels are variables", "count: Define 5\nother: Def 0\nAdd count 1\nSet other count\nIf_< 2 count 0\n",
       {{13, 0, 5, NO, 0}, {13, 0, 0, NO, 0}, {14, 1, 0, 1, NO}, {17, 3, 1, 0, NO}, {21, 2, 2, 0, 0}}},
      {"a label shadows a constant", "shotgun: Debug_Message\nDebug_Message shotgun _ITEM_MAGNUM TRUE\n",
       {{93, 0, NO, 0, 0}, {93, 0, 0, 1, 1}}},
      {"operands that name nothing are 0", "Jump nowhere\nJump 2.5e1x\nJump -.5\nJump +7.\nJump inf\nJump 0x10\n",
       {{5, 0, 0, NO, 0}, {5, 0, 25, NO, 0}, {5, 0, -0.5f, NO, 0}, {5, 0, 7, NO, 0}, {5, 0, 0, NO, 0},
        {5, 0, 0, NO, 0}}},
      {"Wait_Ticks with no operand", "Wait_Ticks\n", {{3, 0, NO, 0, 0}}},
      {"numbers past the floats' range", "Debug_Message 1e39 -1e39 3.4e38\n", {{93, 0, INFINITY, -INFINITY, 3.4e38f}}},
      {"commas, tabs and comments", "Jump\t1,2 , 3 # a comment: no label\n# only a comment\n",
       {{5, 0, 1, 2, 3}}},
      {"no last line feed", "Jump 1\nJump 2", {{5, 0, 1, NO, 0}, {5, 0, 2, NO, 0}}},
      {"carriage returns", "Jump 1\r\nJump 2\rJump 3\r\n", {{5, 0, 1, NO, 0}, {5, 0, 2, NO, 0}, {5, 0, 3, NO, 0}}},
      {"0x11 ends the text", "Jump 1\x11Jump 2\n", {{5, 0, 1, NO, 0}}},
      {"leading colons and non-letters before a label", "End\n::  9x: Jump x\n", {{27, 0, NO, 0, 0}, {5, 0, 1, NO, 0}}},
      {"an unknown mnemonic", "Jump 1\nLeap 1 2\nEnd\n", {{5, 0, 1, NO, 0}, {0, 0, 1, 2, NO}, {27, 0, NO, 0, 0}}},
      {"directives are not instructions", "_procedure idle\nEnd\n_report_errors false\nEnd\n",
       {{27, 0, NO, 0, 0}, {27, 0, NO, 0, 0}}},
      {"long lines are cut at 255", "Jump" + std::string(251, ' ') + "7\nJump 8\n", {{5, 0, NO, 0, 0}, {5, 0, 8, NO, 0}}},
      {"long tokens are cut at 63", "End\n" + long_label + ": Jump " + long_label + "\n" + std::string(63, 'a') +
                                        ": Jump " + long_label + "\n",
       {{27, 0, NO, 0, 0}, {5, 0, 2, NO, 0}, {5, 0, 2, NO, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The ASSERT inside load returns from load alone, so after a failed compile the comparison
    // below still runs.
    load(c.text);
    EXPECT_EQ(c.records, instructions());
  }
}

TEST_F(Compiler, DirectivesDefineTrapsAndErrorsCarryTheirLines)
{
  load("_procedure IDLE\n"       // replaced below
       "End\n"                   // 0
       "_procedure got_item\n"   //
       "Get_My_Value 1\n"        // 1
       "_procedure idle\n"       //
       "Leap\n"                  // 2: error 1, line 3
       "_procedure nothing\n"    // error 7, line 4
       "_report_errors maybe\n"  // error 7, line 4
       "_frobnicate\n"           // error 2, line 4
       "End\n");                 // 3
  // Leap keeps its slot although it did not compile; dropping it would shift the indexes of labels
  // and traps behind it.
  EXPECT_EQ(4u, instructions().size());
  // The first directive gave start 0 and the later one gives 2. Compiling leaves the trap unarmed.
  const script_event_trap& idle = script_trap(_trap_idle);
  EXPECT_TRUE(idle.has_procedure);
  EXPECT_EQ(2, idle.start) << "the later directive holds";
  EXPECT_EQ(2, idle.current);
  EXPECT_FALSE(idle.armed);
  EXPECT_EQ(1, script_trap(_trap_got_item).start);
  EXPECT_FALSE(script_trap(_trap_load).has_procedure);
  // Errors are kept in text order, several on one line number if need be. An unknown event and a
  // switch that is neither true nor false share one kind.
  const std::vector<std::pair<int16, int16>> expected = {
      {_script_invalid_instruction, 3}, {_script_bad_arguments, 4}, {_script_bad_arguments, 4}, {_script_invalid_directive, 4}};
  std::vector<std::pair<int16, int16>> errors;
  for (const script_compile_error& e : script_compile_errors())
    errors.push_back({e.kind, e.line});
  EXPECT_EQ(expected, errors);
}

class CompilerReport : public ScriptTest {
protected:
  void SetUp() override
  {
    ScriptTest::SetUp();
    // Kept before the next line overwrites it, so that TearDown can put it back while the scratch
    // folder still exists.
    kept = preferences_dir;
    preferences_dir = FileSpecifier(folder.path());
  }
  void TearDown() override
  {
    preferences_dir = kept;
    ScriptTest::TearDown();
  }
  std::string report() const
  {
    const bytes data = read_bytes(folder.file("vhuultran_error_report.txt"));
    return std::string(data.begin(), data.end());
  }
  bool report_exists() const { return path_exists(folder.file("vhuultran_error_report.txt")); }

  ScratchFolder folder;
  FileSpecifier kept;
};

TEST_F(CompilerReport, TheReportSwitchWritesEveryErrorWithItsLine)
{
  // Contents that no report holds tell replacing from appending.
  write_bytes(folder.file("vhuultran_error_report.txt"), {'o', 'l', 'd', '\n', 'o', 'l', 'd', '\n'});
  load("_report_errors TRUE\n"
       "Jump 1\n"
       "Leap 1\n"
       "_procedure sometime\n"
       "End");
  EXPECT_EQ("Invalid Instruction Error, Line 2\n"
            "Bad Arguments Error, Line 3\n",
            report())
      << "the old contents replaced";
}

TEST_F(CompilerReport, NoReportWithTheSwitchOffOrNoErrors)
{
  // The switch is read after the whole text is compiled: the error arises while it is on, yet the
  // final false suppresses the file.
  load("_report_errors true\nLeap\n_report_errors false\n");
  EXPECT_FALSE(report_exists()) << "the last directive decides";
  load("_report_errors true\nJump 0\n");
  EXPECT_FALSE(report_exists()) << "no error";
  // The load before turned the switch on, so this also shows that it does not carry over.
  load("Leap\n");
  EXPECT_FALSE(report_exists()) << "the switch starts off";
  // A directory that cannot take the file: no report, no game error.
  preferences_dir = FileSpecifier(folder.file("missing"));
  // The folder named here was never made, so the file cannot be opened. The load still has to
  // return 1, and it must not create the folder.
  load("_report_errors true\nLeap\n");
  EXPECT_FALSE(path_exists(folder.file("missing")));
  EXPECT_FALSE(game_error_pending());
}

} // namespace
