// The world hash printer (tools/world_hashes.cpp): what it prints, and in a
// cross build, that the world (levels alone and games of eight players on
// them) computes the same bits here as on the host.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "map.h"
#include "own_programs.h"
#include "sample_levels.h"
#include "wad_fixtures.h"
#include "world_hash.h"

namespace {

using ownprog::run_outcome;

// Runs a world_hashes command with a scenario directory of its own.
run_outcome run_world_hashes(const std::string& command)
{
  wadfx::scratch_dir scratch;
  const std::string line = command + " '" + scratch.file("data") + "' 2>/dev/null";
  return ownprog::run_command_line(line);
}

// "4 0 30 0123456789abcdef polygons": the hash by (file, level, ticks, part).
typedef std::map<std::string, std::string> hash_table;

std::string key(int file, int level, int ticks, const std::string& part)
{
  return std::to_string(file) + " " + std::to_string(level) + " " + std::to_string(ticks) + " " + part;
}

hash_table parse(const std::string& output, std::string& error)
{
  hash_table table;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    int file = 0, level = 0, ticks = 0;
    std::string hash, part;
    if (!(words >> file >> level >> ticks >> hash) || hash.size() != 16 || !std::getline(words >> std::ws, part)) {
      error = "unreadable line: " + line;
      return table;
    }
    if (!table.emplace(key(file, level, ticks, part), hash).second) {
      error = "line given twice: " + line;
      return table;
    }
  }
  return table;
}

const int FILES[] = {4, 1};
const int CHECKPOINTS[] = {0, 30, 300, 900};
// Of the game played on each level.
const int GAME_CHECKPOINTS[] = {0, 30, 60, 90};

// The parts' names, in the hash's own order.
std::vector<std::string> part_names()
{
  if (!static_world || !dynamic_world)
    allocate_world_records();
  std::vector<std::string> names = {"world"};
  for (const world_hash_part& part : world_state_hash_parts())
    names.push_back(part.name);
  return names;
}

} // namespace

TEST(WorldHashes, EveryLevelOfBothMapFilesAtEveryCheckpoint)
{
  const run_outcome outcome = run_world_hashes(ownprog::command(CORVANE_WORLD_HASHES));
  ASSERT_EQ(0, outcome.status) << outcome.output;
  std::string error;
  const hash_table table = parse(outcome.output, error);
  ASSERT_EQ("", error);

  const std::vector<std::string> parts = part_names();
  const int levels = int(scenario::sample_levels().size());
  ASSERT_EQ(3, levels);
  const size_t files = sizeof(FILES) / sizeof(FILES[0]);
  EXPECT_EQ(files * size_t(levels) *
                ((sizeof(CHECKPOINTS) / sizeof(CHECKPOINTS[0])) * parts.size() +
                 sizeof(GAME_CHECKPOINTS) / sizeof(GAME_CHECKPOINTS[0])),
            table.size());
  std::set<std::string> loaded_worlds, started_games;
  for (int file : FILES) {
    for (int level = 0; level < levels; ++level) {
      SCOPED_TRACE("map file version " + std::to_string(file) + ", level " + std::to_string(level));
      for (int ticks : CHECKPOINTS)
        for (const std::string& part : parts)
          EXPECT_EQ(1u, table.count(key(file, level, ticks, part))) << ticks << " ticks, " << part;
      if (file == 4)
        loaded_worlds.insert(table.at(key(file, level, 0, "world")));
      // The ticks ran: the lights changed, and the platforms moved their
      // polygons and then came to rest where they began.
      EXPECT_NE(table.at(key(file, level, 0, "lights")), table.at(key(file, level, 30, "lights")));
      EXPECT_NE(table.at(key(file, level, 0, "polygons")), table.at(key(file, level, 30, "polygons")));
      EXPECT_NE(table.at(key(file, level, 30, "world")), table.at(key(file, level, 900, "world")));

      // The game's players moved the world on between its checkpoints.
      std::set<std::string> game_worlds;
      for (int ticks : GAME_CHECKPOINTS) {
        ASSERT_EQ(1u, table.count(key(file, level, ticks, "game"))) << ticks << " ticks of the game";
        game_worlds.insert(table.at(key(file, level, ticks, "game")));
      }
      EXPECT_EQ(sizeof(GAME_CHECKPOINTS) / sizeof(GAME_CHECKPOINTS[0]), game_worlds.size());
      if (file == 4)
        started_games.insert(table.at(key(file, level, 0, "game")));
    }
  }
  EXPECT_EQ(size_t(levels), loaded_worlds.size()) << "the levels hash alike";
  EXPECT_EQ(size_t(levels), started_games.size()) << "the games hash alike";
}

#if defined(CORVANE_CROSS_BUILD)
// Films and network games need every machine to compute the same world: the
// hashes printed here under the emulator are the host's, bit for bit.
TEST(WorldHashes, ThisMachineComputesTheHostsWorld)
{
  const std::string host = CORVANE_HOST_WORLD_HASHES;
  if (host.empty())
    GTEST_SKIP() << "no native build to compare with: configure with CORVANE_HOST_BINARY_DIR";
  const run_outcome here = run_world_hashes(ownprog::command(CORVANE_WORLD_HASHES));
  const run_outcome there = run_world_hashes("'" + host + "'");
  ASSERT_EQ(0, here.status);
  ASSERT_EQ(0, there.status) << host;
  std::string error;
  const hash_table ours = parse(here.output, error), theirs = parse(there.output, error);
  ASSERT_EQ("", error);
  ASSERT_FALSE(theirs.empty());
  ASSERT_EQ(theirs.size(), ours.size());
  for (const auto& entry : theirs) {
    const auto found = ours.find(entry.first);
    ASSERT_NE(ours.end(), found) << entry.first;
    EXPECT_EQ(entry.second, found->second) << entry.first;
  }
}
#endif
