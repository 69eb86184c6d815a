// Stand-ins for what the preferences call in modules not built yet: the
// sound manager's parameters and files, the shapes file, and the network protocols' own settings.
#include <cstring>

#include "FileHandler.h"
#include "network.h"
#include "preferences.h"
#include "shapes.h"
#include "sound_manager.h"

#include "accept_any_parser.h"
#include "standin_hooks.h"

// Stands in for the sound manager's default parameters.
void default_sound_parameters(sound_preferences_data* parameters)
{
  std::memset(parameters, 0, sizeof(*parameters));
  parameters->channel_count = 8;
  parameters->volume = 2;
  parameters->flags = 0x3B;
  parameters->pitch = FIXED_ONE;
  parameters->music_volume = 4;
}

// Stands in for reading a sounds file: it is reported, nothing is read.
bool open_sound_file(FileSpecifier& file)
{
  return report_standin_call("open_sound_file", {}, 1, file.get_path()) != 0;
}

// Stands in for the shapes file's headers: reported, nothing is read.
void read_collection_headers(FileSpecifier& file) { report_standin_call("read_collection_headers", {}, 0, file.get_path()); }

// Stand in for the protocols' settings: their elements are accepted and
// dropped, nothing is kept or written.
XML_ElementParser* star_configuration_parser()
{
  static XML_AcceptAnyParser parser("star_protocol");
  return &parser;
}
XML_ElementParser* ring_configuration_parser()
{
  static XML_AcceptAnyParser parser("ring_protocol");
  return &parser;
}
void star_default_preferences() {}
void ring_default_preferences() {}
void star_write_preferences(FILE*) {}
void ring_write_preferences(FILE*) {}
