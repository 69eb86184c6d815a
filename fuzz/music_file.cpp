// Fuzz target: an AIFF or WAVE music file read as the music player reads
// one (read_music_file_format), then streamed block by block.
//
// What must hold: an accepted file's sample data lie inside the file and
// are whole frames, and reading all of them from the data start succeeds.
#include <cstdint>
#include <vector>

#include "FileHandler.h"
#include "fuzz_support.h"
#include "music_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static bool prepared = false;
  if (!prepared) {
    fuzz::prepare_process();
    prepared = true;
  }
  const std::string path = fuzz::scratch_file("music");
  fuzz::write_scratch_file(path, data, size);

  FileSpecifier file(path);
  FileStream stream;
  if (!file.open_file(stream))
    fuzz::fail("cannot open the scratch file");
  music_file_format format;
  if (read_music_file_format(stream, format)) {
    if (format.bytes_per_frame != 1 && format.bytes_per_frame != 2 && format.bytes_per_frame != 4)
      fuzz::fail("bytes per frame %d", int(format.bytes_per_frame));
    if (format.data_start < 0 || format.data_length < 0 || format.data_length % format.bytes_per_frame != 0 ||
        int64_t(format.data_start) + format.data_length > int64_t(size))
      fuzz::fail("data %d + %d outside %zu bytes", int(format.data_start), int(format.data_length), size);
    std::vector<uint8> samples(size_t(format.data_length) + 1);
    if (format.data_length > 0 && !stream.read(format.data_length, samples.data()))
      fuzz::fail("the data cannot be read");
  }
  stream.close();
  return 0;
}
