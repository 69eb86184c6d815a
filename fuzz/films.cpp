// Fuzz target: a film file from outside replayed as the shell replays one
// (setup_for_replay_from_file, then the world's updates reading its blocks
// into the film queues while the input task drains them).  The header's map
// checksum is always the harness map's, so that every input reaches the
// body; the missing map has its own tests.
//
// What must hold: a refused film leaves no film state behind; an accepted one
// is read to its end within a bound set by its length, never yields more
// words than its length can hold, and ends cleanly.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "films.h"
#include "fuzz_support.h"
#include "sample_levels.h"
#include "scenario_writer.h"
#include "wad.h"

namespace {

struct harness {
  std::string film;
  uint32 checksum = 0;
};

const harness& setup()
{
  static harness h;
  if (h.film.empty()) {
    h.film = fuzz::scratch_file("Film");
    const std::string directory = h.film.substr(0, h.film.rfind('/'));
    std::string error;
    if (!scenario::write_sample_scenario(directory, error))
      fuzz::fail("the sample scenario could not be written: %s", error.c_str());
    FileSpecifier map(directory + "/" + scenario::SAMPLE_MAP_FILE_NAME);
    h.checksum = wad_file_checksum(map);
    data_search_path = {FileSpecifier(directory)};
    allocate_recording_queues();
  }
  return h;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::prepare_process();
  const harness& h = setup();
  std::vector<uint8_t> film(data, data + size);
  if (film.size() >= 12) {
    film[8] = uint8_t(h.checksum >> 24);
    film[9] = uint8_t(h.checksum >> 16);
    film[10] = uint8_t(h.checksum >> 8);
    film[11] = uint8_t(h.checksum);
  }
  fuzz::write_scratch_file(h.film, film.data(), film.size());

  FileSpecifier file(h.film);
  if (!setup_for_replay_from_file(file)) {
    if (film_is_valid() || film_is_replaying())
      fuzz::fail("a refused film left its state behind");
    return 0;
  }
  if (film.size() < SIZEOF_recording_header)
    fuzz::fail("a film shorter than its header was accepted");
  const int32 length = int32((uint32(film[0]) << 24) | (uint32(film[1]) << 16) | (uint32(film[2]) << 8) | film[3]);
  if (length < int32(SIZEOF_recording_header) || size_t(length) > film.size())
    fuzz::fail("a film whose length is %d in a file of %zu bytes was accepted", int(length), film.size());
  int16 players = 0;
  get_recording_header_data(&players, nullptr, nullptr, nullptr, nullptr, nullptr);
  const long pairs = (length - long(SIZEOF_recording_header)) / 6;
  const long most_words = pairs * 256;
  long words = 0;
  // Each round reads at least one pair for some player, or ends the film.
  for (long round = 0; round <= pairs + 2 && !film_read_last_chunk(); ++round) {
    service_film_queues();
    for (int16 p = 0; p < players; ++p) {
      recording_queue* q = get_player_recording_queue(p);
      while (q->read_index != q->write_index) {
        q->read_index = int16((q->read_index + 1) % MAXIMUM_QUEUE_SIZE);
        ++words;
      }
    }
  }
  if (!film_read_last_chunk())
    fuzz::fail("the film was not read to its end in %ld rounds", pairs + 2);
  if (words > most_words)
    fuzz::fail("%ld words read from %ld pairs", words, pairs);
  stop_replay();
  if (film_is_valid())
    fuzz::fail("the replay did not end");
  return 0;
}
