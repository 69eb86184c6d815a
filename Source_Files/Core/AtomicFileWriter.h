// The one way to replace a file: its new contents go to an exclusive
// temporary beside it, which takes the file's place only once every write,
// the flush, the sync and the close have succeeded. A failure leaves the old
// file exactly as it was and removes the temporary.
#ifndef CORVANE_ATOMICFILEWRITER_H
#define CORVANE_ATOMICFILEWRITER_H

#include <sys/types.h>

#include <functional>
#include <string>

#include "FileHandler.h"

// Writes one file. begin() makes the temporary and opens stream() on it for
// reading and writing (so a checksum can be read back and stored); commit()
// puts it in the target's place. Destroying an uncommitted writer abandons
// the temporary.
//
// A target that is a symbolic link stays a link: the file it names (followed
// through every link, relative ones from the link's own directory) gets the
// new contents, and the temporary goes beside that file. A target that
// exists but is not a regular file (a directory, a device, a pipe), or that
// may not be written, is refused. The new file keeps an old file's read, write and execute bits.
//
// Every failure records its system error number in the target specifier
// and as the pending game error (system error, that number).
class AtomicFileWriter {
public:
  explicit AtomicFileWriter(FileSpecifier& target);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  bool begin();
  // The temporary's stream, open between begin() and commit() or abandon().
  FileStream& stream() { return contents; }
  // False, with the temporary removed, when any write failed since begin(),
  // or the flush, sync, close or rename fails.
  bool commit();
  // Closes and removes the temporary; the target is untouched.
  void abandon();

  // The file that receives the contents (the target with its links
  // followed); set by begin().
  const std::string& final_path() const { return destination; }

private:
  friend bool write_file_atomically(FileSpecifier&, const std::function<bool(FileStream&)>&);
  // Abandons the temporary and records the error; false.
  bool fail(int error);

  FileSpecifier& target;
  FileStream contents;
  std::string destination;
  std::string temporary;
  bool temporary_exists = false;
};

// Writes the target through an AtomicFileWriter: write_contents receives the
// open stream and answers whether it wrote everything. When it answers false
// the temporary is abandoned and the target's error is the stream's error,
// or ECANCELED when the stream saw none.
bool write_file_atomically(FileSpecifier& target, const std::function<bool(FileStream&)>& write_contents);

// The name of the attempt-th temporary tried for a file: a dot name (which
// listings skip) in the file's directory, unique to this process. Taken only
// when no entry of that name exists.
std::string temporary_path_for(const std::string& file, int attempt);

// Creates a new, empty file under the first free temporary name for file
// (open's access flags and mode); its descriptor, or -1 with error set.
int create_exclusive_temporary(const std::string& file, int access, mode_t mode, std::string& name, int& error);

// The rename behind the atomic writer and FileSpecifier::swap_with. Tests put
// one in its place that fails a chosen call; nothing else changes it.
extern int (*file_layer_rename)(const char* from, const char* to);

#endif
