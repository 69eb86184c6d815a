/*
 * Copies the eight animation and terminal entries from the presentation's table into an empty one.
 */
#include "world_alone_services.h"

#include "world_services_fill.h"

world_services world_alone_services()
{
  const world_services& real = presentation_world_services();
  world_services table = empty_world_services();
  table.sequence_animation_info = real.sequence_animation_info;
  table.for_each_sequence_sound = real.for_each_sequence_sound;
  table.packed_terminal_data_size = real.packed_terminal_data_size;
  table.pack_terminal_records = real.pack_terminal_records;
  table.unpack_terminal_records = real.unpack_terminal_records;
  table.save_player_terminal_states = real.save_player_terminal_states;
  table.load_player_terminal_states = real.load_player_terminal_states;
  table.allocate_player_terminal_states = real.allocate_player_terminal_states;
  // Returned by value, while set_world_services takes an address: a caller that installs the table
  // must keep its copy alive meanwhile.
  return table;
}
