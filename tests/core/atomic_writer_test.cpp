// The atomic writer: files replaced whole or not at all, with failing
// writes, flushes and renames, unwritable directories, targets that are links
// or no regular files, and names already taken by files of the user's.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "AtomicFileWriter.h"
#include "FileHandler.h"
#include "csalerts.h"
#include "file_faults.h"
#include "fork_fixtures.h"
#include "wad_fixtures.h"

namespace {

// What "the file is as it was" means: the same inode, bits and bytes.
struct file_state {
  bool present = false;
  ino_t inode = 0;
  mode_t mode = 0;
  bytes contents;

  bool operator==(const file_state& other) const {
    return present == other.present && inode == other.inode && mode == other.mode && contents == other.contents;
  }
};

file_state state_of(const std::string& path) {
  file_state s;
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return s;
  s.present = true;
  s.inode = status.st_ino;
  s.mode = status.st_mode;
  s.contents = read_bytes(path);
  return s;
}

std::function<bool(FileStream&)> writes(const bytes& data) {
  return [data](FileStream& stream) { return stream.write((int32)data.size(), data.data()); };
}

class AtomicWrites : public ::testing::Test {
protected:
  void SetUp() override { game_error_clear(); }
  void TearDown() override { game_error_clear(); }

  // The target holds old and the directory holds only it.
  void expect_untouched(const std::string& path, const file_state& before, const std::string& why) {
    EXPECT_TRUE(state_of(path) == before) << why << ": the target changed";
    EXPECT_EQ(wadfx::file_names(dir.path()), std::vector<std::string>({"target"})) << why << ": a temporary was left";
  }

  ScratchFolder dir;
};

} // namespace

TEST_F(AtomicWrites, NewFileAndReplacedFileGetTheirContentsWhole) {
  const std::string path = dir.file("target");
  FileSpecifier target(path);
  const bytes first = pattern_bytes(5000, 1);
  ASSERT_TRUE(write_file_atomically(target, writes(first)));
  EXPECT_EQ(target.get_error(), 0);
  EXPECT_EQ(read_bytes(path), first);

  // The old file keeps its permission bits in its new contents.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  const ino_t old_inode = state_of(path).inode;
  const bytes second = pattern_bytes(10, 2);
  ASSERT_TRUE(write_file_atomically(target, writes(second)));
  const file_state after = state_of(path);
  EXPECT_EQ(after.contents, second);
  EXPECT_EQ(after.mode & 07777, 0640u);
  EXPECT_NE(after.inode, old_inode) << "replaced by rename, not rewritten in place";
  EXPECT_EQ(wadfx::file_names(dir.path()), std::vector<std::string>({"target"}));
}

// The stream is open for reading too: what was written can be read back and
// rewritten, as storing a checksum does.
TEST_F(AtomicWrites, StreamReadsBackWhatItWrote) {
  FileSpecifier target(dir.file("target"));
  AtomicFileWriter writer(target);
  ASSERT_TRUE(writer.begin());
  FileStream& stream = writer.stream();
  ASSERT_TRUE(stream.write(6, "abcdef"));
  uint8_t back[3];
  ASSERT_TRUE(stream.set_position(2));
  ASSERT_TRUE(stream.read(3, back));
  EXPECT_EQ(bytes(back, back + 3), bytes({'c', 'd', 'e'}));
  ASSERT_TRUE(stream.write(1, "F")) << "a write right after a read";
  int32 length = 0;
  ASSERT_TRUE(stream.get_length(length));
  EXPECT_EQ(length, 6);
  EXPECT_FALSE(path_exists(dir.file("target"))) << "nothing appears before the commit";
  ASSERT_TRUE(writer.commit());
  EXPECT_EQ(read_bytes(dir.file("target")), bytes({'a', 'b', 'c', 'd', 'e', 'F'}));
}

TEST_F(AtomicWrites, WriterThatGivesUpOrIsDroppedLeavesTheTarget) {
  const std::string path = dir.file("target");
  write_bytes(path, pattern_bytes(300, 3));
  const file_state before = state_of(path);
  FileSpecifier target(path);

  EXPECT_FALSE(write_file_atomically(target, [](FileStream& s) {
    s.write(4, "half");
    return false;
  }));
  EXPECT_EQ(target.get_error(), ECANCELED);
  int16 type = -1;
  EXPECT_EQ(game_error_get(&type), ECANCELED);
  EXPECT_EQ(type, systemError);
  expect_untouched(path, before, "the writer answered false");

  {
    AtomicFileWriter writer(target);
    ASSERT_TRUE(writer.begin());
    ASSERT_TRUE(writer.stream().write(3, "new"));
  }
  expect_untouched(path, before, "the writer was destroyed uncommitted");

  AtomicFileWriter writer(target);
  ASSERT_TRUE(writer.begin());
  ASSERT_TRUE(writer.stream().write(3, "new"));
  writer.abandon();
  expect_untouched(path, before, "the writer was abandoned");
}

// A limit on the file size makes the writes fail, once at the write itself
// and once only when the buffered bytes are flushed at the commit.
TEST_F(AtomicWrites, FailedWriteOrFlushLeavesTheTarget) {
  const std::string path = dir.file("target");
  write_bytes(path, pattern_bytes(8000, 4)); // larger than the limit: old files are not affected
  const file_state before = state_of(path);
  FileSpecifier target(path);
  {
    FileSizeLimit limit(50);
    const bytes big = pattern_bytes(64 * 1024, 5);
    EXPECT_FALSE(write_file_atomically(target, writes(big)));
    EXPECT_EQ(target.get_error(), EFBIG);
    expect_untouched(path, before, "a write failed");

    // The caller ignores the write's result: the commit still sees it.
    EXPECT_FALSE(write_file_atomically(target, [&big](FileStream& s) {
      s.write((int32)big.size(), big.data());
      return true;
    }));
    EXPECT_EQ(target.get_error(), EFBIG);
    expect_untouched(path, before, "a write failed, unchecked");

    AtomicFileWriter writer(target);
    ASSERT_TRUE(writer.begin());
    ASSERT_TRUE(writer.stream().write(100, big.data())) << "100 bytes fit the stream's buffer";
    EXPECT_FALSE(writer.commit());
    EXPECT_EQ(target.get_error(), EFBIG);
    EXPECT_EQ(game_error_get(), EFBIG);
  }
  expect_untouched(path, before, "the flush failed");
}

// Writers that hand the SDL handle to SDL (a screenshot, say) bypass the
// stream's own write: a write that failed there must still fail the commit.
TEST_F(AtomicWrites, FailedWriteThroughTheSdlHandleLeavesTheTarget) {
  const std::string path = dir.file("target");
  write_bytes(path, pattern_bytes(300, 10));
  const file_state before = state_of(path);
  FileSpecifier target(path);
  {
    FileSizeLimit limit(50);
    AtomicFileWriter writer(target);
    ASSERT_TRUE(writer.begin());
    const bytes big = pattern_bytes(64 * 1024, 11);
    EXPECT_LT(SDL_RWwrite(writer.stream().get_rwops(), big.data(), 1, (int)big.size()), (int)big.size());
    EXPECT_FALSE(writer.commit());
    EXPECT_NE(target.get_error(), 0);
  }
  expect_untouched(path, before, "a write through the SDL handle failed");
}

TEST_F(AtomicWrites, FailedRenameLeavesTheTarget) {
  const std::string path = dir.file("target");
  write_bytes(path, pattern_bytes(100, 6));
  const file_state before = state_of(path);
  FileSpecifier target(path);
  RenameFaults faults({1}, EIO);
  EXPECT_FALSE(write_file_atomically(target, writes(pattern_bytes(50, 7))));
  EXPECT_EQ(target.get_error(), EIO);
  ASSERT_EQ(faults.calls().size(), 1u);
  expect_untouched(path, before, "the rename failed");
}

// Root passes every permission test, so under root the directory and the
// target go to the user nobody, and the write runs in a child that becomes
// nobody.
const uid_t NOBODY = 65534;

void give_to_an_ordinary_user(const std::string& directory, const std::string& path) {
  if (geteuid() == 0) {
    ASSERT_EQ(chown(directory.c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(chown(path.c_str(), NOBODY, NOBODY), 0);
  }
}

// The child's exit status: 0 refused with EACCES, 1 written, 2 another
// error, 3 could not become nobody, 4 the permission to refuse is missing.
int write_as_an_ordinary_user(const std::string& directory, const std::string& path, bool needs_directory_write) {
  const bool root = geteuid() == 0;
  const uid_t nobody = NOBODY;
  const pid_t child = fork();
  if (child < 0)
    return 2;
  if (child == 0) {
    if (root && (setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(3);
    if (access(needs_directory_write ? directory.c_str() : path.c_str(), W_OK) == 0) _exit(4);
    FileSpecifier target(path);
    const bool written = write_file_atomically(target, writes(pattern_bytes(10, 9)));
    _exit(written ? 1 : target.get_error() == EACCES ? 0 : 2);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
    return 2;
  return WEXITSTATUS(status);
}

TEST_F(AtomicWrites, ReadOnlyDirectoryLeavesTheTarget) {
  const std::string path = dir.file("target");
  write_bytes(path, pattern_bytes(100, 8));
  give_to_an_ordinary_user(dir.path(), path);
  const file_state before = state_of(path);
  ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
  const int outcome = write_as_an_ordinary_user(dir.path(), path, true);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  EXPECT_EQ(outcome, 0) << "1: written, 2: another error, 3: could not become nobody, 4: still writable";
  expect_untouched(path, before, "the directory is read-only");
}

// A file its owner made read-only is not replaced, though the directory
// would allow the rename.
TEST_F(AtomicWrites, ReadOnlyTargetIsNotReplaced) {
  const std::string path = dir.file("target");
  write_bytes(path, pattern_bytes(100, 8));
  give_to_an_ordinary_user(dir.path(), path);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  const file_state before = state_of(path);
  EXPECT_EQ(write_as_an_ordinary_user(dir.path(), path, false), 0)
      << "1: written, 2: another error, 3: could not become nobody, 4: still writable";
  expect_untouched(path, before, "the file is read-only");
}

// Files named as the writer's temporaries would be are the user's: the
// writer takes another name and never touches them.
TEST_F(AtomicWrites, FilesNamedLikeTemporariesAreNeverTaken) {
  const std::string path = dir.file("target");
  write_bytes(path, bytes({'o', 'l', 'd'}));
  const std::string taken0 = temporary_path_for(path, 0), taken1 = temporary_path_for(path, 1);
  ASSERT_EQ(taken0.rfind(dir.path() + "/.target", 0), 0u) << "a dot name beside the target";
  write_bytes(taken0, bytes({'u', '0'}));
  write_bytes(taken1, bytes({'u', '1'}));
  const file_state before0 = state_of(taken0), before1 = state_of(taken1);

  FileSpecifier target(path);
  ASSERT_TRUE(write_file_atomically(target, writes(bytes({'n', 'e', 'w'}))));
  EXPECT_EQ(read_bytes(path), bytes({'n', 'e', 'w'}));
  EXPECT_TRUE(state_of(taken0) == before0);
  EXPECT_TRUE(state_of(taken1) == before1);
  EXPECT_EQ(wadfx::file_names(dir.path()).size(), 3u) << "no temporary left beside them";

  // Every name it would try is taken: it fails and leaves everything.
  for (int attempt = 2; attempt < 100; attempt++) write_bytes(temporary_path_for(path, attempt), bytes({'u'}));
  const file_state target_before = state_of(path);
  EXPECT_FALSE(write_file_atomically(target, writes(bytes({'x'}))));
  EXPECT_EQ(target.get_error(), EEXIST);
  EXPECT_TRUE(state_of(path) == target_before);
  EXPECT_TRUE(state_of(taken0) == before0);
  EXPECT_EQ(wadfx::file_names(dir.path()).size(), 101u);
}

TEST_F(AtomicWrites, LongNamesStillGetATemporary) {
  const std::string path = dir.file(std::string(250, 'n'));
  FileSpecifier target(path);
  ASSERT_TRUE(write_file_atomically(target, writes(bytes({1, 2}))));
  EXPECT_EQ(read_bytes(path), bytes({1, 2}));
}

// A link stays a link; the file it names gets the new contents, written
// through a temporary beside that file.
TEST_F(AtomicWrites, SymbolicLinkStaysALinkAndItsFileIsReplaced) {
  ASSERT_EQ(mkdir(dir.file("real").c_str(), 0777), 0);
  ASSERT_EQ(mkdir(dir.file("links").c_str(), 0777), 0);
  write_bytes(dir.file("real/file"), bytes({'o', 'l', 'd'}));
  ASSERT_EQ(symlink("../real/file", dir.file("links/relative").c_str()), 0);
  ASSERT_EQ(symlink("relative", dir.file("links/chained").c_str()), 0);
  ASSERT_EQ(symlink(dir.file("real/file").c_str(), dir.file("links/absolute").c_str()), 0);

  const struct {
    const char* link;
    const char* text;
  } cases[] = {{"links/relative", "one"}, {"links/chained", "two"}, {"links/absolute", "three"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    FileSpecifier target(dir.file(c.link));
    AtomicFileWriter writer(target);
    ASSERT_TRUE(writer.begin());
    EXPECT_EQ(writer.final_path(), c.link == std::string("links/absolute") ? dir.file("real/file")
                                                                            : dir.file("links/../real/file"));
    ASSERT_TRUE(writer.stream().write((int32)strlen(c.text), c.text));
    ASSERT_TRUE(writer.commit());
    EXPECT_EQ(read_bytes(dir.file("real/file")), bytes(c.text, c.text + strlen(c.text)));
    struct stat status;
    ASSERT_EQ(lstat(dir.file(c.link).c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(wadfx::file_names(dir.file("real")), std::vector<std::string>({"file"}));
    EXPECT_EQ(wadfx::file_names(dir.file("links")), std::vector<std::string>({"absolute", "chained", "relative"}));
  }

  // A failure through the link leaves the file it names as it was.
  const file_state before = state_of(dir.file("real/file"));
  FileSpecifier linked(dir.file("links/chained"));
  EXPECT_FALSE(write_file_atomically(linked, [](FileStream&) { return false; }));
  EXPECT_TRUE(state_of(dir.file("real/file")) == before);
  EXPECT_EQ(wadfx::file_names(dir.file("real")), std::vector<std::string>({"file"}));

  // A dangling link gets the file it names created.
  ASSERT_EQ(symlink("../real/new", dir.file("links/dangling").c_str()), 0);
  FileSpecifier dangling(dir.file("links/dangling"));
  ASSERT_TRUE(write_file_atomically(dangling, writes(bytes({'d'}))));
  EXPECT_EQ(read_bytes(dir.file("real/new")), bytes({'d'}));
  struct stat status;
  ASSERT_EQ(lstat(dir.file("links/dangling").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
}

TEST_F(AtomicWrites, LinkLoopIsRefused) {
  ASSERT_EQ(symlink("b", dir.file("a").c_str()), 0);
  ASSERT_EQ(symlink("a", dir.file("b").c_str()), 0);
  FileSpecifier target(dir.file("a"));
  EXPECT_FALSE(write_file_atomically(target, writes(bytes({1}))));
  EXPECT_EQ(target.get_error(), ELOOP);
  EXPECT_EQ(wadfx::file_names(dir.path()), std::vector<std::string>({"a", "b"}));
}

// Only regular files are replaced: a rename over a directory, a pipe or a
// device (a link to one included) would destroy it.
TEST_F(AtomicWrites, TargetsThatAreNoRegularFilesAreRefused) {
  ASSERT_EQ(mkdir(dir.file("directory").c_str(), 0777), 0);
  write_bytes(dir.file("directory/inside"), bytes({9}));
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0666), 0);
  ASSERT_EQ(symlink("/dev/full", dir.file("device link").c_str()), 0);
  const struct {
    std::string path;
    int error;
  } cases[] = {
      {dir.file("directory"), EISDIR},
      {dir.file("pipe"), EINVAL},
      {dir.file("device link"), EINVAL},
      {"/dev/full", EINVAL},
  };
  const std::vector<std::string> names = wadfx::file_names(dir.path());
  const std::vector<std::string> devices = wadfx::file_names("/dev");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    FileSpecifier target(c.path);
    EXPECT_FALSE(write_file_atomically(target, writes(bytes({1}))));
    EXPECT_EQ(target.get_error(), c.error);
  }
  EXPECT_EQ(wadfx::file_names(dir.path()), names);
  EXPECT_EQ(wadfx::file_names(dir.file("directory")), std::vector<std::string>({"inside"}));
  EXPECT_EQ(wadfx::file_names("/dev"), devices);
  struct stat status;
  ASSERT_EQ(stat("/dev/full", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));
}

TEST_F(AtomicWrites, MissingDirectoryFails) {
  FileSpecifier target(dir.file("none/target"));
  EXPECT_FALSE(write_file_atomically(target, writes(bytes({1}))));
  EXPECT_EQ(target.get_error(), ENOENT);
  EXPECT_TRUE(wadfx::file_names(dir.path()).empty());
}
