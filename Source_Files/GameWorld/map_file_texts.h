// The text resources of a map file: its resource fork's 'TEXT' resources,
// else the 'text' tag of the wad of that number.  The level scripts read
// them in the world alone as with the presentation, so that a scripted level
// runs the same everywhere; the screen's scenario texts are these too.
#ifndef CORVANE_MAP_FILE_TEXTS_H
#define CORVANE_MAP_FILE_TEXTS_H

#include "cstypes.h"

class FileSpecifier;
class ResourceBlock;

// The map file's text resource of that id in the block; false, with the
// block empty, when the file has none (or none with bytes), cannot be read,
// or no file is named.  The pending game error is left as it was.
bool map_file_text_resource(const FileSpecifier& map_file, int16 id, ResourceBlock& block);

#endif
