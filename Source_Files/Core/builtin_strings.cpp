// The built-in string sets, filled before main. Texts are Mac Roman bytes;
// a byte above 127 is written as an escape.
#include "builtin_strings.h"

#include <iterator>

#include "TextStrings.h"

namespace {

// alert texts
const builtin_string set_128[] = {
    {0, "Sorry, Corvane requires a 68040 processor or higher."},
    {1, "Sorry, Corvane requires Color QuickDraw."},
    {2, "Sorry, Corvane requires System Software 7.0 or higher."},
    {3, "Sorry, Corvane requires at least 3000k of free RAM."},
    {4, "Sorry, Corvane requires a 13\xD3 monitor (640x480) or larger which can be set to at least 256 colors or grays."},
    {5, "Please be sure the files 'Map', 'Shapes', 'Images' and 'Sounds' are correctly installed and try again."},
    {6, "Corvane couldn't initialize the sound."},
    {7, "Corvane has encountered a file system error.  Check to make sure you have enough disk space and that you are not trying to save to a locked volume."},
    {10, "Sorry, that key is already used to adjust the sound volume."},
    {11, "Sorry, that key is already used for zooming in the overhead map view."},
    {12, "Sorry, that key is already used for scrolling the inventory."},
    {13, "Sorry, that key is already used for a special game function."},
    {14, "Corvane has used up all available RAM and cannot continue.  Trying giving it more memory, switching to a lower bit-depth or turning off sounds and try again."},
    {15, "Corvane is about to load an external physics model.  This could result in erratic performance, inexplicable crashes, corrupted saved games, and inconsistent network games (just a warning)."},
    {16, "Corvane is using maps which were not created with Vantro tools.  This could result in poor performance, inexplicable crashes and corrupted saved games (proceed at your own risk)."},
    {17, "A game related error occurred while attempting to read from your map or saved game file."},
    {18, "A system error occurred while attempting to read from your map or saved game file."},
    {19, "An error occurred while saving your game (maybe your hard drive is full, or you tried to save to a locked volume?)"},
    {23, "The map you are trying to load has been corrupted.  Please reinstall from a backup copy."},
    {24, "Checkpoint %d was not found!"},
    {25, "Picture %d was not found!"},
    {27, "The gathering computer has quit the game, leaving everyone stranded without the next level.  Perhaps you should tar and feather him."},
    {28, "Sorry, Corvane was unable to gracefully exit from the network game.  As a result, your romp through the levels has been prematurely halted."},
    {29, "The scenario file that this saved game was from cannot be found.  When you switch levels you will revert to the default map."},
    {30, "Corvane was unable to find the map that this film was recorded on, so the film cannot be replayed."},
    {31, "Sorry, Corvane needs 6000k free to play in a networked game.  Give Corvane more memory and try again."},
    {32, "There appears to be a script conflict.  Perhaps zml and netscript are having differences over who gets to control lua.  Don't be surprised if you get unexpected script behavior or out of sync."},
    {33, "This replay was created with a newer version of Corvane and cannot be played with this version. Upgrade Corvane and try again."},
};

// standard file names and default names
const builtin_string set_129[] = {
    {0, "Shapes"},
    {1, "Shapes.16"},
    {2, "Sounds"},
    {3, "Sounds.16"},
    {4, "Corvane Preferences"},
    {5, "Map"},
    {6, "Untitled Game"},
    {7, "Solenari"},
    {8, "Corvane Recording"},
    {9, "Physics Model"},
    {10, "Music"},
    {11, "Images"},
    {12, "Movie"},
    {13, "Default"},
};

// main-menu items of the classic interface
const builtin_string set_130[] = {
    {0, "BEGIN GAME"},
    {1, "OPEN SAVED GAME"},
    {2, ""},
    {3, "REPLAY LAST GAME"},
    {4, "REPLAY SAVED RECORDING"},
    {5, "SAVE LAST RECORDING"},
    {6, ""},
    {7, "GATHER NETWORK GAME"},
    {8, "JOIN NETWORK GAME"},
    {9, ""},
    {10, "PREFERENCES"},
    {11, "START DEMO"},
    {12, "QUIT"},
};

// file chooser prompts
const builtin_string set_131[] = {
    {0, "Save game as:"},
    {1, "Save recording as:"},
    {2, "Select recording as:"},
    {3, "Default"},
};

// network error alerts
const builtin_string set_132[] = {
    {0, "Sorry, that player could not be found on the network.  He may have cancelled his Join Game dialog."},
    {1, "One or more of the players in the game could not be found to receive the map.  The game has been canceled."},
    {2, "The gatherering computer is not responding. It may be behind a firewall, or you may have mistyped the address."},
    {3, "Sorry, the gathering computer has cancelled the game (you should all gang up on him next game)."},
    {4, "The map was not received in its entirety, so the game has been canceled."},
    {5, "The gathering computer never sent the map, so the game has been cancelled.  Maybe one of the other machines in the game went down."},
    {6, "Corvane was unable to start the game.  Maybe one of the other machines in the game went down."},
    {7, "An error ocurred while trying to join a game (an incompatible version of Corvane may have tried to gather you).  Try again."},
    {8, "Sorry, a network error ocurred and Corvane is unable to continue."},
    {9, "An error occurred while trying to join a game (the gatherer is using an incompatible version)."},
    {10, "The player you just added is using an older version of Corvane that does not support some advanced features required by the game you're trying to gather.  You will not be allowed to start the game."},
    {11, "The player you just attempted to add is using a version of Corvane that does not support some advanced features required by the game you're trying to gather."},
    {12, "Corvane was unable to locate the Map file this level came from.  Some terminals may not display properly, and saving this game on this computer is not recommended."},
    {13, "The connection to the gatherer was lost."},
    {14, "Unable to look up the gatherer. Maybe you typed the address in wrong."},
    {15, "An error occurred receiving the map from the server. Game over."},
    {16, "The gatherer is using the star protocol, but your configuration is set to ring. You will not appear in the list of available players."},
    {17, "The gatherer is using the ring protocol, but your configuration is set to star. You will not appear in the list of available players."},
    {18, "The gatherer is using a Lua netscript, but this version was built without Lua support. You will not appear in the list of available players."},
    {19, "There was a problem connecting to the server that tracks Internet games.  Please try again later."},
    {20, "Your game could not be advertised on the Internet.  Please distribute your public IP address by other means or try again later."},
};

// key names by classic key code
const builtin_string set_133[] = {
    {0, "A"},
    {1, "S"},
    {2, "D"},
    {3, "F"},
    {4, "H"},
    {5, "G"},
    {6, "Z"},
    {7, "X"},
    {8, "C"},
    {9, "V"},
    {10, "0x0A"},
    {11, "B"},
    {12, "Q"},
    {13, "W"},
    {14, "E"},
    {15, "R"},
    {16, "Y"},
    {17, "T"},
    {18, "1"},
    {19, "2"},
    {20, "3"},
    {21, "4"},
    {22, "6"},
    {23, "5"},
    {24, "="},
    {25, "9"},
    {26, "7"},
    {27, "-"},
    {28, "8"},
    {29, "0"},
    {30, "]"},
    {31, "O"},
    {32, "U"},
    {33, "["},
    {34, "I"},
    {35, "P"},
    {36, "Return"},
    {37, "L"},
    {38, "J"},
    {39, "'"},
    {40, "K"},
    {41, ";"},
    {42, "\\"},
    {43, ","},
    {44, "/"},
    {45, "N"},
    {46, "M"},
    {47, "."},
    {48, "Tab"},
    {49, "Space"},
    {50, "`"},
    {51, "Delete"},
    {52, "0x34"},
    {53, "Escape"},
    {54, "0x35"},
    {55, "Command"},
    {56, "Shift"},
    {57, "Caps Lock"},
    {58, "Option"},
    {59, "Control"},
    {60, "0x3c"},
    {61, "0x3d"},
    {62, "0x3e"},
    {63, "0x3f"},
    {64, "0x40"},
    {65, "Keypad ."},
    {66, "0x42"},
    {67, "Keypad *"},
    {68, "0x44"},
    {69, "Keypad +"},
    {70, "0x46"},
    {71, "Clear"},
    {72, "0x48"},
    {73, "0x49"},
    {74, "0x4a"},
    {75, "Keypad /"},
    {76, "Enter"},
    {77, "0x4d"},
    {78, "Keypad -"},
    {79, "0x4f"},
    {80, "0x50"},
    {81, "Keypad ="},
    {82, "Keypad 0"},
    {83, "Keypad 1"},
    {84, "Keypad 2"},
    {85, "Keypad 3"},
    {86, "Keypad 4"},
    {87, "Keypad 5"},
    {88, "Keypad 6"},
    {89, "Keypad 7"},
    {90, "0x5a"},
    {91, "Keypad 8"},
    {92, "Keypad 9"},
    {93, "0x5d"},
    {94, "0x5e"},
    {95, "0x5f"},
    {96, "F5"},
    {97, "F6"},
    {98, "F7"},
    {99, "F3"},
    {100, "F8"},
    {101, "F9"},
    {102, "0x66"},
    {103, "F11"},
    {104, "0x68"},
    {105, "F13"},
    {106, "0x6a"},
    {107, "F14"},
    {108, "0x6c"},
    {109, "F10"},
    {110, "0x6e"},
    {111, "F12"},
    {112, "0x70"},
    {113, "F15"},
    {114, "Help"},
    {115, "Home"},
    {116, "Page Up"},
    {117, "Forw. Del."},
    {118, "F4"},
    {119, "End"},
    {120, "F2"},
    {121, "Page Down"},
    {122, "F1"},
    {123, "Left Arrow"},
    {124, "Right Arrow"},
    {125, "Down Arrow"},
    {126, "Up Arrow"},
    {127, "Power"},
};

// set-up hints of the classic interface
const builtin_string set_134[] = {
    {0, "Be sure your external speakers or headphones are connected properly, and that you have enabled stereo output from the Sound Control Panel."},
    {1, "Be sure that your Cybermaxx helmet is properly hooked up to the serial port and turned on."},
    {2, "Please check to be sure you have the file \xD2QuickTime[TM] Musical Instruments\xD3 in your \xD2" "Extensions\xD3 folder, because Corvane's background music will sound really, really stupid without it."},
};

// terminal texts; 9 is the terminal clock's strftime format
const builtin_string set_135[] = {
    {0, "Z.O.Z.E. Solenari"},
    {1, "Opening Connection to b.4.5-23"},
    {2, "CAS.qterm//ZuruzAdiz Azevevi Vor."},
    {3, "<931.461.60231.14.vt920>"},
    {4, "VIZEVovu 802.11 (remote override)"},
    {5, "PgUp/PgDown/Arrows To Scroll"},
    {6, "Return/Enter To Acknowledge"},
    {7, "Disconnecting..."},
    {8, "Connection Terminated."},
    {9, "%H%M %m.%d.%Y"},
};

// join dialog messages
const builtin_string set_136[] = {
    {0, "Click 'Join' to wait for an invitation into a network game of Corvane."},
    {1, "Now waiting to be gathered into a network game by a server.  Click 'Cancel' to give up."},
    {2, "You have been accepted into a game.  Now waiting for the server to add the remaining players\xC9 "},
};

// weapon names for the HUD
const builtin_string set_137[] = {
    {0, "FISTS"},
    {1, ".44 MAGNUM MEGA CLASS A1"},
    {2, "ZEUS-CLASS FUSION PISTOL"},
    {3, "MA-75B ASSAULT RIFLE/ GRENADE LAUNCHER"},
    {4, "SPNKR-X18 SSM LAUNCHER"},
    {5, "TOZT-7 BACKPACK NAPALM UNIT"},
    {6, "UNKNOWN WEAPON CLASS system error 0xfded"},
    {7, "WSTE-M COMBAT SHOTGUN"},
    {8, "(somehow related to time of applicability)"},
    {9, "KKV-7 10MM FLECHETTE SMG"},
};

// a classic colon-separated data folder path (nothing reads it)
const builtin_string set_138[] = {
    {0, ":Solenari:Corvane:"},
};

// preference group names
const builtin_string set_139[] = {
    {0, "Graphics"},
    {1, "Player"},
    {2, "Sound"},
    {3, "Controls"},
    {4, "Environment"},
};

// network game score texts
const builtin_string set_140[] = {
    {0, "%d flags"},
    {1, "%d:%02d"},
    {2, "%d points"},
    {3, "Team"},
    {4, "Time With Ball"},
    {5, "Flags Captured"},
    {6, "Time 'It'"},
    {7, "Goals"},
    {8, "Time On Hill"},
    {9, "Time On Hill"},
};

// network game limit labels
const builtin_string set_141[] = {
    {0, "Kill Limit"},
    {1, "kills"},
    {2, "Capture Limit"},
    {3, "flags"},
    {4, "Point Limit"},
    {5, "points"},
    {6, "Time On Hill:"},
    {7, "minutes"},
};

// joining messages and game type names
const builtin_string set_142[] = {
    {0, "You have been accepted into a game of '%s'.  Now waiting for the server to add the remaining players..."},
    {1, "Every Man For Himself"},
    {2, "You have been accepted into a cooperative game.  Now waiting for the server to add the remaining players..."},
    {3, "Capture the Flag"},
    {4, "King of the Hill"},
    {5, "Kill the Man With the Ball"},
    {6, "Defense"},
    {7, "Rugby"},
    {8, "Tag"},
};

// progress dialog messages
const builtin_string set_143[] = {
    {0, "Sending map to remote player."},
    {1, "Sending map to remote players."},
    {2, "Receiving map from server."},
    {3, "Waiting for server to send map."},
    {4, "Sending environment information to the other player."},
    {5, "Sending environment information to the other players."},
    {6, "Receiving environment information from server."},
    {7, "Loading collections."},
    {8, "Starting OpenGL."},
};

// difficulty levels
const builtin_string set_145[] = {
    {0, "Kindergarten"},
    {1, "Easy"},
    {2, "Normal"},
    {3, "Major Damage"},
    {4, "Total Carnage"},
};

// network game types
const builtin_string set_146[] = {
    {0, "Every Man for Himself"},
    {1, "Cooperative Play"},
    {2, "Capture the Flag"},
    {3, "King of the Hill"},
    {4, "Kill the Man With the Ball"},
    {5, "Defense"},
    {6, "Rugby"},
    {7, "Tag"},
};

// network game end conditions
const builtin_string set_147[] = {
    {0, "No Limit (Alt+Q to quit)"},
    {1, "Time Limit"},
    {2, "Score Limit"},
};

// kinds of game
const builtin_string set_149[] = {
    {0, "Single-player game"},
    {1, "Network game"},
};

// item names by item kind
const builtin_string set_150[] = {
    {0, "FISTS"},
    {1, ".44 MAGNUM MEGA CLASS"},
    {2, ".44 MAGNUM MEGA CLASS"},
    {3, ".44 CLIP (x8)"},
    {4, ".44 CLIPS (x8)"},
    {5, "ZEUS-CLASS FUSION PISTOL"},
    {6, "FUSION BATTERY"},
    {7, "FUSION BATTERIES"},
    {8, "MA-75B ASSAULT RIFLE"},
    {9, "MA-75B CLIP (x52)"},
    {10, "MA-75B CLIPS (x52)"},
    {11, "MA-75B GRENADES (x7)"},
    {12, "MA-75B GRENADES (x7)"},
    {13, "SPNKR-X18 SSM LAUNCHER"},
    {14, "SSM MISSILE (x2)"},
    {15, "SSM MISSILES (x2)"},
    {16, "ALIEN WEAPON"},
    {17, "SHOTGUN SHELL (x2)"},
    {18, "SHOTGUN SHELLS (x2)"},
    {19, "TOZT-7 NAPALM UNIT"},
    {20, "NAPALM CANISTER"},
    {21, "NAPALM CANISTERS"},
    {22, "POWERPC 620 CHIP"},
    {23, "POWERPC 620 CHIPS"},
    {24, "ALIEN ENERGY CONVERTER"},
    {25, "WAVE MOTION CANNON"},
    {26, "THE PLANS"},
    {27, "WSTE-M COMBAT SHOTGUN"},
    {28, "WSTE-M COMBAT SHOTGUNS"},
    {29, "Q\xD5" "ETH CARD KEY"},
    {30, "Q\xD5" "ETH CARD KEYS"},
    {31, "UPLINK CHIP"},
    {32, "UPLINK CHIPS"},
    {33, "Kesh\xD5s Light Blue Ball"},
    {34, "SKULL"},
    {35, "Violet Ball"},
    {36, "Yellow Ball"},
    {37, "Brown Ball"},
    {38, "Orange Ball"},
    {39, "Blue Ball"},
    {40, "Green Ball"},
    {41, "KKV-7 10MM FLECHETTE SMG"},
    {42, "10MM FLECHETTE MAGAZINE"},
    {43, "10MM FLECHETTE MAGAZINES"},
};

// inventory headings
const builtin_string set_151[] = {
    {0, "WEAPONS"},
    {1, "AMMUNITION"},
    {2, "POWERUPS"},
    {3, "ITEMS"},
    {4, "WEAPON POWERUPS"},
    {5, "BALLS"},
    {6, "NETWORK STATISTICS"},
};

// post-game report texts
const builtin_string set_153[] = {
    {0, "%d kills"},
    {1, "%d deaths"},
    {2, "%d suicides"},
    {3, "Total Carnage"},
    {4, "Monsters"},
    {5, "Total Kills: %d (%.2f kpm)"},
    {6, "Total Deaths: %d (%.2f dpm)"},
    {7, " including %d suicides"},
    {8, "Total Team Carnage"},
    {9, " including %d friendly-fire kills"},
    {10, "Total Scores"},
    {11, "Total Team Scores"},
    {12, "%s's team"},
    {13, "kills"},
    {14, "deaths"},
    {15, "suicides"},
    {16, "friendly-fire kills"},
};

// colour prompts of the classic interface
const builtin_string set_200[] = {
    {0, "What color for the Void?"},
    {1, "What day ground color?"},
    {2, "What day sky color?"},
    {3, "What night ground color?"},
    {4, "What night sky color?"},
    {5, "What moon ground color?"},
    {6, "What moon sky color?"},
    {7, "What space ground color?"},
    {8, "What space sky color?"},
    {9, "What fog color?"},
};

// player colours
const builtin_string set_152[] = {
    {0, "Slate"},
    {1, "Red"},
    {2, "Violet"},
    {3, "Yellow"},
    {4, "White"},
    {5, "Orange"},
    {6, "Blue"},
    {7, "Green"},
};

// Ties a set number to its table. The tables differ in length and a plain pointer does not carry a
// length, so the row count travels beside it. The struct owns nothing: the tables are constants
// that last as long as the program, so a copy of a builtin_set stays usable throughout and needs
// no freeing.
struct builtin_set {
  // The number callers pass as set_id. The numbers in builtin_sets are neither contiguous nor
  // sorted: 144 and 148 have no table, and 200 stands before 152. A set's place therefore cannot
  // be computed from its number; counting from 0, set 143 is at place 15 and set 145 at place 16,
  // not 17.
  int16 id;
  // Points at the first row of the table. Each row carries its own index beside its text, and that
  // index, not the row's place, names the entry. In set 128 the row after index 7 has index 10, so
  // entries[8] is entry 10.
  const builtin_string* entries;
  // The number of rows, which is not the highest index plus one when a table has gaps: set 128 has
  // 28 rows while its last index is 33. It bounds a walk over the rows and cannot tell whether a
  // given index exists.
  size_t count;
};

// Builds one row of the list from a set number: BUILTIN_SET(129) becomes {129, set_129, 14}, where
// 14 is the array's row count. Pasting the number into the table's name keeps id and table
// together, and std::size takes the length from the array type, so a table can grow without a
// change here. The argument must be a literal number, because an operand of ## is pasted
// unexpanded. A new table has to be defined above the list and named in it, or neither the lookups
// nor the install will see it.
#define BUILTIN_SET(n) {n, set_##n, std::size(set_##n)}
// The order in which the sets are installed.
const builtin_set builtin_sets[] = {
    BUILTIN_SET(128), BUILTIN_SET(129), BUILTIN_SET(130), BUILTIN_SET(131), BUILTIN_SET(132),
    BUILTIN_SET(133), BUILTIN_SET(134), BUILTIN_SET(135), BUILTIN_SET(136), BUILTIN_SET(137),
    BUILTIN_SET(138), BUILTIN_SET(139), BUILTIN_SET(140), BUILTIN_SET(141), BUILTIN_SET(142),
    BUILTIN_SET(143), BUILTIN_SET(145), BUILTIN_SET(146), BUILTIN_SET(147), BUILTIN_SET(149),
    BUILTIN_SET(150), BUILTIN_SET(151), BUILTIN_SET(153), BUILTIN_SET(200), BUILTIN_SET(152),
};
#undef BUILTIN_SET

// Walks the list from the front and returns the row with this number, or null when there is none.
// Both get_builtin_string and is_builtin_string_set rest on it, so they agree on which numbers are
// built in. The result points into builtin_sets, a constant of this file, so it stays valid and
// must not be freed.
const builtin_set* find_builtin_set(int16 set_id)
{
  // The number is compared and not used as a subscript, so a negative or very large set_id needs
  // no range check; it just matches nothing. The numbers in the list are distinct, so the order of
  // the rows does not change which one is found. It only changes the length of the walk: 128
  // matches at once, 152 after 25 comparisons.
  for (const builtin_set& set : builtin_sets)
    if (set.id == set_id)
      return &set;
  // Reached for a number without a table, such as 144, once all 25 rows have been compared.
  // Callers must test for null before they read count or entries.
  return nullptr;
}

} // namespace

// Looks the text up in the constant tables and not in the string sets that ZML writes to, so the
// answer is the built-in text even after an entry was replaced. The text comes back as stored: Mac
// Roman bytes are not converted and format conversions are not filled in, so set 140 with index 0
// gives "%d flags". The pointer refers to the table's own text, which lasts for the whole program
// and is not the caller's to free.
const char* get_builtin_string(int16 set_id, int16 index)
{
  const builtin_set* set = find_builtin_set(set_id);
  // The set has to be found first, because the loop below reads its count and entries. An unknown
  // set and an unknown index both end in null, so a caller that must tell them apart asks
  // is_builtin_string_set.
  if (!set)
    return nullptr;
  // Rows are matched by their index field because place and index differ where a table has gaps.
  // For set 128 and index 10 the loop passes the rows at places 0 to 7, whose indexes are 0 to 7,
  // and returns the text at place 8. Taking the index as a subscript would give entry 12 instead,
  // and index 33 would run past the 28 rows.
  for (size_t i = 0; i < set->count; ++i)
    if (set->entries[i].index == index)
      return set->entries[i].text;
  // The set exists but has no row with this index, as with 8 or 26 in set 128, or a negative index
  // in any set. The result therefore has to be tested before it is used as a string, even when the
  // set is known to be built in.
  return nullptr;
}

// Answers from the list alone: true for 200, false for 144. It does not look at the string sets in
// memory, so it does not tell whether a set is installed at the moment or has been changed by ZML.
// A set that ZML created under an unlisted number gives false.
bool is_builtin_string_set(int16 set_id)
{
  // Only the null test leaves this function. The row itself is not handed out, because builtin_set
  // is a type local to this file.
  return find_builtin_set(set_id) != nullptr;
}

// Brings the listed sets back to the constant tables, whatever was changed before. The tables
// themselves are not written, so a later call starts from the same texts as the first. Changes
// made to the listed sets since the previous call are lost, so ZML files that alter them have to
// be parsed after this, not before.
void install_builtin_string_sets()
{
  // Each built-in set is emptied first, so that it holds exactly its
  // built-in entries again; sets of other numbers are left alone.
  for (const builtin_set& set : builtin_sets) {
    // Deleting comes before filling because the loop below writes only the indexes that have rows.
    // An entry that ZML put at index 8 of set 128 has no built-in row to overwrite it and would
    // otherwise survive. In the opposite order the entries just written would be removed again.
    delete_string_set(set.id);
    // Each text goes in under the index its row carries, so gaps in a table stay gaps: for set 128
    // nothing is written at 8, 9, 20 to 22 or 26. Passing i as the index instead would shift
    // everything behind a gap, and the text of entry 10 would land at 8. The rows go in as the
    // table lists them, lowest index first.
    for (size_t i = 0; i < set.count; ++i)
      put_string_in_set(set.id, set.entries[i].index, set.entries[i].text);
  }
}
