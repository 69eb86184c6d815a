// Every table of the world's stored records: widths that add up to the
// record's SIZEOF_ size, nested tables that agree with the fields holding
// them, and a round trip of each record kind through its own routines.
#include <gtest/gtest.h>

#include "lightsource.h"
#include "map_constructors.h"
#include "media.h"
#include "platforms.h"
#include "stored_table_checks.h"

namespace {

TEST(StoredTables, EveryWorldRecordKindAddsUpAndRoundTrips)
{
  const storedfx::record_kind kinds[] = {
      // Parts of larger records.
      STORED_TABLE_KIND(world_coord3d),
      STORED_TABLE_KIND(side_texture_definition),
      STORED_TABLE_KIND(side_exclusion_zone),
      STORED_TABLE_KIND(game_setup_data),
      STORED_TABLE_KIND(directory_data),
      STORED_TABLE_KIND(lighting_function_specification),
      STORED_TABLE_KIND(endpoint_owner_data),
      // Records with routines of their own.
      STORED_KIND(world_point2d),
      STORED_KIND(endpoint_data),
      STORED_KIND(line_data),
      STORED_KIND(side_data),
      STORED_KIND(polygon_data),
      STORED_KIND(map_object),
      STORED_KIND(map_annotation),
      STORED_KIND(static_data),
      STORED_KIND(object_frequency_definition),
      STORED_KIND(ambient_sound_image_data),
      STORED_KIND(random_sound_image_data),
      STORED_KIND(object_data),
      STORED_KIND(damage_definition),
      STORED_KIND(dynamic_data),
      STORED_KIND(static_light_data),
      STORED_KIND(light_data),
      STORED_KIND(old_light_data),
      STORED_KIND(media_data),
      STORED_KIND(static_platform_data),
      STORED_KIND(platform_data),
  };
  for (const storedfx::record_kind& kind : kinds)
    storedfx::check_record_kind(kind);
}

} // namespace
