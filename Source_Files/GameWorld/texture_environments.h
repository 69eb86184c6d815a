// Texture environments: which shapes collections hold a level's wall and
// floor textures, and whether its landscape collection loads with it.
#ifndef CORVANE_TEXTURE_ENVIRONMENTS_H
#define CORVANE_TEXTURE_ENVIRONMENTS_H

#include "cstypes.h"

class XML_ElementParser;

const int NUMBER_OF_ENVIRONMENTS = 5;
const int NUMBER_OF_ENVIRONMENT_COLLECTIONS = 7;
// The landscape collections follow this one, by the level's landscape field.
const int16 FIRST_LANDSCAPE_COLLECTION = 27;

// False for an environment code outside 0..4; the collection counts modulo
// 32.
bool collection_in_environment(int16 collection, int16 environment_code);

// Asks the renderer to load (or release) the environment's collections and,
// while landscapes are on, the level's landscape collection; an environment
// code outside 0..4 asks for nothing.
void mark_environment_collections(int16 environment_code, bool loading);

// The "texture_loading" element with its "texture_env" child.
XML_ElementParser* texture_loading_parser_tree();

#endif
