// The elements of liquids, platforms, scenery and texture loading read
// through the program's own configuration tree, and its reset undoing them.
#include <gtest/gtest.h>

#include <string>

#include "XML_ParseTreeRoot.h"
#include "configuration_tree.h"
#include "media.h"
#include "platforms.h"
#include "scenery.h"
#include "standin_records.h"
#include "world_call_recorder.h"
#include "texture_environments.h"
#include "zml_fixtures.h"

namespace {

// Parses one configuration block covering several kinds of map data and reads each new value back
// through the accessors the world code offers. The reset then has to bring back the values held
// before the parse. The tree and the records are set up first, because the parse writes into them.
// The landscape switch is set back by a second parse at the end.
TEST(MapFeaturesZml, EachElementIsReachedFromSolenariAndUndoneByTheReset)
{
  setup_configuration_tree();
  allocate_world_records();
  RecordingDataBlock block;
  ASSERT_TRUE(parse_block(block, get_configuration_tree_root(),
                          "<solenari>"
                          "<liquids><liquid index=\"3\" submerged=\"0\"><sound type=\"6\" which=\"77\"/></liquid></liquids>"
                          "<platforms><platform index=\"2\" moving=\"55\"><damage base=\"66\"/></platform></platforms>"
                          "<scenery><object index=\"12\" radius=\"44\"/></scenery>"
                          "<texture_loading landscapes=\"0\"><texture_env index=\"1\" which=\"6\" coll=\"9\"/>"
                          "</texture_loading>"
                          "</solenari>"))
      << (block.interpret_errors.empty() ? "" : block.interpret_errors[0]);

  // The liquid made here has type 3, the index configured above, so liquid 0 reports sound 77 and
  // fade effect 0 from that definition.
  medias.assign_zeroed(1);
  media_data sewage = media_data();
  sewage.type = 3;
  sewage.light_index = NONE;
  ASSERT_EQ(new_media(sewage), 0);
  EXPECT_EQ(get_media_sound(0, _media_sound_ambient_under), 77);
  EXPECT_EQ(get_media_submerged_fade_effect(0), 0);
  EXPECT_EQ(get_platform_definition(2)->moving_sound, 55);
  EXPECT_EQ(get_platform_definition(2)->damage.base, 66);
  EXPECT_EQ(scenery_definition_at(12)->radius, 44);
  EXPECT_TRUE(collection_in_environment(9, 1));
  {
    // The recorder is scoped to this block, so the count covers the requests of this one marking.
    world_call_recorder heard;
    mark_environment_collections(1, true);
    EXPECT_EQ(heard.calls_of(&world_services::request_collection).size(), 3u) << "18, 23 and 9, no landscape";
  }

  // The liquid stays in place across the reset, so the same calls now show the restored
  // definition: sound 77 goes back to 4, fade 0 to 2.
  reset_configuration_values();
  EXPECT_EQ(get_media_sound(0, _media_sound_ambient_under), 4);
  EXPECT_EQ(get_media_submerged_fade_effect(0), 2);
  EXPECT_EQ(get_platform_definition(2)->moving_sound, 9);
  EXPECT_EQ(get_platform_definition(2)->damage.base, 5);
  EXPECT_EQ(scenery_definition_at(12)->radius, 256);
  EXPECT_FALSE(collection_in_environment(9, 1));

  // The landscape switch outlives the reset: put it back for what follows.
  ASSERT_TRUE(parse_block(block, get_configuration_tree_root(),
                          "<solenari><texture_loading landscapes=\"1\"/></solenari>"));
  clear_shapes_collection_requests();
  medias.release();
}

} // namespace
