// The pictures of the program and of the scenario.
#ifndef CORVANE_IMAGES_H
#define CORVANE_IMAGES_H

class FileSpecifier;

// The map file's resources become the source of the scenario's pictures.
void attach_scenario_images(FileSpecifier& map_file);

#endif
