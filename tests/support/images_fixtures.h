// An images file of a test's own, opened as start-up opens the program's.
#ifndef CORVANE_TEST_IMAGES_FIXTURES_H
#define CORVANE_TEST_IMAGES_FIXTURES_H

#include <vector>

#include "fork_fixtures.h"

// Writes the resources as the images file on a search path of its own and
// opens it; the program's images file until the next call.
void open_images_file(const std::vector<fixture_resource>& resources = {});

#endif
