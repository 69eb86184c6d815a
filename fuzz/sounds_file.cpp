// Fuzz target: a sounds file read as start-up reads one (open_sound_file).
//
// What must hold: a refused file leaves the table as it was; an accepted one
// has no more than two sources, and every definition with permutations lies
// inside the file, its first permutation's header inside the part loaded for
// one permutation and every header inside its group, so that the whole group
// can be read.
#include <cstdint>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "fuzz_support.h"
#include "sound_definitions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::prepare_process();
  static const std::string path = fuzz::scratch_file("Sounds");
  fuzz::write_scratch_file(path, data, size);

  close_sound_file();
  const int16 before = number_of_sound_definitions();
  FileSpecifier file(path);
  if (!open_sound_file(file)) {
    if (number_of_sound_definitions() != before)
      fuzz::fail("a refused sounds file changed the table");
    return 0;
  }
  if (number_of_sound_sources() > 2 || number_of_sound_sources() < 0)
    fuzz::fail("%d sources read", number_of_sound_sources());
  std::vector<uint8> group;
  for (int source = 0; source < 2; ++source) {
    select_sound_source(source == 1);
    for (int16 i = 0; i < number_of_sound_definitions(); ++i) {
      const sound_definition* d = get_sound_definition(i);
      if (!d)
        fuzz::fail("sound %d of %d has no definition", i, number_of_sound_definitions());
      if (d->sound_code == NONE || d->permutations == 0)
        continue;
      if (d->permutations < 0 || d->permutations > MAXIMUM_PERMUTATIONS_PER_SOUND)
        fuzz::fail("sound %d has %d permutations", i, d->permutations);
      if (d->single_length < 0 || d->total_length < d->single_length || int64_t(d->group_offset) < 0 ||
          int64_t(d->group_offset) + d->total_length > int64_t(size))
        fuzz::fail("sound %d's group lies outside the file", i);
      for (int16 p = 0; p < d->permutations; ++p)
        if (d->sound_offsets[p] < 0 ||
            int64_t(d->sound_offsets[p]) + SIZEOF_standard_sound_header > (p ? d->total_length : d->single_length))
          fuzz::fail("sound %d's permutation %d lies outside its group", i, p);
      group.resize(size_t(d->total_length));
      if (read_sound_group(d->group_offset, d->total_length, group.data()) != 0)
        fuzz::fail("sound %d's group cannot be read", i);
    }
  }
  select_sound_source(false);
  return 0;
}
