// Pictures in their stored forms: the decoder of version-2 PICT resources,
// and the conversion of the pictures and colour tables that wad files carry
// into those resource forms.
#ifndef CORVANE_PICTURE_RESOURCES_H
#define CORVANE_PICTURE_RESOURCES_H

#include "cstypes.h"

class ResourceBlock;
struct SDL_Surface;

// A new surface of the first picture in the PICT, or none. Damaged data ends
// the decoding with a message on standard error; what was decoded by then
// is still returned.
SDL_Surface* picture_resource_to_surface(ResourceBlock& picture);

// The stored wad forms: a picture record (bounds, depth, rows) and a colour
// table of exactly 1542 bytes.
const int32 SIZEOF_wad_clut = 1542;
const int32 SIZEOF_clut_resource = 2056;

// Each fills the block with the resource form; false, with the block left
// alone, when the data is not of the form.
bool wad_clut_to_resource(const uint8* data, int32 length, ResourceBlock& resource);
// A depth-8 picture needs its wad's colour table; a depth-16 one takes none.
bool wad_pict_to_resource(const uint8* pict, int32 pict_length, const uint8* clut, int32 clut_length,
                          ResourceBlock& resource);

#endif
