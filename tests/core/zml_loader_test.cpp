// The file loader: file order in a directory, what is skipped, what goes to
// standard error, syntax errors between files, and the data directories'
// "ZML" and "Scripts" folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "XML_Loader_SDL.h"
#include "XML_ParseTreeRoot.h"
#include "configuration_tree.h"
#include "zml_fixtures.h"

namespace {

using Events = std::vector<std::string>;

// root > solenari > note; each file says which it is with <note file="..."/>.
struct NoteTree {
  // Declared first, because the three parsers below are built with a reference to it and record
  // what they hear there.
  Events events;
  RecordingParser root{"", events};
  RecordingParser solenari{"solenari", events};
  RecordingParser note{"note", events};
  NoteTree()
  {
    root.attach_child(&solenari);
    solenari.attach_child(&note);
  }
  // The "file" attributes seen, in order.
  std::vector<std::string> files() const
  {
    // The prefix "attr note file=" is 15 characters long, so "attr note file=A.zml" leaves
    // "A.zml".
    std::vector<std::string> seen;
    for (const std::string& e : events)
      if (e.rfind("attr note file=", 0) == 0) seen.push_back(e.substr(15));
    return seen;
  }
};

// The file carries its own name as an attribute, so the recorded events tell which files were read
// and in what order.
std::string note_file(const std::string& name)
{
  return "<solenari><note file=\"" + name + "\"/></solenari>\n";
}

TEST(ZmlLoader, DirectoryOrderAndWhatIsSkipped)
{
  ScratchDirectory scratch;
  // The files are written out of order, so a sorted result cannot come from the order of creation.
  scratch.write("ZML/b.zml", note_file("b.zml"));
  scratch.write("ZML/A.zml", note_file("A.zml"));
  scratch.write("ZML/a.zml", note_file("a.zml"));
  scratch.write("ZML/_x.zml", note_file("_x.zml"));
  scratch.write("ZML/readme.txt", note_file("readme.txt"));
  scratch.write("ZML/.hidden.zml", note_file(".hidden.zml"));
  scratch.write("ZML/sub/inner.zml", note_file("inner.zml"));
  scratch.write("ZML/.cache/cached.zml", note_file("cached.zml"));
  // A directory whose name looks like that of a script: it must be passed over without a message.
  scratch.make_directory("ZML/c.zml");

  NoteTree t;
  XML_Loader_SDL loader;
  // Parsing starts from CurrentElement, so it has to point at the root before the first file is
  // read.
  loader.CurrentElement = &t.root;
  FileSpecifier dir(scratch.path() + "/ZML");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(loader.parse_all_in_directory(dir));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Byte order, upper case first; any name is parsed; hidden files and
  // subdirectories are not.
  EXPECT_EQ(t.files(), (std::vector<std::string>{"A.zml", "_x.zml", "a.zml", "b.zml", "readme.txt"}));
}

TEST(ZmlLoader, ErrorsGoToStandardErrorSixAtMost)
{
  ScratchDirectory scratch;
  std::string text = "<solenari>";
  for (int i = 1; i <= 10; ++i) text += "\n<bad" + std::to_string(i) + "/>";
  text += "\n<note file=\"after\"/></solenari>";
  scratch.write("ZML/errors.zml", text);
  scratch.write("ZML/fine.zml", note_file("fine"));

  NoteTree t;
  XML_Loader_SDL loader;
  loader.CurrentElement = &t.root;
  FileSpecifier dir(scratch.path() + "/ZML");
  testing::internal::CaptureStderr();
  // Errors inside a file do not make the directory call fail; they show on standard error alone.
  EXPECT_TRUE(loader.parse_all_in_directory(dir));
  std::string err = testing::internal::GetCapturedStderr();

  std::string expected;
  for (int i = 1; i <= 6; ++i)
    expected += "Error at line " + std::to_string(i + 1) + ": element of type solenari has no child of type bad" +
                std::to_string(i) + "\n";
  expected += "There were parsing errors in configuration file errors.zml\n";
  EXPECT_EQ(err, expected);
  // Accepted elements of the file with errors stay applied; the next file is read.
  EXPECT_EQ(t.files(), (std::vector<std::string>{"after", "fine"}));
}

TEST(ZmlLoader, SyntaxErrorThenTheNextFileFromTheRoot)
{
  ScratchDirectory scratch;
  scratch.write("ZML/1.zml", "<solenari>\n<note file=\"one\">\n</solenari>\n");
  scratch.write("ZML/2.zml", note_file("two"));
  // Plain text and an empty file are syntax errors too: each is reported under its name, and the
  // files after them are still read.
  scratch.write("ZML/3.txt", "plain words, no markup\n");
  scratch.write("ZML/4.zml", "");
  scratch.write("ZML/5.zml", note_file("five"));

  NoteTree t;
  XML_Loader_SDL loader;
  loader.CurrentElement = &t.root;
  FileSpecifier dir(scratch.path() + "/ZML");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(loader.parse_all_in_directory(dir));
  std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(t.files(), (std::vector<std::string>{"one", "two", "five"}));
  // The loader must climb back to the root after a syntax error. If it stayed at the open note,
  // the solenari element of the next file would be looked up among the children of note.
  EXPECT_EQ(loader.CurrentElement, &t.root);
  EXPECT_NE(err.find("XML parsing error: mismatched tag at line 3 in object 1.zml\n"
                     "There were parsing errors in configuration file 1.zml\n"),
            std::string::npos);
  // The check begins at "in object", so the XML library's own wording of the error is left open.
  EXPECT_NE(err.find("in object 3.txt\nThere were parsing errors in configuration file 3.txt\n"), std::string::npos);
  EXPECT_NE(err.find("in object 4.zml\nThere were parsing errors in configuration file 4.zml\n"), std::string::npos);
  // "two" was read from the root: no element error was reported for it.
  EXPECT_EQ(err.find("no child of type solenari"), std::string::npos);
}

TEST(ZmlLoader, MissingFileAndDirectory)
{
  ScratchDirectory scratch;
  NoteTree t;
  XML_Loader_SDL loader;
  loader.CurrentElement = &t.root;
  FileSpecifier missing(scratch.path() + "/nothing.zml");
  // The scratch directory has no ZML folder, so this path names nothing on disk.
  FileSpecifier no_dir(scratch.path() + "/ZML");
  testing::internal::CaptureStderr();
  // Something that is not there is told through the return value, with no message and no event.
  EXPECT_FALSE(loader.read_and_parse_file(missing));
  EXPECT_FALSE(loader.parse_all_in_directory(no_dir));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(t.events.empty());

  scratch.write("one.zml", note_file("one"));
  FileSpecifier one(scratch.path() + "/one.zml");
  // The same loader goes on to read a real file, so the failed calls leave nothing behind that
  // gets in the way.
  EXPECT_TRUE(loader.read_and_parse_file(one));
  EXPECT_EQ(t.files(), (std::vector<std::string>{"one"}));
  // The name is kept without its directory, and this is the form that the messages use.
  EXPECT_STREQ(loader.get_file_name(), "one.zml");
}

TEST(ZmlLoader, LongFileNameIsCutInMessages)
{
  ScratchDirectory scratch;
  std::string name(250, 'n');
  name += ".zml"; // 254 characters: fits
  // The element is neither known to the root nor closed, so reading the file is bound to produce
  // the message that carries the name.
  scratch.write(name, "<oops>");
  NoteTree t;
  XML_Loader_SDL loader;
  loader.CurrentElement = &t.root;
  FileSpecifier file(scratch.path() + "/" + name);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(loader.read_and_parse_file(file));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("There were parsing errors in configuration file " + name + "\n"), std::string::npos);
  // All 254 characters come back, both here and in the message above.
  EXPECT_STREQ(loader.get_file_name(), name.c_str());
}

TEST(ZmlLoaderDeathTest, ParseWithoutDataEndsTheProgram)
{
  // In this style the child process runs the test program afresh up to the statement, instead of
  // going on from a fork of a process that may have threads.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  NoteTree t;
  XML_Loader_SDL loader;
  loader.CurrentElement = &t.root;
  // No file has been read, so parse has no data to work on and ends the process with code 1.
  // EXPECT_EXIT runs it in a child process, so the test program itself goes on.
  EXPECT_EXIT(loader.parse(), testing::ExitedWithCode(1), "Error in reading resources\n");
}

// load_zml_scripts over a data search path of the same directory twice.
TEST(ZmlLoader, DataDirectoriesZmlThenScripts)
{
  // The tree has to be set up before get_solenari_parser is asked for the element to attach to.
  setup_configuration_tree();
  ScratchDirectory scratch;
  scratch.write("ZML/b.zml", "<solenari><zml_loader_note file=\"ZML/b\"/></solenari>");
  scratch.write("ZML/a.zml", "<solenari><zml_loader_note file=\"ZML/a\"/></solenari>");
  scratch.write("ZML/sub/c.zml", "<solenari><zml_loader_note file=\"ZML/sub/c\"/></solenari>");
  scratch.write("Scripts/s.zml", "<solenari><zml_loader_note file=\"Scripts/s\"/></solenari>");

  // The tree outlives the test: so must what is attached to it.
  static Events events;
  static RecordingParser note("zml_loader_note", events);
  get_solenari_parser()->attach_child(&note);
  // Both objects are static, so a second run of this test in the same process would otherwise find
  // the events of the first.
  events.clear();

  // The search path is a global that other code reads, so it is saved here and put back after each
  // use.
  std::vector<FileSpecifier> saved = data_search_path;
  data_search_path = {FileSpecifier(scratch.path()), FileSpecifier(scratch.path())};
  testing::internal::CaptureStderr();
  load_zml_scripts();
  std::string err = testing::internal::GetCapturedStderr();
  data_search_path = saved;

  std::vector<std::string> seen;
  // The prefix "attr zml_loader_note file=" is 26 characters long, so what is left is the value.
  for (const std::string& e : events)
    if (e.rfind("attr zml_loader_note file=", 0) == 0) seen.push_back(e.substr(26));
  // Each data directory is finished, ZML first and then Scripts, before the next one starts.
  // Naming the same directory twice shows this as the whole sequence repeated, and the file in
  // ZML/sub appears in neither round.
  EXPECT_EQ(seen, (std::vector<std::string>{"ZML/a", "ZML/b", "Scripts/s", "ZML/a", "ZML/b", "Scripts/s"}));
  EXPECT_EQ(err, "");

  // A data directory without either folder is passed over quietly.
  ScratchDirectory empty;
  data_search_path = {FileSpecifier(empty.path() + "/missing")};
  testing::internal::CaptureStderr();
  load_zml_scripts();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  data_search_path = saved;
}

} // namespace
