/*
 * Serialises sound definitions into one byte image and makes the sample sounds that fill it.
 * sample_sound_sources asks sample_sound_sox_arguments for each tone's command line, runs it
 * through run_and_collect and wraps the raw samples in an 8-bit or 16-bit header. The resulting
 * entries are what sounds_file_bytes takes: it lays out the file header, then a fixed table of
 * definitions, then the sample groups those definitions point to. Fields go through pack_records
 * and a layout, so the in-memory structs are never copied out raw.
 */
#include "sounds_writer.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>

#include "sound_definitions.h"

// POSIX leaves this declaration to the program; it hands the child our own environment.
extern char** environ;

namespace scenario {

namespace {

const int16 SOUNDS_FILE_VERSION = 1;
const uint8 BASE_FREQUENCY = 0x3C; // middle C; the engine ignores it

uint16 encode_and_base(uint8 encoding) { return uint16((encoding << 8) | BASE_FREQUENCY); }

// Only the header goes through the layout; the samples are appended untouched, so they must
// already be in their stored byte order.
template <typename T>
std::vector<uint8> header_with_samples(const stored_layout& layout, const T& header, size_t header_size,
                                       const std::vector<uint8>& samples)
{
  std::vector<uint8> bytes(header_size);
  pack_records(layout, bytes.data(), &header, 1);
  bytes.insert(bytes.end(), samples.begin(), samples.end());
  return bytes;
}

} // namespace

std::vector<uint8> standard_sound_header_bytes(const std::vector<uint8>& samples, uint32 rate)
{
  standard_sound_header h = {};
  h.length = uint32(samples.size());
  // The rate is stored as 16.16 fixed point, with whole Hz in the high half: 22050 becomes 22050 x
  // 65536. Rates above 65535 would lose their top bits.
  h.sample_rate = rate << 16;
  h.encode_and_base = encode_and_base(_standard_sound_header);
  return header_with_samples(standard_sound_header_layout, h, SIZEOF_standard_sound_header, samples);
}

std::vector<uint8> extended_sound_header_bytes(const std::vector<uint8>& samples, uint32 rate)
{
  extended_sound_header h = {};
  h.channel_count = 1;
  h.sample_rate = rate << 16;
  h.encode_and_base = encode_and_base(_extended_sound_header);
  // Mono 16-bit samples take two bytes each, so 4410 bytes make 2205 frames.
  h.frame_count = uint32(samples.size() / 2);
  h.sample_size = 16;
  return header_with_samples(extended_sound_header_layout, h, SIZEOF_extended_sound_header, samples);
}

std::vector<uint8> sounds_file_bytes(const std::vector<std::vector<sound_entry>>& sources)
{
  // The first source sets the count for all: a shorter source is filled up with empty entries, and
  // extra entries in a longer one are ignored.
  const size_t sound_count = sources.empty() ? 0 : sources[0].size();
  sound_file_header header = {SOUNDS_FILE_VERSION, SOUND_FILE_TAG, int16(sources.size()), int16(sound_count)};
  // The whole definition table is reserved before any samples are added, so bytes.size() is later
  // the file offset of the next group.
  std::vector<uint8> bytes(SIZEOF_sound_file_header + sources.size() * sound_count * SIZEOF_sound_definition);
  pack_records(sound_file_header_layout, bytes.data(), &header, 1);

  // Groups equal byte for byte are written once.
  std::map<std::vector<uint8>, int32> group_offsets;
  for (size_t s = 0; s < sources.size(); ++s) {
    const std::vector<sound_entry>& source = sources[s];
    for (size_t i = 0; i < sound_count; ++i) {
      const sound_entry entry = i < source.size() ? source[i] : sound_entry();
      sound_definition d = {};
      d.sound_code = entry.permutations.empty() ? int16(NONE) : int16(i);
      d.behavior_index = entry.behavior;
      d.flags = entry.flags;
      d.chance = entry.chance;
      d.low_pitch = d.high_pitch = FIXED_ONE;
      d.permutations = int16(entry.permutations.size());
      std::vector<uint8> group;
      for (size_t p = 0; p < entry.permutations.size() && p < size_t(MAXIMUM_PERMUTATIONS_PER_SOUND); ++p) {
        // Offsets count from the start of the group, not of the file. Permutations of 100 and 150
        // bytes get offsets 0 and 100, a single_length of 100 and a total_length of 250.
        d.sound_offsets[p] = int32(group.size());
        group.insert(group.end(), entry.permutations[p].begin(), entry.permutations[p].end());
        if (p == 0)
          d.single_length = int32(group.size());
      }
      d.total_length = int32(group.size());
      if (!group.empty()) {
        auto found = group_offsets.find(group);
        if (found == group_offsets.end()) {
          found = group_offsets.emplace(group, int32(bytes.size())).first;
          bytes.insert(bytes.end(), group.begin(), group.end());
        }
        d.group_offset = found->second;
      }
      // The address is worked out afresh for each definition because appending a group may have
      // moved the vector's storage.
      pack_records(sound_definition_layout,
                   bytes.data() + SIZEOF_sound_file_header + (s * sound_count + i) * SIZEOF_sound_definition, &d, 1);
    }
  }
  return bytes;
}

int16 sample_sound_permutations(int16 sound_index)
{
  return sound_index % 7 == 0 ? SAMPLE_PERMUTATIONS_OF_SOME : 1;
}

// Sixteen tones, a tenth of a second to a third long, each fading out; a
// sound's permutations are neighbouring tones.
std::vector<std::string> sample_sound_sox_arguments(int16 sound_index, int16 permutation, int bits)
{
  // Sound 5, permutation 2 is tone 7: a square wave of 220 + 55 x 7 = 605 Hz lasting 0.2 seconds.
  const int tone = (sound_index + permutation) % 16;
  const int frequency = 220 + 55 * tone;
  const std::string length = "0." + std::to_string(1 + tone % 3);
  // -R: the same dither on every run, so the file comes out the same.
  std::vector<std::string> arguments = {"-R", "-n", "-t", "raw", "-r", std::to_string(SAMPLE_SOUND_RATE), "-c", "1"};
  if (bits == 8)
    arguments.insert(arguments.end(), {"-b", "8", "-e", "unsigned-integer"});
  else
    arguments.insert(arguments.end(), {"-b", "16", "-e", "signed-integer", "-B"});
  arguments.insert(arguments.end(), {"-", "synth", length, tone % 2 ? "square" : "sine", std::to_string(frequency),
                                     "vol", "0.5", "fade", "0", length, "0.05"});
  return arguments;
}

bool run_and_collect(const std::vector<std::string>& arguments, std::vector<uint8>& output)
{
  output.clear();
  int pipe_ends[2];
  if (arguments.empty() || pipe(pipe_ends) != 0)
    return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
  std::vector<char*> argv;
  for (const std::string& a : arguments)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its copy of the write end, or read would never see end of file once the
  // child exits.
  close(pipe_ends[1]);
  uint8 block[4096];
  ssize_t n = 0;
  while (spawned == 0 && (n = read(pipe_ends[0], block, sizeof(block))) > 0)
    output.insert(output.end(), block, block + n);
  close(pipe_ends[0]);
  if (spawned != 0)
    return false;
  int status = 0;
  // Waiting comes after the pipe is drained; a child blocked on a full pipe would otherwise never
  // exit.
  if (waitpid(child, &status, 0) != child)
    return false;
  // A program that can't be found may show up here as a non-zero exit status rather than as a
  // spawn error. Death by a signal also counts as failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool sample_sound_sources(std::vector<std::vector<sound_entry>>& sources, std::string& error)
{
  // Synthesised once per run: a sound's samples depend only on its tone.
  static std::map<std::vector<std::string>, std::vector<uint8>> synthesised;
  sources.assign(2, std::vector<sound_entry>(size_t(SAMPLE_SOUND_COUNT)));
  for (int16 i = 0; i < SAMPLE_SOUND_COUNT; ++i) {
    for (int source = 0; source < 2; ++source) {
      sound_entry& entry = sources[size_t(source)][size_t(i)];
      entry.behavior = int16(i % NUMBER_OF_SOUND_BEHAVIOR_DEFINITIONS);
      for (int16 p = 0; p < sample_sound_permutations(i); ++p) {
        std::vector<std::string> arguments = sample_sound_sox_arguments(i, p, source == 0 ? 8 : 16);
        arguments.insert(arguments.begin(), "sox");
        // The key is the whole command line, so the 8-bit and 16-bit forms of a tone are kept
        // apart. Sound 0's permutation 1 and sound 1's permutation 0 share one run, and sixteen
        // tones in two formats need at most 32.
        auto found = synthesised.find(arguments);
        if (found == synthesised.end()) {
          std::vector<uint8> samples;
          if (!run_and_collect(arguments, samples) || samples.empty()) {
            error = "sox could not synthesise the sample sounds";
            return false;
          }
          found = synthesised.emplace(arguments, samples).first;
        }
        entry.permutations.push_back(source == 0 ? standard_sound_header_bytes(found->second, SAMPLE_SOUND_RATE)
                                                 : extended_sound_header_bytes(found->second, SAMPLE_SOUND_RATE));
      }
    }
  }
  return true;
}

} // namespace scenario
