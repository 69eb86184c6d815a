// The level script's instructions on monsters, each run as a compiled line
// with its operands as numbers or variables: creating, finding, commanding
// and asking monsters, the masks and the carried item of their types, the
// notes of the modes they refuse, and the selection mark that stays out of
// saved games and the world's hash.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "log_capture.h"
#include "monster_fixtures.h"
#include "script_world_fixture.h"
#include "world_hash.h"

namespace {

// Loaded into a result variable before a line runs. No case here expects -7 as a real answer, so
// finding it afterwards means the instruction wrote nothing, whereas -1 means it ran and answered
// "none".
const float UNTOUCHED = -7.0f;

// The tests run one script line at a time: the list given to run fills v0, v1 and so on in order,
// and variable(n) reads them back afterwards. Masks and the carried item live in the type's
// definition, so a line that names one monster changes them for its whole type.
class MonsterInstructions : public ScriptWorld {
public:
  static constexpr int16 TYPE = _monster_minor_fighter;
  static constexpr int16 OTHER_TYPE = _monster_major_fighter;
  static constexpr int16 COLLECTION = 9;

  void SetUp() override
  {
    // The base set-up comes first, then both types the tests create get plain definitions, so that
    // expected values don't hang on the game's own tables.
    ScriptWorld::SetUp();
    plain_definition(*monster_definition_at(TYPE));
    plain_definition(*monster_definition_at(OTHER_TYPE));
  }
  static void plain_definition(monster_definition& d) { plain_monster_definition(d, COLLECTION); }

  // A monster made by the script in the polygon.
  static int16 made(int16 type, int16 polygon)
  {
    run("Monster_New v0 " + std::to_string(type) + " " + std::to_string(polygon), {UNTOUCHED});
    const int16 index = int16(variable(0));
    // An EXPECT, because gtest's fatal ASSERT can't be used in a function that returns a value.
    EXPECT_NE(index, NONE);
    return index;
  }
  static monster_data& monster(int16 index) { return monsters[size_t(index)]; }
  static const object_data& object_of(int16 index) { return *get_object_data(monsters[size_t(index)].object_index); }
  // Gives six decimals, so index 3 becomes "3.000000" in the script line: a monster given as a
  // number reaches the compiler as a fractional literal.
  static std::string number(float value) { return std::to_string(value); }

  // As a member it is constructed before SetUp rewrites the definitions and destroyed after
  // TearDown, so its lifetime spans the changes a test makes to them.
  MonsterDefinitionsKept kept;
};

// ---- Creating and finding ----

TEST_F(MonsterInstructions, MonsterNewMakesTheTypeOnTheFloorAtThePolygonsCentre)
{
  const int16 first = made(TYPE, 1);
  EXPECT_EQ(monster(first).type, TYPE);
  EXPECT_EQ(object_of(first).polygon, 1);
  EXPECT_EQ(object_of(first).location.x, 1536);
  EXPECT_EQ(object_of(first).location.y, 512);
  EXPECT_EQ(object_of(first).location.z, 0);
  EXPECT_EQ(object_of(first).facing, 0);
  // The mark holds the polygon a monster was last picked in, so a new monster must start with none
  // or a first Monster_Select could pass it over.
  EXPECT_EQ(monster(first).selection_mark, NONE);

  // Type and polygon now come through variables. The polygon 2.9 must be cut to 2; rounding would
  // give 3.
  run("Monster_New v0 v1 v2", {UNTOUCHED, float(OTHER_TYPE), 2.9f});
  // Fatal, because the value is used as an array index next and a negative one would read outside
  // monsters.
  ASSERT_GE(variable(0), 0.0f);
  EXPECT_EQ(monster(int16(variable(0))).type, OTHER_TYPE);
  EXPECT_EQ(object_of(int16(variable(0))).polygon, 2);

  // Nowhere to stand, a type beyond the tables, a player's body: none.
  for (const char* line : {"Monster_New v0 10 99", "Monster_New v0 10 -1", "Monster_New v0 47 1",
                           "Monster_New v0 -1 1", "Monster_New v0 0 1", "Monster_New v0 1e10 1"}) {
    run(line, {UNTOUCHED});
    // A refusal is an answer: -1 is written over the -7 that v0 held.
    EXPECT_EQ(variable(0), -1.0f) << line;
  }
  // Counting used slots shows that the six refused lines left no monster behind, which the value
  // in v0 alone would not tell.
  size_t used = 0;
  for (size_t i = 0; i < monster_slot_count(); ++i)
    used += SLOT_IS_USED(&monsters[i]) ? 1 : 0;
  EXPECT_EQ(used, 3u) << "the player's body and the two made";
}

TEST_F(MonsterInstructions, RepeatedSelectsInOnePolygonGiveEachMonsterOnceThenNone)
{
  // Of these four monsters just a and b match type and polygon: c stands elsewhere and the fourth
  // is of the other type.
  const int16 a = made(TYPE, 1);
  const int16 b = made(TYPE, 1);
  const int16 c = made(TYPE, 2);
  made(OTHER_TYPE, 1);
  // Hash and packed bytes are taken before the first select, so that a mark leaking into either
  // would show as a difference below.
  const uint64 hash = world_state_hash();
  std::vector<uint8> stored(monster_slot_count() * SIZEOF_monster_data), stored_after(stored.size());
  pack_monster_data(stored.data(), monsters.data(), monster_slot_count());

  std::vector<int16> picked;
  // Three picks for two candidates: the third has to come back as none instead of starting over
  // with the first monster.
  for (int i = 0; i < 3; ++i) {
    run("Monster_Select v0 " + std::to_string(TYPE) + " 1", {UNTOUCHED});
    picked.push_back(int16(variable(0)));
  }
  EXPECT_EQ(picked[2], NONE);
  picked.pop_back();
  // Sorted because the order of picking is left open; what counts is that a and b each come up
  // once.
  std::sort(picked.begin(), picked.end());
  EXPECT_EQ(picked, (std::vector<int16>{std::min(a, b), std::max(a, b)}));
  EXPECT_EQ(monster(a).selection_mark, 1);

  // Another polygon has its own; the first stays used up.
  run("Monster_Select v0 v1 v2", {UNTOUCHED, float(TYPE), 2});
  EXPECT_EQ(variable(0), float(c));
  run("Monster_Select v0 " + std::to_string(TYPE) + " 1", {UNTOUCHED});
  EXPECT_EQ(variable(0), -1.0f);
  run("Monster_Select v0 " + std::to_string(TYPE) + " 99", {UNTOUCHED});
  EXPECT_EQ(variable(0), -1.0f);

  // The marks are the script's own: no saved game or hash sees them.
  EXPECT_EQ(world_state_hash(), hash);
  pack_monster_data(stored_after.data(), monsters.data(), monster_slot_count());
  EXPECT_EQ(stored_after, stored);
  // The marks aren't in the packed bytes, so unpacking has to reset them: a still carries 1 from
  // its pick and must end with NONE.
  unpack_monster_data(stored.data(), monsters.data(), monster_slot_count());
  EXPECT_EQ(monster(a).selection_mark, NONE) << "a restored monster was picked nowhere";
}

// ---- Commands ----

TEST_F(MonsterInstructions, MonstersAreWokenSentHurtSetOnEachOtherAndPutToSleep)
{
  const int16 a = made(TYPE, 0);
  const int16 b = made(TYPE, 1);
  ASSERT_FALSE(MONSTER_IS_ACTIVE(&monster(a)));

  run("Monster_Move v0 2", {float(a)});
  EXPECT_TRUE(MONSTER_IS_ACTIVE(&monster(a)));
  EXPECT_NE(monster(a).path, NONE);
  // With the flag clear and a path index present, the path was made during the instruction itself,
  // not left for a later update.
  EXPECT_FALSE(monster(a).flags & _monster_needs_path);
  run("Monster_Move v0 v1", {float(b), 0});
  EXPECT_TRUE(MONSTER_IS_ACTIVE(&monster(b)));
  EXPECT_NE(monster(b).path, NONE);
  // A polygon that doesn't exist: nothing is checked directly, but the line must return and leave
  // b fit for the steps below.
  run("Monster_Move v0 99", {float(b)});

  // Read here and compared twice, so the damage has to add up: 10 through a number, then 5 through
  // a variable, makes 15.
  const int16 vitality = monster(b).vitality;
  run("Monster_Hurt v0 10", {float(b)});
  EXPECT_EQ(monster(b).vitality, vitality - 10);
  run("Monster_Hurt v0 v1", {float(b), 5});
  EXPECT_EQ(monster(b).vitality, vitality - 15);

  run("Monster_Attack v0 v1", {float(a), float(b)});
  EXPECT_EQ(monster(a).target_index, b);

  const int16 c = made(TYPE, 2);
  // Sleep on a monster that was never woken must leave it inactive.
  run("Monster_Sleep v0", {float(c)});
  EXPECT_FALSE(MONSTER_IS_ACTIVE(&monster(c)));
  // Woken directly and not by Monster_Move, so that the script has given it no path.
  monster_set_active(c);
  ASSERT_TRUE(MONSTER_IS_ACTIVE(&monster(c)));
  run("Monster_Sleep v0", {float(c)});
  EXPECT_FALSE(MONSTER_IS_ACTIVE(&monster(c))) << "a monster standing still goes back to sleep";
}

// Monster_Select of type 0 finds the players' bodies, which only their
// players' input moves.
TEST_F(MonsterInstructions, APlayersBodyIsNeitherSentNorSetOnAnother)
{
  const int16 a = made(TYPE, 0);
  run("Monster_Select v0 0 0", {UNTOUCHED});
  const int16 body = int16(variable(0));
  // Fatal, because the refusals below prove nothing unless v0 really named the player's body.
  ASSERT_EQ(body, player()->monster_index);
  // A copy, not a reference, so it keeps the old path and target whatever the two commands do.
  const monster_data before = monster(body);

  run("Monster_Move v0 2", {float(body)});
  run("Monster_Attack v0 v1", {float(body), float(a)});
  EXPECT_FALSE(MONSTER_IS_ACTIVE(&monster(body)));
  EXPECT_EQ(monster(body).path, before.path);
  EXPECT_EQ(monster(body).target_index, before.target_index);

  // A monster may still be set on a player.
  run("Monster_Attack v0 v1", {float(a), float(body)});
  EXPECT_EQ(monster(a).target_index, body);
}

TEST_F(MonsterInstructions, AMonsterIsAskedThroughTheModesEachInstructionAccepts)
{
  const int16 a = made(TYPE, 1);
  // Action 3, mode 2, vitality 55 and polygon 1 all differ, so a getter that reads the wrong field
  // gives a wrong number.
  monster(a).action = 3;
  monster(a).mode = 2;
  monster(a).vitality = 55;
  struct ask_case {
    std::string line;
    std::vector<float> variables;
    float answer; // in the last variable
  };
  const std::string index = number(a);
  // The same operand may be accepted by one instruction and refused by another:
  // Monster_Get_Vitality takes the monster as a number, while Get_Monster_Poly leaves v0 untouched
  // for it. A third operand is accepted as a number by Monster_Get_Mode, but as a variable it
  // makes Monster_Get_Vitality write nothing.
  const ask_case cases[] = {
      {"Monster_Get_Action " + index + " v0", {UNTOUCHED}, 3},
      {"Monster_Get_Action v1 v0", {UNTOUCHED, float(a)}, 3},
      {"Monster_Get_Mode " + index + " v0 1", {UNTOUCHED}, 2},
      {"Monster_Get_Vitality v1 v0", {UNTOUCHED, float(a)}, 55},
      {"Monster_Get_Vitality " + index + " v0", {UNTOUCHED}, 55},
      {"Monster_Get_Vitality " + index + " v0 v0", {UNTOUCHED}, UNTOUCHED},
      {"Get_Monster_Poly v1 v0", {UNTOUCHED, float(a)}, 1},
      {"Get_Monster_Poly " + index + " v0", {UNTOUCHED}, UNTOUCHED},
      {"Monster_Get_Item v1 v0", {UNTOUCHED, float(a)}, NONE},
  };
  for (const ask_case& c : cases) {
    run(c.line, c.variables);
    EXPECT_EQ(variable(0), c.answer) << c.line;
  }

  run("Monster_Set_Vitality v0 70", {float(a)});
  EXPECT_EQ(monster(a).vitality, 70);
  run("Monster_Set_Vitality " + index + " v0", {81});
  EXPECT_EQ(monster(a).vitality, 81) << "mode 2: the monster as a number, the vitality through the variable";
  // 65537 is 65536 + 1, so its low 16 bits are 1; clamping to the largest int16 would have given
  // 32767.
  run("Monster_Set_Vitality " + index + " 65537");
  EXPECT_EQ(monster(a).vitality, 1) << "kept to 16 bits";
}

TEST_F(MonsterInstructions, TheCarriedItemIsSetOnlyToAnItemOfTheTables)
{
  const int16 a = made(TYPE, 1);
  // The monster only leads to its type: the item is stored in the definition, which is where the
  // checks look.
  run("Monster_Set_Item v0 5", {float(a)});
  EXPECT_EQ(monster_definition_at(TYPE)->carried_item_type, 5);
  run("Monster_Set_Item v0 v1", {float(a), 7});
  EXPECT_EQ(monster_definition_at(TYPE)->carried_item_type, 7);
  // Refused values must leave the earlier 7 in place, neither clearing it nor storing a cut-down
  // number.
  for (const char* bad : {"Monster_Set_Item v0 36", "Monster_Set_Item v0 -2", "Monster_Set_Item v0 1e9"}) {
    run(bad, {float(a)});
    EXPECT_EQ(monster_definition_at(TYPE)->carried_item_type, 7) << bad;
  }
  // -1 is the one negative accepted here, since it equals NONE and takes the item away.
  run("Monster_Set_Item v0 -1", {float(a)});
  EXPECT_EQ(monster_definition_at(TYPE)->carried_item_type, NONE);
  // The definitions as the script left them, with no carried item, must still pass the validity
  // check on their stored form.
  const std::vector<uint8> stored = stored_monster_definitions(NUMBER_OF_MONSTER_TYPES);
  EXPECT_TRUE(monster_definitions_are_valid(stored.data(), NUMBER_OF_MONSTER_TYPES));
}

// ---- The masks of a type ----

TEST_F(MonsterInstructions, MaskBitsReadUnsignedOrSignedAndOnlyBits0To31Count)
{
  const int16 a = made(TYPE, 1);
  monster_definition& d = *monster_definition_at(TYPE);
  // Sets the lowest and highest bits, the two ends of the accepted range; bit 31 is also the sign
  // bit when the mask is read as signed.
  d.immunities = d.weaknesses = d.friends = d.enemies = 0x80000001u;
  struct get_case {
    const char* line;
    float bit;
    float answer;
  };
  // The answer is the bit's value in the mask, not 0 or 1: bit 31 reads as 2147483648 from the
  // unsigned pair and as -2147483648 from friends and enemies. Bit 32 gives 0, although wrapping
  // at 32 would have found bit 0 set. Bit 287 is 256 + 31 and reads as bit 31, so the number is
  // cut to 8 bits before the range counts.
  const get_case cases[] = {
      {"Monster_Get_Immunity v0 v2 v1", 31, 2147483648.0f},  {"Monster_Get_Weakness v0 v2 v1", 31, 2147483648.0f},
      {"Monster_Get_Friend v0 v2 v1", 31, -2147483648.0f},   {"Monster_Get_Enemy v0 v2 v1", 31, -2147483648.0f},
      {"Monster_Get_Immunity v0 v2 v1", 0, 1.0f},            {"Monster_Get_Immunity v0 v2 v1", 1, 0.0f},
      {"Monster_Get_Immunity v0 v2 v1", 32, 0.0f},           {"Monster_Get_Friend v0 v2 v1", -1, 0.0f},
      {"Monster_Get_Enemy v0 v2 v1", 100, 0.0f},             {"Monster_Get_Immunity v0 v2 v1", 287, 2147483648.0f},
  };
  for (const get_case& c : cases) {
    run(c.line, {float(a), UNTOUCHED, c.bit});
    EXPECT_EQ(variable(1), c.answer) << c.line << " bit " << c.bit;
  }
  run("Monster_Get_Friend v0 31 v1", {float(a), UNTOUCHED});
  EXPECT_EQ(variable(1), -2147483648.0f) << "mode 5 takes the bit as a number";

  struct set_case {
    std::string line;
    std::vector<float> variables;
    // A pointer to member, so one loop can check whichever of the four masks a case changes.
    uint32 monster_definition::*mask;
    uint32 after;
  };
  // The masks start at 0x80000001. Setting bit 4 adds 0x10, clearing bit 31 leaves 1, and setting
  // bit 2 adds 4. The enemies cases build on one another: the first clears bit 0, and bits 32 and
  // -3 must then leave 0x80000000 alone, so their order matters.
  const set_case sets[] = {
      // Mode 3: the bit through its variable, the value as a number.
      {"Monster_Set_Immunity v0 v1 1", {float(a), 4}, &monster_definition::immunities, 0x80000011u},
      {"Monster_Set_Weakness v0 31 0", {float(a)}, &monster_definition::weaknesses, 0x00000001u},
      {"Monster_Set_Friend v0 2 v1", {float(a), 1}, &monster_definition::friends, 0x80000005u},
      {"Monster_Set_Enemy v0 v1 v2", {float(a), 0, 0}, &monster_definition::enemies, 0x80000000u},
      {"Monster_Set_Enemy v0 32 1", {float(a)}, &monster_definition::enemies, 0x80000000u},
      {"Monster_Set_Enemy v0 -3 1", {float(a)}, &monster_definition::enemies, 0x80000000u},
  };
  for (const set_case& c : sets) {
    run(c.line, c.variables);
    EXPECT_EQ(d.*c.mask, c.after) << c.line;
  }
}

// ---- Refusals ----

TEST_F(MonsterInstructions, RefusedModesAndValuesLogTheirNotes)
{
  const int16 a = made(TYPE, 1);
  monster_definition& d = *monster_definition_at(TYPE);
  // Bit 4 is the one that the later line "Monster_Set_Weakness v0 4 2" aims at, so if the refused
  // 2 were taken as a clear, the final check would show it.
  d.weaknesses = 0x10;
  struct note_case {
    const char* line;
    const char* note; // null: none
  };
  // The notes are matched letter for letter, and the wording differs between instructions, so keep
  // the odd spellings and plurals. The null cases are refused or accepted in silence:
  // Monster_Set_Friend says nothing about a number as its monster where Monster_Set_Enemy does,
  // and a value of 0.5 draws no note.
  const note_case cases[] = {
      {"Monster_New 0 10 1", "Argument 1 of Monster_New must be a variable"},
      {"Monster_Sleep 0", "Argument of Monster_Sleep must be a variable"},
      {"Monster_Hurt 0 10", "Argument 1 of Monster_Hurt must be a variable"},
      {"Monster_Attack v0 0", "Arguments of Monster_Attack must be variables"},
      {"Monster_Move 0 2", "Argument 1 of Monster_Move must be a variable"},
      {"Monster_Select 0 10 1", "Argument 1 of Monster_Select must be a variable"},
      {"Monster_Get_Immunity v0 1 0", "First and last arguments of Monster_Get_Immunity must be variables"},
      {"Monster_Set_Immunity 0 1 1", "First and last arguments of Monster_Set_Immunity must be variables"},
      {"Monster_Get_Weakness v0 1 0", "First and last arguments of Monster_Get_Weakness must be variables"},
      {"Monster_Set_Weakness 0 1 1", "First and last arguments of Monster_Set_Weakness must be variables"},
      {"Monster_Get_Friend v0 1 0", "First and last arguments of Monster_Get_Friend must be variables"},
      {"Monster_Set_Friend 0 1 1", nullptr},
      {"Monster_Get_Enemy v0 1 0", "First and last arguments of Monster_Get_Enemy must be variables"},
      {"Monster_Set_Enemy 0 1 1", "First argument of Monster_Set_Enemy must be variables"},
      {"Monster_Get_Item v0 0", "First and second arguments of Monster_Get_Item must be variables"},
      {"Monster_Set_Item 0 1", nullptr},
      {"Monster_Get_Action v0", "Argument 2 of Monster_Get_Action must be a variable"},
      {"Monster_Get_Mode 0 0", "Argument 2 of Monster_Get_Mode must be a variable"},
      {"Monster_Get_Vitality v0 v0 v0", "Argument 1 of Monster_Get_Vitality must be a variable"},
      {"Monster_Set_Vitality 0 1 v0", "Argument 1 of Monster_Set_Vitality must be a variable"},
      {"Get_Monster_Poly 0 v0", nullptr},
      {"Monster_Set_Immunity v0 3 2", "Invulnerability value must be 0 or 1"},
      {"Monster_Set_Weakness v0 4 2", "weaknesses value must be 0 or 1"},
      {"Monster_Set_Friend v0 3 -1", "friendliness value must be 0 or 1"},
      {"Monster_Set_Enemy v0 3 0.5", nullptr},
      {"Monster_Set_Enemy v0 3 7", "eneminess value must be 0 or 1"},
  };
  for (const note_case& c : cases) {
    // A new capture for each case, so that the body holds the messages of this line alone.
    LogCapture log;
    run(c.line, {float(a)});
    const std::string body = log.body();
    if (!c.note) {
      EXPECT_EQ(body, "") << c.line;
      continue;
    }
    // One message: the note with its line feed, then where it was logged.
    EXPECT_EQ(body.find(std::string(c.note) + "\n"), 0u) << c.line << ": " << body;
    // Two lines are one message, so a second note from the same instruction would fail here.
    EXPECT_EQ(log.lines().size(), 2u) << c.line << ": " << body;
  }
  EXPECT_EQ(d.weaknesses, 0x10u) << "value 2 changed nothing";
}

TEST_F(MonsterInstructions, AFreeSlotOrNoneNamesNoMonster)
{
  const int16 a = made(TYPE, 1);
  // The slot after the last monster made: inside the array, but with no monster in it.
  const float free_slot = float(a + 1);
  const monster_data before = monster(a);
  const monster_definition definition = *monster_definition_at(TYPE);
  // Four ways to name nobody: a free slot, NONE, the first index past the array, and 65535, which
  // becomes -1 when cut to a signed 16-bit number.
  for (float none : {free_slot, -1.0f, float(monster_slot_count()), 65535.0f}) {
    for (const char* line :
         {"Monster_Sleep v0", "Monster_Hurt v0 50", "Monster_Attack v0 v0", "Monster_Move v0 2",
          "Monster_Set_Immunity v0 1 1", "Monster_Set_Weakness v0 1 1", "Monster_Set_Friend v0 1 1",
          "Monster_Set_Enemy v0 1 1", "Monster_Set_Item v0 3", "Monster_Set_Vitality v0 3"}) {
      run(line, {none});
      // Commands have no result to write, so the operand must come back as it was.
      EXPECT_EQ(variable(0), none) << line;
    }
    for (const char* line : {"Monster_Get_Immunity v0 1 v1", "Monster_Get_Item v0 v1", "Monster_Get_Action v0 v1",
                             "Monster_Get_Mode v0 v1", "Monster_Get_Vitality v0 v1", "Get_Monster_Poly v0 v1"}) {
      run(line, {none, UNTOUCHED});
      // Unlike a failed Monster_New or Monster_Select, a question about no monster leaves the
      // result variable alone instead of writing -1.
      EXPECT_EQ(variable(1), UNTOUCHED) << line << " of " << none;
    }
  }
  // The real monster and its type must come through unchanged, which catches a bad index being
  // turned into a valid one.
  EXPECT_EQ(monster(a).vitality, before.vitality);
  EXPECT_EQ(monster(a).flags, before.flags);
  EXPECT_EQ(monster_definition_at(TYPE)->immunities, definition.immunities);
  EXPECT_EQ(monster_definition_at(TYPE)->carried_item_type, definition.carried_item_type);
}

} // namespace
