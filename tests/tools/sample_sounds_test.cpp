// The sample scenario's sounds file read back by the engine, each definition
// against the builder's table; every sound the world's tables and the
// interface ask for is there; the samples are what sox says they are.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "devices.h"
#include "effect_definitions.h"
#include "effects.h"
#include "fork_fixtures.h"
#include "sound_fixtures.h"
#include "monster_definitions.h"
#include "platforms.h"
#include "preferences.h"
#include "projectile_definitions.h"
#include "sound_definitions.h"
#include "sound_manager.h"
#include "sounds_writer.h"
#include "weapons.h"

using namespace scenario;

namespace {

// Builds the sample sounds file once for the whole suite and opens it anew for each test, so that
// the engine's sound code reads what the builder wrote. The builder's table stays in `sources` as
// the expected side, indexed by source and then by sound. The tests choose a source with
// select_sound_source, fetch definitions, and go back to the file through permutation_bytes, which
// needs the file still open. The last test hands the samples to the external sox program for a
// second opinion that depends on neither the builder nor the engine.
class SampleSounds : public testing::Test {
protected:
  // Google Test builds a new fixture for each test, so this member is constructed before SetUp
  // opens the file and destroyed after TearDown has closed it.
  started_sound_manager sound_manager;
  static void SetUpTestSuite()
  {
    folder = new ScratchFolder();
    std::string error;
    ASSERT_TRUE(sample_sound_sources(sources, error)) << error;
    const std::vector<uint8> data = sounds_file_bytes(sources);
    write_bytes(folder->file("Sounds"), bytes(data.begin(), data.end()));
  }
  static void TearDownTestSuite()
  {
    delete folder;
    folder = nullptr;
  }
  void SetUp() override
  {
    // The preferences outlive the test, so the flags are kept here and put back in TearDown.
    saved_flags = sound_prefs->flags;
    FileSpecifier file(folder->file("Sounds").c_str());
    ASSERT_TRUE(open_sound_file(file));
  }
  void TearDown() override
  {
    close_sound_file();
    // Two of the tests end their loops on the second source; going back to the first keeps that
    // choice from reaching the next test.
    select_sound_source(false);
    sound_prefs->flags = saved_flags;
  }

  // The permutation's header and samples as they lie in the file.
  static bytes permutation_bytes(const sound_definition& d, int16 p, size_t size)
  {
    bytes b(size);
    // sound_offsets are relative to the sound's group, so the two are added to get a place in the
    // file. A failed read is reported without ending the test, and the buffer comes back at its
    // full size either way.
    EXPECT_EQ(read_sound_group(d.group_offset + d.sound_offsets[p], int32(size), b.data()), 0);
    return b;
  }

  static ScratchFolder* folder;
  static std::vector<std::vector<sound_entry>> sources;
  uint16 saved_flags = 0;
};
ScratchFolder* SampleSounds::folder = nullptr;
std::vector<std::vector<sound_entry>> SampleSounds::sources;

TEST_F(SampleSounds, EveryDefinitionIsTheBuildersAndNoneIsRefused)
{
  ASSERT_EQ(number_of_sound_definitions(), SAMPLE_SOUND_COUNT);
  ASSERT_EQ(number_of_sound_sources(), 2);
  int with_several = 0;
  for (int source = 0; source < 2; ++source) {
    select_sound_source(source == 1);
    for (int16 i = 0; i < SAMPLE_SOUND_COUNT; ++i) {
      const sound_entry& entry = sources[size_t(source)][size_t(i)];
      const sound_definition* d = get_sound_definition(i);
      ASSERT_NE(d, nullptr);
      // Fatal, because this count bounds the loop over the permutations below.
      ASSERT_EQ(d->permutations, sample_sound_permutations(i)) << "sound " << i << " of source " << source;
      EXPECT_EQ(d->sound_code, i);
      EXPECT_EQ(d->behavior_index, entry.behavior);
      EXPECT_EQ(d->flags, entry.flags);
      EXPECT_EQ(d->chance, entry.chance);
      // The length covers header and samples together, as the builder's permutation bytes do.
      EXPECT_EQ(d->single_length, int32(entry.permutations[0].size()));
      for (int16 p = 0; p < d->permutations; ++p) {
        const std::vector<uint8>& built = entry.permutations[size_t(p)];
        EXPECT_EQ(permutation_bytes(*d, p, built.size()), bytes(built.begin(), built.end()))
            << "sound " << i << " permutation " << p << " of source " << source;
        const int32 end = d->sound_offsets[p] + int32(built.size());
        // The first permutation has to end within single_length, later ones within the whole
        // group. With two of 100 and 120 bytes laid back to back, the second starts at 100 and
        // ends at 220, which total_length must reach.
        EXPECT_LE(end, p == 0 ? d->single_length : d->total_length);
      }
      with_several += d->permutations > 1;
    }
  }
  // Without a sound of several permutations, the offsets after the first would have gone unchecked
  // while the test still passed.
  EXPECT_GT(with_several, 0);
}

TEST_F(SampleSounds, EverySoundTheWorldAndTheInterfaceAskForIsThere)
{
  // A set, since many table entries share a sound: each number is looked up once, and a failure is
  // reported once.
  std::set<int> wanted = {terminal_logon_sound(),  terminal_logoff_sound(), terminal_page_sound(),
                          teleport_in_sound(),     teleport_out_sound(),    got_powerup_sound(),
                          got_item_sound(),        crunched_sound(),        exploding_sound(),
                          breathing_sound(),       oxygen_warning_sound()};
  // The built-in ambient and random sounds and the interface's buttons.
  for (int s : {90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100, 144, 102, 103, 104, 105, 106,
                169, 170, 171, 172, 173, 174, 193, 189, 201, 202, 101, 107, 175, 176, 29,  4,   18,  5, 11})
    wanted.insert(s);
  for (const monster_definition& m : monster_definitions)
    for (int s : {m.activation_sound, m.friendly_activation_sound, m.blocked_shot_sound, m.kill_sound,
                  m.apology_sound, m.friendly_fire_sound, m.flaming_sound, m.random_sound})
      wanted.insert(s);
  for (const projectile_definition& p : projectile_definitions)
    for (int s : {p.flyby_sound, p.rebound_sound})
      wanted.insert(s);
  for (const effect_definition& e : effect_definitions)
    wanted.insert(e.delay_sound);
  for (const weapon_definition& w : weapon_definition_table)
    for (const trigger_definition& t : w.weapons_by_trigger)
      for (int s : {t.firing_sound, t.click_sound, t.charging_sound, t.release_sound, t.reloading_sound,
                    t.charged_sound})
        wanted.insert(s);
  for (int16 type = 0; type < NUMBER_OF_PLATFORM_TYPES; ++type) {
    const platform_definition* p = get_platform_definition(type);
    ASSERT_NE(p, nullptr);
    for (int s : {p->start_extend_sound, p->start_contract_sound, p->stop_extend_sound, p->stop_contract_sound,
                  p->obstructed_sound, p->uncontrollable_sound, p->moving_sound})
      wanted.insert(s);
  }
  for (int16 type = 0; type < NUMBER_OF_CONTROL_PANEL_DEFINITIONS; ++type) {
    const control_panel_definition* panel = control_panel_definition_at(type);
    ASSERT_NE(panel, nullptr);
    for (int s : panel->sounds)
      wanted.insert(s);
  }
  // Table fields without a sound hold NONE. It is taken out after all the tables are gathered,
  // since it has no definition to find.
  wanted.erase(NONE);
  for (int s : wanted) {
    const sound_definition* d = get_sound_definition(int16(s));
    ASSERT_NE(d, nullptr) << "sound " << s;
    // A definition can exist and still have no permutations, which would leave nothing to play.
    EXPECT_GT(d->permutations, 0) << "sound " << s;
  }
}

// What sox's stat effect says of raw samples in that format.
std::string sox_stat(const std::string& path, const char* encoding, int bits)
{
  // Raw samples have no header, so rate, channels, encoding and width are all given here. 16-bit
  // samples are stored high byte first, hence -B. The stat effect prints to standard error, which
  // 2>&1 brings into the pipe. The path stands in single quotes and so must not contain one.
  const std::string command = "sox -t raw -r 22050 -c 1 -e " + std::string(encoding) + " -b " + std::to_string(bits) +
                              (bits == 16 ? " -B '" : " '") + path + "' -n stat 2>&1";
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return text;
  char line[256];
  // A line longer than the buffer arrives in pieces, which the appending joins again.
  while (fgets(line, sizeof(line), pipe))
    text += line;
  pclose(pipe);
  return text;
}

// Finds the name and reads the number after the next colon: "Samples read:  11025" gives 11025.
// The name must match sox's own spacing, as in "Mean    amplitude". A missing name gives -1, which
// every check in the test below rejects, so empty output from sox fails too.
double stat_value(const std::string& stat, const std::string& name)
{
  const size_t at = stat.find(name);
  if (at == std::string::npos)
    return -1;
  const size_t colon = stat.find(':', at);
  return std::atof(stat.c_str() + colon + 1);
}

TEST_F(SampleSounds, SoxReadsTheSamplesAsTheHeadersDescribeThem)
{
  for (int16 i : {0, 1, 7, 200}) {
    for (int source = 0; source < 2; ++source) {
      select_sound_source(source == 1);
      const sound_definition* d = get_sound_definition(i);
      ASSERT_NE(d, nullptr);
      for (int16 p = 0; p < d->permutations; ++p) {
        // The header's own counts say how many samples follow it.
        const bytes head = permutation_bytes(*d, p, 64);
        // The first source has 8-bit samples behind a 22-byte header, the second 16-bit samples
        // behind a 64-byte one. The 64 bytes read above cover either.
        const size_t header_size = source == 0 ? 22 : 64;
        // The count is stored high byte first, at 4 or at 22 depending on the header: 00 00 2B 11
        // is 11025 samples.
        const uint32_t count = uint32_t(head[source == 0 ? 4 : 22]) << 24 | uint32_t(head[source == 0 ? 5 : 23]) << 16 |
                               uint32_t(head[source == 0 ? 6 : 24]) << 8 | head[source == 0 ? 7 : 25];
        // High byte first again: 0x56, 0x22 makes 22050.
        EXPECT_EQ(head[8] << 8 | head[9], 22050) << "the rate's integer part";
        // This byte tells the two header forms apart.
        EXPECT_EQ(head[20], source == 0 ? 0x00 : 0xFF);
        // The count is in samples, not bytes, and a 16-bit sample takes two.
        const size_t sample_bytes = source == 0 ? count : count * 2;
        const bytes all = permutation_bytes(*d, p, header_size + sample_bytes);
        const std::string raw = folder->file("samples.raw");
        // The header is cut off, or sox would take its bytes for samples.
        write_bytes(raw, bytes(all.begin() + long(header_size), all.end()));

        // The encoding matters to the checks below: unsigned 8-bit samples rest at 128, and read
        // as signed they would put silence near -1 instead of 0.
        const std::string stat = source == 0 ? sox_stat(raw, "unsigned-integer", 8) : sox_stat(raw, "signed-integer", 16);
        SCOPED_TRACE("sound " + std::to_string(i) + " permutation " + std::to_string(p) + " source " +
                     std::to_string(source) + ":\n" + stat);
        EXPECT_EQ(stat_value(stat, "Samples read"), double(count));
        // A thousandth of a second is about 22 samples at this rate.
        EXPECT_NEAR(stat_value(stat, "Length (seconds)"), count / 22050.0, 0.001);
        // A tone at half volume (a square one overshoots a little), centred on silence.
        EXPECT_NEAR(stat_value(stat, "Maximum amplitude"), 0.55, 0.1);
        EXPECT_NEAR(stat_value(stat, "Mean    amplitude"), 0.0, 0.05);
        // A lone peak would satisfy the maximum; the RMS shows that the sound carries on through
        // the samples.
        EXPECT_GT(stat_value(stat, "RMS     amplitude"), 0.1);
      }
    }
  }
}

} // namespace
