// Draws a scene of a level with the renderer and writes it as a PNG file.
//   render_view --map MAP --shapes SHAPES [--level N] [--ticks N]
//               --camera X,Y,Z [--polygon N] [--yaw A] [--pitch A]
//               [--size WxH] [--depth 8|16|32] [--fov DEGREES]
//               [--effect fold-in|fold-out|jolt] [--effect-ticks N]
//               [--infravision] [--weapons] --out FILE.png
// Positions are in world units of 1024 to a metre-like unit, angles 512 to
// the turn.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "png_image.h"
#include "render_scene.h"

namespace {

// Sends the text to stderr and hands back 2, so that main can end with "return usage()". The exit
// status is thus 2 for a bad command line, 1 for a scene or file that failed and 0 for a written
// picture.
int usage()
{
  std::fprintf(stderr,
               "usage: render_view --map MAP --shapes SHAPES [--level N] [--ticks N] --camera X,Y,Z\n"
               "                   [--polygon N] [--yaw A] [--pitch A] [--size WxH] [--depth 8|16|32]\n"
               "                   [--fov DEGREES] [--effect fold-in|fold-out|jolt] [--effect-ticks N]\n"
               "                   [--infravision] [--weapons] --out FILE.png\n");
  return 2;
}

// The whole text must be one decimal number: end == text refuses an empty value and the '\0' test
// refuses a tail, as in "12x". strtol clamps an overflowing number to the limits of long, which
// lie outside the ranges main passes. value is written even when the answer is false.
bool read_number(const char* text, long low, long high, long& value)
{
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && value >= low && value <= high;
}

} // namespace

int main(int argc, char** argv)
{
  render_view::scene s;
  std::string out;
  bool have_camera = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const bool flag = option == "--infravision" || option == "--weapons";
    if (!flag && i + 1 >= argc)
      return usage();
    // Taking the value here steps i past it, so a value may itself begin with a dash, as in "--yaw
    // -90".
    const char* value = flag ? "" : argv[++i];
    long n = 0;
    if (option == "--map") {
      s.map_path = value;
    } else if (option == "--shapes") {
      s.shapes_path = value;
    } else if (option == "--out") {
      // In the numeric branches below, the name and the parsed number are one condition. A known
      // option with a bad number therefore falls through to the last else and prints the usage.
      out = value;
    } else if (option == "--level" && read_number(value, 0, 32767, n)) {
      s.level = int16(n);
    } else if (option == "--ticks" && read_number(value, 0, 32767, n)) {
      s.ticks = int16(n);
    } else if (option == "--polygon" && read_number(value, 0, 32767, n)) {
      s.polygon = int16(n);
    } else if (option == "--yaw" && read_number(value, -32768, 32767, n)) {
      // The mask wraps the angle into one turn of 512: -90 becomes 422 and 600 becomes 88.
      s.yaw = angle(n & 511);
    } else if (option == "--pitch" && read_number(value, -128, 128, n)) {
      s.pitch = angle(n & 511);
    } else if (option == "--depth" && read_number(value, 8, 32, n)) {
      // Only the range is checked here: 12 passes, and scene_renderer::start then refuses it with
      // its own message.
      s.depth = int16(n);
    } else if (option == "--effect-ticks" && read_number(value, 0, 100, n)) {
      s.effect_ticks = int16(n);
    } else if (option == "--fov" && read_number(value, 1, 179, n)) {
      s.field_of_view = float(n);
    } else if (option == "--camera") {
      int x, y, z;
      char tail;
      // The trailing %c counts leftovers: "1,2,3" converts three items, but "1,2,3x" converts four
      // and is refused.
      if (std::sscanf(value, "%d,%d,%d%c", &x, &y, &z, &tail) != 3 || x < -32768 || x > 32767 || y < -32768 ||
          y > 32767 || z < -32768 || z > 32767)
        return usage();
      s.camera = {world_distance(x), world_distance(y), world_distance(z)};
      have_camera = true;
    } else if (option == "--size") {
      int w, h;
      char tail;
      if (std::sscanf(value, "%dx%d%c", &w, &h, &tail) != 2 || w < 1 || h < 1 || w > 32767 || h > 32767)
        return usage();
      s.width = int16(w);
      s.height = int16(h);
    } else if (option == "--effect") {
      const std::string e = value;
      // -2 marks an unknown name for the test below.
      s.effect = e == "fold-in" ? 0 : e == "fold-out" ? 1 : e == "jolt" ? 2 : int16(-2);
      if (s.effect == -2)
        return usage();
    } else if (option == "--infravision") {
      s.infravision = true;
    } else if (option == "--weapons") {
      s.weapons_in_hand = true;
    } else {
      return usage();
    }
  }
  // The camera needs its own flag because 0,0,0 is a valid position.
  if (s.map_path.empty() || s.shapes_path.empty() || out.empty() || !have_camera)
    return usage();

  rgb_image picture;
  std::string error;
  if (!render_view::render_scene(s, picture, error)) {
    std::fprintf(stderr, "render_view: %s\n", error.c_str());
    return 1;
  }
  if (!write_png(out, picture)) {
    std::fprintf(stderr, "render_view: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
