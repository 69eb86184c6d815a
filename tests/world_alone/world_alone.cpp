// The world built without the shell, the renderer, the screen and the sound:
// it links from its own objects and Core's, runs on the table of services
// that does nothing, and prints its state hash.
#include <cinttypes>
#include <cstdio>

#include "map.h"
#include "world_hash.h"
#include "world_services.h"

int main()
{
  if (&services() != &empty_world_services()) {
    fprintf(stderr, "a table of services is in place without the shell\n");
    return 1;
  }
  allocate_world_records();
  reset_world_for_new_game();
  printf("%016" PRIx64 "\n", world_state_hash());
  return 0;
}
