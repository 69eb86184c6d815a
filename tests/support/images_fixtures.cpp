/*
 * Writes a resource fork into a temporary folder and opens it through a global search path
 * replaced for that one call.
 */
#include "images_fixtures.h"

#include "FileHandler.h"
#include "images.h"

void open_images_file(const std::vector<fixture_resource>& resources)
{
  ScratchFolder folder;
  write_bytes(folder.file("Images"), build_resource_fork(resources));
  const std::vector<FileSpecifier> kept = data_search_path;
  data_search_path.assign(1, FileSpecifier(folder.path()));
  start_images_access();
  data_search_path = kept;
}
