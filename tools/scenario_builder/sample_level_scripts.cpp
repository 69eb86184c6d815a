// The sample map's level scripts.  Polygons, lights and terminals are named
// by their index in the level (sample_levels.cpp): a room's polygon is its
// place in the level's list of rooms.
#include "sample_level_scripts.h"

#include "music_writer.h"
#include "wad_writer.h"

namespace scenario {

const char* const SAMPLE_SCRIPT_MESSAGE_TEXTS[NUMBER_OF_SAMPLE_SCRIPT_MESSAGES] = {
    "Alarm! Guards are coming for the key!",
    "FOUNDRY NET: welcome back, lead.",
    "TRANSIT RELAY: hold still.",
    "The furnace roars. The door opens.",
};

namespace {

// Every level plays the level song and knows the scripts' messages; the
// first two levels run a script each, and the arena is seen wide.  The
// game's end shows two pictures.
std::string level_script_document()
{
  return std::string(R"(<solenari_levels>
  <end_screens index="90" count="2"/>
  <default>
    <zml resource="200"/>
    <music file=")") +
         SAMPLE_LEVEL_MUSIC_FILE_NAME + R"("/>
  </default>
  <level index="0">
    <vhuultran resource="300"/>
  </level>
  <level index="1">
    <vhuultran resource="301"/>
  </level>
  <level index="2">
    <zml resource="201"/>
  </level>
</solenari_levels>
)";
}

std::string messages_zml()
{
  std::string text = "<solenari>\n  <stringset index=\"" + std::to_string(SAMPLE_SCRIPT_MESSAGES) + "\">\n";
  for (int i = 0; i < NUMBER_OF_SAMPLE_SCRIPT_MESSAGES; ++i)
    text += "    <string index=\"" + std::to_string(i) + "\">" + SAMPLE_SCRIPT_MESSAGE_TEXTS[i] + "</string>\n";
  return text + "  </stringset>\n</solenari>\n";
}

// The open arena is seen wider than the other levels (80 degrees).
const char ARENA_VIEW[] = R"(<solenari>
  <view><fov normal="100"/></view>
</solenari>
)";

// Polygons: 0 hall, 1 step, 2 high ledge, 4 gallery, 7 walkway.
const char CISTERN_GATE[] = R"(# Cistern Gate.  As the level begins the view flies in from the gallery,
# over the step and into the hall, and is handed back to the player at the
# path's end, three seconds in at the latest.  The key on the high ledge is
# wired to an alarm: taking it sends two fighters for it, and the player
# staggers back.

_procedure load
handed_back:    Define 0
item:           Define 0
guard:          Define 0
stagger:        Define 0
                End

_procedure init
                Init_Cameras 1
                Init_Paths 1
                New_Path 1 3
                Select_Path 1
                Set_Path_Move_Speed 40
                Set_Path_Roll_Speed 40
                Select_Point 0              # high in the gallery, looking west
                Set_Point_Poly 4
                Set_Point_Pos 9.5 1 1.75
                Set_Point_YP 180 0
                Select_Point 1              # over the step
                Set_Point_Poly 1
                Set_Point_Pos 5 1 1.5
                Set_Point_YP 180 0
                Select_Point 2              # into the hall, turning to the players
                Set_Point_Poly 0
                Set_Point_Pos 2.75 2 1
                Set_Point_YP 200 0
                Select_Camera 1
                Start_Camera_On_Path 1
                End

_procedure idle
                If_Equal handed_back 1 idle_done
                Wait_Ticks 3000
                Use_Camera 0                # the player's own view
                Set handed_back 1
idle_done:      End

_procedure got_item
                Get_My_Value item
                If_Not_Equal item _item_qeth_door_key item_done
                Display_Message 7000 0
                Monster_New guard _monster_minor_fighter 0     # in the hall
                Monster_Move guard 2                           # up to the ledge
                Monster_New guard _monster_minor_fighter 7     # on the walkway
                Monster_Move guard 2
                Set stagger _moving_backward
                Player_Control stagger 15
item_done:      End
)";

// Terminals: 0 the console, 1 the relay.  Light 4 is the crawl door's lamp,
// polygon 3 the crawl door, polygon 5 the switch's niche; tag 1 the furnace
// lamps.
const char EMBER_WORKS[] = R"(# Ember Works.  The console and the relay greet whoever opens them.  The
# furnace lamps' switch, thrown by the player in its niche (a stray shot that
# flips it does not count), sets the foundry going: the crawl door's lamp
# dies, and a second later it comes back as the door grinds open.

_procedure load
terminal:       Define 0
tag:            Define 0
where:          Define 0
                End

_procedure terminal_enter
                Get_My_Value terminal
                If_Equal terminal 1 relay
                Display_Message 7000 1      # the foundry's console
                End
relay:          Display_Message 7000 2
                End

_procedure tag_switch
                Get_My_Value tag
                If_Not_Equal tag 1 tag_done
                Get_Player_Poly where
                If_Not_Equal where 5 tag_done
                Set_Light_State 4 0
                Wait_Ticks 1000
                Set_Light_State 4 1
                Set_Platform_State 3 1
                Display_Message 7000 3
tag_done:       End
)";

} // namespace

std::vector<text_resource> sample_level_script_texts()
{
  return {{LEVEL_SCRIPT_DOCUMENT, level_script_document()},
          {SAMPLE_MESSAGES_ZML, messages_zml()},
          {ARENA_VIEW_ZML, ARENA_VIEW},
          {CISTERN_GATE_SCRIPT, CISTERN_GATE},
          {EMBER_WORKS_SCRIPT, EMBER_WORKS}};
}

std::vector<resource_plan> sample_level_script_resources()
{
  std::vector<resource_plan> resources;
  for (const text_resource& t : sample_level_script_texts())
    resources.push_back({tag_code("TEXT"), t.id, std::vector<uint8>(t.text.begin(), t.text.end())});
  return resources;
}

} // namespace scenario
