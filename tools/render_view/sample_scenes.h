// Fixed scenes of the sample scenario, for the golden pictures and the
// renderer's benchmarks.
#ifndef CORVANE_SAMPLE_SCENES_H
#define CORVANE_SAMPLE_SCENES_H

#include <string>
#include <vector>

#include "render_scene.h"

namespace render_view {

struct named_scene {
  std::string name;
  scene s;
};

// The scenes on the sample scenario's files in the directory (as the data
// builder writes them).
std::vector<named_scene> sample_scenes(const std::string& scenario_directory);
// One of them by name; false when there is none of that name.
bool sample_scene(const std::string& scenario_directory, const std::string& name, scene& s);

} // namespace render_view

#endif
