// The built-in string sets: every entry against a table of the texts as they
// read (UTF-8), converted to Mac Roman here, independently of the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "TextStrings.h"
#include "builtin_strings.h"

namespace {

// Unicode code points of the Mac Roman bytes 0x80 to 0xFF (as Python's
// 'mac_roman' codec decodes them).
const unsigned mac_roman_high[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 0x80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,  // 0x88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 0x90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,  // 0x98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,  // 0xA0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,  // 0xA8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,  // 0xB0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,  // 0xB8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,  // 0xC0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,  // 0xC8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,  // 0xD0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,  // 0xD8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,  // 0xE0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,  // 0xE8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,  // 0xF0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,  // 0xF8
};

// One row of the reference table. The text is held as UTF-8, so it has to go through to_mac_roman
// before it is compared with the store: the closing quote ” takes three bytes here and a single
// byte, 0xD3, in Mac Roman.
struct expected_entry {
  int16 set_id;
  // Gaps between indices carry meaning. Set 128 goes from 7 to 10, which makes the byte-for-byte
  // test demand that 8 and 9 hold nothing. When an entry is added to or dropped from the program,
  // its row has to change with it.
  int16 index;
  // Null-terminated, so a text cannot contain a zero byte. Source escapes count as what they
  // produce: the row for set 133, index 42 is a single backslash.
  const char* utf8;
};

// Every built-in entry except set 138, whose text is ours to choose. An index
// that is not listed holds no entry; "" is an entry holding the empty text.
const expected_entry expected_entries[] = {
    // set 128
    {128, 0, "Sorry, Corvane requires a 68040 processor or higher."},
    {128, 1, "Sorry, Corvane requires Color QuickDraw."},
    {128, 2, "Sorry, Corvane requires System Software 7.0 or higher."},
    {128, 3, "Sorry, Corvane requires at least 3000k of free RAM."},
    {128, 4, "Sorry, Corvane requires a 13” monitor (640x480) or larger which can be set to at least 256 colors or grays."},
    {128, 5, "Please be sure the files 'Map', 'Shapes', 'Images' and 'Sounds' are correctly installed and try again."},
    {128, 6, "Corvane couldn't initialize the sound."},
    {128, 7, "Corvane has encountered a file system error.  Check to make sure you have enough disk space and that you are not trying to save to a locked volume."},
    {128, 10, "Sorry, that key is already used to adjust the sound volume."},
    {128, 11, "Sorry, that key is already used for zooming in the overhead map view."},
    {128, 12, "Sorry, that key is already used for scrolling the inventory."},
    {128, 13, "Sorry, that key is already used for a special game function."},
    {128, 14, "Corvane has used up all available RAM and cannot continue.  Trying giving it more memory, switching to a lower bit-depth or turning off sounds and try again."},
    {128, 15, "Corvane is about to load an external physics model.  This could result in erratic performance, inexplicable crashes, corrupted saved games, and inconsistent network games (just a warning)."},
    {128, 16, "Corvane is using maps which were not created with Vantro tools.  This could result in poor performance, inexplicable crashes and corrupted saved games (proceed at your own risk)."},
    {128, 17, "A game related error occurred while attempting to read from your map or saved game file."},
    {128, 18, "A system error occurred while attempting to read from your map or saved game file."},
    {128, 19, "An error occurred while saving your game (maybe your hard drive is full, or you tried to save to a locked volume?)"},
    {128, 23, "The map you are trying to load has been corrupted.  Please reinstall from a backup copy."},
    {128, 24, "Checkpoint %d was not found!"},
    {128, 25, "Picture %d was not found!"},
    {128, 27, "The gathering computer has quit the game, leaving everyone stranded without the next level.  Perhaps you should tar and feather him."},
    {128, 28, "Sorry, Corvane was unable to gracefully exit from the network game.  As a result, your romp through the levels has been prematurely halted."},
    {128, 29, "The scenario file that this saved game was from cannot be found.  When you switch levels you will revert to the default map."},
    {128, 30, "Corvane was unable to find the map that this film was recorded on, so the film cannot be replayed."},
    {128, 31, "Sorry, Corvane needs 6000k free to play in a networked game.  Give Corvane more memory and try again."},
    {128, 32, "There appears to be a script conflict.  Perhaps zml and netscript are having differences over who gets to control lua.  Don't be surprised if you get unexpected script behavior or out of sync."},
    {128, 33, "This replay was created with a newer version of Corvane and cannot be played with this version. Upgrade Corvane and try again."},
    // set 129
    {129, 0, "Shapes"},
    {129, 1, "Shapes.16"},
    {129, 2, "Sounds"},
    {129, 3, "Sounds.16"},
    {129, 4, "Corvane Preferences"},
    {129, 5, "Map"},
    {129, 6, "Untitled Game"},
    {129, 7, "Solenari"},
    {129, 8, "Corvane Recording"},
    {129, 9, "Physics Model"},
    {129, 10, "Music"},
    {129, 11, "Images"},
    {129, 12, "Movie"},
    {129, 13, "Default"},
    // set 130
    {130, 0, "BEGIN GAME"},
    {130, 1, "OPEN SAVED GAME"},
    {130, 2, ""},
    {130, 3, "REPLAY LAST GAME"},
    {130, 4, "REPLAY SAVED RECORDING"},
    {130, 5, "SAVE LAST RECORDING"},
    {130, 6, ""},
    {130, 7, "GATHER NETWORK GAME"},
    {130, 8, "JOIN NETWORK GAME"},
    {130, 9, ""},
    {130, 10, "PREFERENCES"},
    {130, 11, "START DEMO"},
    {130, 12, "QUIT"},
    // set 131
    {131, 0, "Save game as:"},
    {131, 1, "Save recording as:"},
    {131, 2, "Select recording as:"},
    {131, 3, "Default"},
    // set 132
    {132, 0, "Sorry, that player could not be found on the network.  He may have cancelled his Join Game dialog."},
    {132, 1, "One or more of the players in the game could not be found to receive the map.  The game has been canceled."},
    {132, 2, "The gatherering computer is not responding. It may be behind a firewall, or you may have mistyped the address."},
    {132, 3, "Sorry, the gathering computer has cancelled the game (you should all gang up on him next game)."},
    {132, 4, "The map was not received in its entirety, so the game has been canceled."},
    {132, 5, "The gathering computer never sent the map, so the game has been cancelled.  Maybe one of the other machines in the game went down."},
    {132, 6, "Corvane was unable to start the game.  Maybe one of the other machines in the game went down."},
    {132, 7, "An error ocurred while trying to join a game (an incompatible version of Corvane may have tried to gather you).  Try again."},
    {132, 8, "Sorry, a network error ocurred and Corvane is unable to continue."},
    {132, 9, "An error occurred while trying to join a game (the gatherer is using an incompatible version)."},
    {132, 10, "The player you just added is using an older version of Corvane that does not support some advanced features required by the game you're trying to gather.  You will not be allowed to start the game."},
    {132, 11, "The player you just attempted to add is using a version of Corvane that does not support some advanced features required by the game you're trying to gather."},
    {132, 12, "Corvane was unable to locate the Map file this level came from.  Some terminals may not display properly, and saving this game on this computer is not recommended."},
    {132, 13, "The connection to the gatherer was lost."},
    {132, 14, "Unable to look up the gatherer. Maybe you typed the address in wrong."},
    {132, 15, "An error occurred receiving the map from the server. Game over."},
    {132, 16, "The gatherer is using the star protocol, but your configuration is set to ring. You will not appear in the list of available players."},
    {132, 17, "The gatherer is using the ring protocol, but your configuration is set to star. You will not appear in the list of available players."},
    {132, 18, "The gatherer is using a Lua netscript, but this version was built without Lua support. You will not appear in the list of available players."},
    {132, 19, "There was a problem connecting to the server that tracks Internet games.  Please try again later."},
    {132, 20, "Your game could not be advertised on the Internet.  Please distribute your public IP address by other means or try again later."},
    // set 133
    {133, 0, "A"},
    {133, 1, "S"},
    {133, 2, "D"},
    {133, 3, "F"},
    {133, 4, "H"},
    {133, 5, "G"},
    {133, 6, "Z"},
    {133, 7, "X"},
    {133, 8, "C"},
    {133, 9, "V"},
    {133, 10, "0x0A"},
    {133, 11, "B"},
    {133, 12, "Q"},
    {133, 13, "W"},
    {133, 14, "E"},
    {133, 15, "R"},
    {133, 16, "Y"},
    {133, 17, "T"},
    {133, 18, "1"},
    {133, 19, "2"},
    {133, 20, "3"},
    {133, 21, "4"},
    {133, 22, "6"},
    {133, 23, "5"},
    {133, 24, "="},
    {133, 25, "9"},
    {133, 26, "7"},
    {133, 27, "-"},
    {133, 28, "8"},
    {133, 29, "0"},
    {133, 30, "]"},
    {133, 31, "O"},
    {133, 32, "U"},
    {133, 33, "["},
    {133, 34, "I"},
    {133, 35, "P"},
    {133, 36, "Return"},
    {133, 37, "L"},
    {133, 38, "J"},
    {133, 39, "'"},
    {133, 40, "K"},
    {133, 41, ";"},
    {133, 42, "\\"},
    {133, 43, ","},
    {133, 44, "/"},
    {133, 45, "N"},
    {133, 46, "M"},
    {133, 47, "."},
    {133, 48, "Tab"},
    {133, 49, "Space"},
    {133, 50, "`"},
    {133, 51, "Delete"},
    {133, 52, "0x34"},
    {133, 53, "Escape"},
    {133, 54, "0x35"},
    {133, 55, "Command"},
    {133, 56, "Shift"},
    {133, 57, "Caps Lock"},
    {133, 58, "Option"},
    {133, 59, "Control"},
    {133, 60, "0x3c"},
    {133, 61, "0x3d"},
    {133, 62, "0x3e"},
    {133, 63, "0x3f"},
    {133, 64, "0x40"},
    {133, 65, "Keypad ."},
    {133, 66, "0x42"},
    {133, 67, "Keypad *"},
    {133, 68, "0x44"},
    {133, 69, "Keypad +"},
    {133, 70, "0x46"},
    {133, 71, "Clear"},
    {133, 72, "0x48"},
    {133, 73, "0x49"},
    {133, 74, "0x4a"},
    {133, 75, "Keypad /"},
    {133, 76, "Enter"},
    {133, 77, "0x4d"},
    {133, 78, "Keypad -"},
    {133, 79, "0x4f"},
    {133, 80, "0x50"},
    {133, 81, "Keypad ="},
    {133, 82, "Keypad 0"},
    {133, 83, "Keypad 1"},
    {133, 84, "Keypad 2"},
    {133, 85, "Keypad 3"},
    {133, 86, "Keypad 4"},
    {133, 87, "Keypad 5"},
    {133, 88, "Keypad 6"},
    {133, 89, "Keypad 7"},
    {133, 90, "0x5a"},
    {133, 91, "Keypad 8"},
    {133, 92, "Keypad 9"},
    {133, 93, "0x5d"},
    {133, 94, "0x5e"},
    {133, 95, "0x5f"},
    {133, 96, "F5"},
    {133, 97, "F6"},
    {133, 98, "F7"},
    {133, 99, "F3"},
    {133, 100, "F8"},
    {133, 101, "F9"},
    {133, 102, "0x66"},
    {133, 103, "F11"},
    {133, 104, "0x68"},
    {133, 105, "F13"},
    {133, 106, "0x6a"},
    {133, 107, "F14"},
    {133, 108, "0x6c"},
    {133, 109, "F10"},
    {133, 110, "0x6e"},
    {133, 111, "F12"},
    {133, 112, "0x70"},
    {133, 113, "F15"},
    {133, 114, "Help"},
    {133, 115, "Home"},
    {133, 116, "Page Up"},
    {133, 117, "Forw. Del."},
    {133, 118, "F4"},
    {133, 119, "End"},
    {133, 120, "F2"},
    {133, 121, "Page Down"},
    {133, 122, "F1"},
    {133, 123, "Left Arrow"},
    {133, 124, "Right Arrow"},
    {133, 125, "Down Arrow"},
    {133, 126, "Up Arrow"},
    {133, 127, "Power"},
    // set 134
    {134, 0, "Be sure your external speakers or headphones are connected properly, and that you have enabled stereo output from the Sound Control Panel."},
    {134, 1, "Be sure that your Cybermaxx helmet is properly hooked up to the serial port and turned on."},
    {134, 2, "Please check to be sure you have the file “QuickTime[TM] Musical Instruments” in your “Extensions” folder, because Corvane's background music will sound really, really stupid without it."},
    // set 135
    {135, 0, "Z.O.Z.E. Solenari"},
    {135, 1, "Opening Connection to b.4.5-23"},
    {135, 2, "CAS.qterm//ZuruzAdiz Azevevi Vor."},
    {135, 3, "<931.461.60231.14.vt920>"},
    {135, 4, "VIZEVovu 802.11 (remote override)"},
    {135, 5, "PgUp/PgDown/Arrows To Scroll"},
    {135, 6, "Return/Enter To Acknowledge"},
    {135, 7, "Disconnecting..."},
    {135, 8, "Connection Terminated."},
    {135, 9, "%H%M %m.%d.%Y"},
    // set 136
    {136, 0, "Click 'Join' to wait for an invitation into a network game of Corvane."},
    {136, 1, "Now waiting to be gathered into a network game by a server.  Click 'Cancel' to give up."},
    {136, 2, "You have been accepted into a game.  Now waiting for the server to add the remaining players… "},
    // set 137
    {137, 0, "FISTS"},
    {137, 1, ".44 MAGNUM MEGA CLASS A1"},
    {137, 2, "ZEUS-CLASS FUSION PISTOL"},
    {137, 3, "MA-75B ASSAULT RIFLE/ GRENADE LAUNCHER"},
    {137, 4, "SPNKR-X18 SSM LAUNCHER"},
    {137, 5, "TOZT-7 BACKPACK NAPALM UNIT"},
    {137, 6, "UNKNOWN WEAPON CLASS system error 0xfded"},
    {137, 7, "WSTE-M COMBAT SHOTGUN"},
    {137, 8, "(somehow related to time of applicability)"},
    {137, 9, "KKV-7 10MM FLECHETTE SMG"},
    // set 139
    {139, 0, "Graphics"},
    {139, 1, "Player"},
    {139, 2, "Sound"},
    {139, 3, "Controls"},
    {139, 4, "Environment"},
    // set 140
    {140, 0, "%d flags"},
    {140, 1, "%d:%02d"},
    {140, 2, "%d points"},
    {140, 3, "Team"},
    {140, 4, "Time With Ball"},
    {140, 5, "Flags Captured"},
    {140, 6, "Time 'It'"},
    {140, 7, "Goals"},
    {140, 8, "Time On Hill"},
    {140, 9, "Time On Hill"},
    // set 141
    {141, 0, "Kill Limit"},
    {141, 1, "kills"},
    {141, 2, "Capture Limit"},
    {141, 3, "flags"},
    {141, 4, "Point Limit"},
    {141, 5, "points"},
    {141, 6, "Time On Hill:"},
    {141, 7, "minutes"},
    // set 142
    {142, 0, "You have been accepted into a game of '%s'.  Now waiting for the server to add the remaining players..."},
    {142, 1, "Every Man For Himself"},
    {142, 2, "You have been accepted into a cooperative game.  Now waiting for the server to add the remaining players..."},
    {142, 3, "Capture the Flag"},
    {142, 4, "King of the Hill"},
    {142, 5, "Kill the Man With the Ball"},
    {142, 6, "Defense"},
    {142, 7, "Rugby"},
    {142, 8, "Tag"},
    // set 143
    {143, 0, "Sending map to remote player."},
    {143, 1, "Sending map to remote players."},
    {143, 2, "Receiving map from server."},
    {143, 3, "Waiting for server to send map."},
    {143, 4, "Sending environment information to the other player."},
    {143, 5, "Sending environment information to the other players."},
    {143, 6, "Receiving environment information from server."},
    {143, 7, "Loading collections."},
    {143, 8, "Starting OpenGL."},
    // set 145
    {145, 0, "Kindergarten"},
    {145, 1, "Easy"},
    {145, 2, "Normal"},
    {145, 3, "Major Damage"},
    {145, 4, "Total Carnage"},
    // set 146
    {146, 0, "Every Man for Himself"},
    {146, 1, "Cooperative Play"},
    {146, 2, "Capture the Flag"},
    {146, 3, "King of the Hill"},
    {146, 4, "Kill the Man With the Ball"},
    {146, 5, "Defense"},
    {146, 6, "Rugby"},
    {146, 7, "Tag"},
    // set 147
    {147, 0, "No Limit (Alt+Q to quit)"},
    {147, 1, "Time Limit"},
    {147, 2, "Score Limit"},
    // set 149
    {149, 0, "Single-player game"},
    {149, 1, "Network game"},
    // set 150
    {150, 0, "FISTS"},
    {150, 1, ".44 MAGNUM MEGA CLASS"},
    {150, 2, ".44 MAGNUM MEGA CLASS"},
    {150, 3, ".44 CLIP (x8)"},
    {150, 4, ".44 CLIPS (x8)"},
    {150, 5, "ZEUS-CLASS FUSION PISTOL"},
    {150, 6, "FUSION BATTERY"},
    {150, 7, "FUSION BATTERIES"},
    {150, 8, "MA-75B ASSAULT RIFLE"},
    {150, 9, "MA-75B CLIP (x52)"},
    {150, 10, "MA-75B CLIPS (x52)"},
    {150, 11, "MA-75B GRENADES (x7)"},
    {150, 12, "MA-75B GRENADES (x7)"},
    {150, 13, "SPNKR-X18 SSM LAUNCHER"},
    {150, 14, "SSM MISSILE (x2)"},
    {150, 15, "SSM MISSILES (x2)"},
    {150, 16, "ALIEN WEAPON"},
    {150, 17, "SHOTGUN SHELL (x2)"},
    {150, 18, "SHOTGUN SHELLS (x2)"},
    {150, 19, "TOZT-7 NAPALM UNIT"},
    {150, 20, "NAPALM CANISTER"},
    {150, 21, "NAPALM CANISTERS"},
    {150, 22, "POWERPC 620 CHIP"},
    {150, 23, "POWERPC 620 CHIPS"},
    {150, 24, "ALIEN ENERGY CONVERTER"},
    {150, 25, "WAVE MOTION CANNON"},
    {150, 26, "THE PLANS"},
    {150, 27, "WSTE-M COMBAT SHOTGUN"},
    {150, 28, "WSTE-M COMBAT SHOTGUNS"},
    {150, 29, "Q’ETH CARD KEY"},
    {150, 30, "Q’ETH CARD KEYS"},
    {150, 31, "UPLINK CHIP"},
    {150, 32, "UPLINK CHIPS"},
    {150, 33, "Kesh’s Light Blue Ball"},
    {150, 34, "SKULL"},
    {150, 35, "Violet Ball"},
    {150, 36, "Yellow Ball"},
    {150, 37, "Brown Ball"},
    {150, 38, "Orange Ball"},
    {150, 39, "Blue Ball"},
    {150, 40, "Green Ball"},
    {150, 41, "KKV-7 10MM FLECHETTE SMG"},
    {150, 42, "10MM FLECHETTE MAGAZINE"},
    {150, 43, "10MM FLECHETTE MAGAZINES"},
    // set 151
    {151, 0, "WEAPONS"},
    {151, 1, "AMMUNITION"},
    {151, 2, "POWERUPS"},
    {151, 3, "ITEMS"},
    {151, 4, "WEAPON POWERUPS"},
    {151, 5, "BALLS"},
    {151, 6, "NETWORK STATISTICS"},
    // set 152
    {152, 0, "Slate"},
    {152, 1, "Red"},
    {152, 2, "Violet"},
    {152, 3, "Yellow"},
    {152, 4, "White"},
    {152, 5, "Orange"},
    {152, 6, "Blue"},
    {152, 7, "Green"},
    // set 153
    {153, 0, "%d kills"},
    {153, 1, "%d deaths"},
    {153, 2, "%d suicides"},
    {153, 3, "Total Carnage"},
    {153, 4, "Monsters"},
    {153, 5, "Total Kills: %d (%.2f kpm)"},
    {153, 6, "Total Deaths: %d (%.2f dpm)"},
    {153, 7, " including %d suicides"},
    {153, 8, "Total Team Carnage"},
    {153, 9, " including %d friendly-fire kills"},
    {153, 10, "Total Scores"},
    {153, 11, "Total Team Scores"},
    {153, 12, "%s's team"},
    {153, 13, "kills"},
    {153, 14, "deaths"},
    {153, 15, "suicides"},
    {153, 16, "friendly-fire kills"},
    // set 200
    {200, 0, "What color for the Void?"},
    {200, 1, "What day ground color?"},
    {200, 2, "What day sky color?"},
    {200, 3, "What night ground color?"},
    {200, 4, "What night sky color?"},
    {200, 5, "What moon ground color?"},
    {200, 6, "What moon sky color?"},
    {200, 7, "What space ground color?"},
    {200, 8, "What space sky color?"},
    {200, 9, "What fog color?"},
};

// Decodes UTF-8 and encodes each character in Mac Roman; fails the test on a
// character Mac Roman lacks.
std::string to_mac_roman(const char* utf8)
{
  // Each character of the input adds one byte here, however many bytes its UTF-8 form took. That
  // is what lets the result's length be compared with the length byte of a stored Pascal string.
  std::string out;
  // The bytes must be read as unsigned. Where char is signed, a lead byte such as 0xE2 would be
  // negative, pass the test for values below 0x80 and be taken for ASCII.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p) {
    // The lead byte supplies the top bits of the code point, and extra says how many continuation
    // bytes still have to be folded in, six bits at a time.
    unsigned code;
    int extra;
    if (*p < 0x80) {
      code = *p;
      extra = 0;
    } else if ((*p & 0xE0) == 0xC0) {
      // A two-byte form, 110xxxxx: five payload bits come from the lead byte. For é, bytes C3 A9,
      // the lead gives 0x03, and adding the six bits 0x29 gives 0xE9.
      code = *p & 0x1F;
      extra = 1;
    } else if ((*p & 0xF0) == 0xE0) {
      // A three-byte form, 1110xxxx, which the curly quotes and the ellipsis use. For ”, bytes E2
      // 80 9D, the code grows from 0x02 to 0x80 and then to 0x201D.
      code = *p & 0x0F;
      extra = 2;
    } else {
      // Whatever remains is read as a four-byte form. Characters that need four bytes lie above
      // 0xFFFF, and mac_roman_high holds no value that high, so they end in the lookup failure
      // below.
      code = *p & 0x07;
      extra = 3;
    }
    // Step past the lead byte first, so that the loop sees continuation bytes from its first turn.
    ++p;
    for (int i = 0; i < extra; ++i) {
      // A continuation byte has 10 as its top two bits; masking with 0xC0 leaves exactly those.
      // The whole text is printed on a mismatch, which identifies the faulty row of the table.
      EXPECT_EQ(*p & 0xC0, 0x80) << "broken UTF-8 in " << utf8;
      // Make room for six more bits, then take the low six of this byte. The order matters, since
      // UTF-8 stores the most significant bits first.
      code = (code << 6) | (*p++ & 0x3F);
    }
    // Mac Roman and ASCII agree below 0x80, so these characters pass through unchanged, and
    // mac_roman_high needs to cover no more than the upper half.
    if (code < 0x80) {
      out += static_cast<char>(code);
      continue;
    }
    // -1 marks a character that has not been found. No real result can equal it, because matches
    // lie between 0x80 and 0xFF.
    int byte = -1;
    // A reverse lookup: the position in the table gives the byte. U+201D stands at position 0x53,
    // so its byte is 0x80 + 0x53 = 0xD3. The search runs on after a match, which changes nothing
    // because no code point appears twice in the table.
    for (int i = 0; i < 128; ++i)
      if (mac_roman_high[i] == code)
        byte = 0x80 + i;
    // This is an EXPECT, so the conversion carries on and later characters are checked too. The
    // test has already failed by then, so the byte appended for the missing character does not
    // matter. The code is printed in hex to match the U+ notation.
    EXPECT_NE(byte, -1) << "no Mac Roman code for U+" << std::hex << code << " in " << utf8;
    out += static_cast<char>(byte);
  }
  return out;
}

// Turns bytes into spaced hex pairs, so that a mismatch in bytes above 0x7F can be read in the
// failure output whatever the terminal's encoding. The Mac Roman form of "Q’" becomes "51 D5 ".
// Different byte strings give different results, so comparing the hex is as strict as comparing
// the bytes.
std::string hex_of(const std::string& bytes)
{
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // The loop variable is unsigned char on purpose: a negative char would make c >> 4 negative and
  // index in front of digits.
  for (unsigned char c : bytes) {
    // High half first, so 0xD5 yields digits[13] and then digits[5], which reads "D5".
    out += digits[c >> 4];
    out += digits[c & 15];
    out += ' ';
  }
  return out;
}

// The string sets are state shared by the whole process, and several of these tests overwrite or
// delete entries. The fixture rebuilds the sets around each test, so the tests do not depend on
// the order they run in.
class BuiltinStrings : public testing::Test {
protected:
  void SetUp() override
  {
    // Installing alone is not enough. It restores the built-in sets but leaves others in place, so
    // a set such as 3180 from the reinstall test would survive and break the check that no further
    // sets exist.
    delete_all_string_sets();
    install_builtin_string_sets();
  }
  void TearDown() override
  {
    // Put the built-in sets back afterwards as well, so that tests which do not use this fixture
    // still find them in the shared store.
    delete_all_string_sets();
    install_builtin_string_sets();
  }
};

// Checks the converter against byte values written out by hand, because the entry test relies on
// it for its expected texts. It does not touch the string store and so needs no fixture.
TEST(MacRomanTable, TypographicCharactersHaveTheirClassicCodes)
{
  EXPECT_EQ(to_mac_roman("\u201C"), "\xD2");
  EXPECT_EQ(to_mac_roman("\u201D"), "\xD3");
  EXPECT_EQ(to_mac_roman("\u2018"), "\xD4");
  EXPECT_EQ(to_mac_roman("\u2019"), "\xD5");
  EXPECT_EQ(to_mac_roman("\u2026"), "\xC9");
  // This one takes the two-byte path: ƒ is C6 92 in UTF-8, so 0x06 shifted by six is 0x180, and
  // adding 0x12 gives 0x192, found at position 0x44. The other characters here use the three-byte
  // path.
  EXPECT_EQ(to_mac_roman("\u0192"), "\xC4");
  // Checks a converted character between two ASCII ones. The expected literal is split because a
  // hex escape takes as many hex digits as follow it, and b is a hex digit: unsplit, it would read
  // as \xD5b.
  EXPECT_EQ(to_mac_roman("a\u2019b"), "a\xD5" "b");
}

// Compares the store with the table in both directions: a listed entry must be present with the
// same bytes, and an unlisted index or set must be absent. An extra entry in the program therefore
// fails just as a missing or altered one does.
TEST_F(BuiltinStrings, EveryEntryMatchesTheTableByteForByte)
{
  // Keyed by set and index together, so that the loop below can ask about any pair, listed or not.
  std::map<std::pair<int, int>, std::string> expected;
  // Set 138 has no rows in the table, so it is put in by hand. That way its existence is still
  // checked, and the last loop does not expect it to be absent.
  std::set<int> set_ids = {138};
  for (const expected_entry& entry : expected_entries) {
    // A second row with the same set and index would replace the first without a word, so each
    // pair should appear once in the table.
    expected[{entry.set_id, entry.index}] = to_mac_roman(entry.utf8);
    set_ids.insert(entry.set_id);
  }

  for (int set_id : set_ids) {
    // An ASSERT, since without the set every lookup that follows would fail as well and bury the
    // real cause.
    ASSERT_TRUE(string_set_exists(set_id)) << "set " << set_id;
    if (set_id == 138)
      continue;
    // The bound is far above the highest index in the table, 127 in set 133, so that stray entries
    // after the end of a set are noticed too.
    for (int index = 0; index < 1024; ++index) {
      // The result is a Pascal string: the first byte is the length and the text starts at the
      // second. "Map" is stored as 3, 'M', 'a', 'p'.
      const unsigned char* stored = get_pstring_from_set(set_id, index);
      auto found = expected.find({set_id, index});
      // Not in the table, so the lookup has to give null. An entry with empty text is a different
      // case: it has a row, a non-null pointer and a length byte of 0.
      if (found == expected.end()) {
        EXPECT_EQ(stored, nullptr) << "set " << set_id << " index " << index << " should be missing";
        continue;
      }
      // This has to stop the test, because the lines below read through the pointer.
      ASSERT_NE(stored, nullptr) << "set " << set_id << " index " << index << " is missing";
      // The length comes from the first byte and not from a search for a terminator, so a wrong
      // length byte shows up as a difference in the comparison.
      const std::string got(reinterpret_cast<const char*>(stored + 1), stored[0]);
      EXPECT_EQ(hex_of(got), hex_of(found->second)) << "set " << set_id << " index " << index;
      // One byte past the text must be zero, so that the text can also be read as a C string from
      // stored + 1. For "Map" the length is 3 and the byte looked at is stored[4].
      EXPECT_EQ(stored[stored[0] + 1], 0) << "set " << set_id << " index " << index << " is not terminated";
    }
  }

  // No other set is built in (144 and 148 among them).
  for (int set_id = -32768; set_id <= 32767; ++set_id) {
    // The loop covers the full range of int16 but counts in an int: an int16 counter could never
    // exceed 32767, and the loop would not end.
    if (!set_ids.count(set_id)) {
      // The cast loses nothing, since the loop stays within the limits of int16.
      EXPECT_FALSE(string_set_exists(static_cast<int16>(set_id))) << "set " << set_id;
    }
  }
}

// The text of this set is free to change, so the test fixes its form instead: one entry, which is
// either empty or a path in the classic Mac OS style.
TEST_F(BuiltinStrings, FolderPathSetHoldsOneClassicPath)
{
  EXPECT_EQ(count_strings_in_set(138), 1u);
  // The neighbouring index has to be empty as well as left out of the count.
  EXPECT_EQ(get_pstring_from_set(138, 1), nullptr);
  const char* path = get_cstring_from_set(138, 0);
  // The path is read through below, so a null result has to end the test here.
  ASSERT_NE(path, nullptr);
  // An empty path is accepted. Any other must contain a colon, the classic Mac OS separator, and
  // no slash, which would point to a Unix-style path.
  if (*path) {
    EXPECT_NE(strchr(path, ':'), nullptr) << path;
    EXPECT_EQ(strchr(path, '/'), nullptr) << path;
  }
}

// A count is the length of the unbroken run from index 0, not the number of entries. Code that
// loops up to the count will therefore miss entries behind a gap.
TEST_F(BuiltinStrings, CountsStopAtTheFirstMissingIndex)
{
  // Set 128 counts 8 although its entries go on to index 33, because 8 is the first gap. Set 130
  // counts 13 with the empty texts at 2, 6 and 9 included. Sets 144 and 148 do not exist, and
  // asking for their count gives 0 instead of failing.
  const std::pair<int16, size_t> counts[] = {
      {128, 8},  // 8 and 9 are missing
      {129, 14}, {130, 13}, // empty entries count
      {133, 128}, {136, 3}, {150, 44}, {152, 8}, {153, 17}, {200, 10},
      {144, 0}, {148, 0},
  };
  for (const auto& c : counts)
    EXPECT_EQ(count_strings_in_set(c.first), c.second) << "set " << c.first;
}

// Changes the store in each way the interface offers here: replacing an entry, filling a gap,
// removing an entry, deleting a set and adding a new one. One install call then has to undo the
// changes to built-in sets and keep the new set.
TEST_F(BuiltinStrings, ReinstallingRestoresTheBuiltInSetsAndLeavesOthers)
{
  put_string_in_set(152, 3, "Amber");
  // Index 8 is a gap in the built-in set, so this adds an entry that no built-in text would
  // overwrite.
  put_string_in_set(128, 8, "not built in");
  remove_string_from_set(129, 4);
  delete_string_set(131);
  // 3180 is not the number of a built-in set, so it stands for text that came from somewhere else.
  put_string_in_set(3180, 0, "scratch");

  // First make sure that the change took effect and left its neighbour alone; otherwise the checks
  // after the reinstall would prove nothing.
  EXPECT_STREQ(get_cstring_from_set(152, 3), "Amber");
  EXPECT_STREQ(get_cstring_from_set(152, 2), "Violet");

  // Nothing is deleted beforehand, unlike in SetUp, so whatever is restored is the work of this
  // call.
  install_builtin_string_sets();
  EXPECT_STREQ(get_cstring_from_set(152, 3), "Yellow");
  // The added entry must be gone. Writing the built-in texts over the existing set would leave it
  // there, so the set has to be replaced as a whole. The count falls back to 8 for the same
  // reason.
  EXPECT_EQ(get_cstring_from_set(128, 8), nullptr);
  EXPECT_EQ(count_strings_in_set(128), 8u);
  EXPECT_STREQ(get_cstring_from_set(129, 4), "Corvane Preferences");
  EXPECT_STREQ(get_cstring_from_set(131, 0), "Save game as:");
  // The foreign set survives, which is also why the fixture has to delete everything before it
  // installs.
  EXPECT_STREQ(get_cstring_from_set(3180, 0), "scratch");
}

// The store and the built-in texts are two separate sources: get_builtin_string has to return the
// original even while the store holds a replacement.
TEST_F(BuiltinStrings, LookupOfBuiltInTextIgnoresTheStore)
{
  put_string_in_set(152, 3, "Amber");
  EXPECT_STREQ(get_builtin_string(152, 3), "Yellow");
  // Three ways to ask for a text that is not there: a gap within a set, a set that does not exist
  // and a negative index. Each gives null, so callers have to check the result.
  EXPECT_EQ(get_builtin_string(128, 8), nullptr);
  EXPECT_EQ(get_builtin_string(144, 0), nullptr);
  EXPECT_EQ(get_builtin_string(128, -1), nullptr);
  EXPECT_TRUE(is_builtin_string_set(200));
  EXPECT_FALSE(is_builtin_string_set(148));
}

// A fresh process, before anything else has run: the static initialiser has
// filled the sets before main.
TEST(BuiltinStringsDeathTest, SetsExistBeforeMain)
{
  // The threadsafe style starts the test program again for the child, so static initialisation
  // really runs anew. A plain fork would inherit the sets from the parent, where other code may
  // already have installed them.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  // The child reports through its exit code, 0 when the sets are there. The test avoids the
  // BuiltinStrings fixture because SetUp installs the sets and would hide a missing static
  // initialiser. The name is tested for null before strcmp, so an empty store gives exit code 1
  // and not a crash.
  EXPECT_EXIT(
      {
        const char* name = get_cstring_from_set(129, 4);
        const bool ok = name && strcmp(name, "Corvane Preferences") == 0 && count_strings_in_set(152) == 8 &&
                        string_set_exists(128);
        exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

} // namespace
