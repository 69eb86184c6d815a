// Samples synthesised by sox go through the mixer; sox measures what comes
// out on each side.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fork_fixtures.h"
#include "mixer_fixtures.h"

namespace {

const char* const SOX = "/usr/bin/sox";

// The RMS amplitude sox's stat effect prints for one channel of raw signed
// 16-bit samples; negative when sox fails.
double sox_rms(const std::string& raw, const std::string& format, int channel)
{
  // sox prints the statistics on standard error, so that is joined to the output the pipe reads.
  // remix counts channels from 1, and format supplies the channel count and byte order, which raw
  // data does not carry.
  const std::string command = std::string(SOX) + " -t raw -r 22050 -e signed -b 16 " + format + " '" + raw +
                              "' -n remix " + std::to_string(channel) + " stat 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return -1;
  double rms = -1;
  char line[256];
  // Reading goes on after the match so that sox can finish writing and pclose gets its real exit
  // status.
  while (std::fgets(line, sizeof line, pipe)) {
    const std::string text = line;
    if (text.rfind("RMS     amplitude:", 0) == 0)
      rms = std::atof(text.substr(text.find(':') + 1).c_str());
  }
  return pclose(pipe) == 0 ? rms : -1;
}

TEST(MixerSox, ASineAtFullVolumeKeepsItsEnergyOnBothSidesAndPanShiftsIt)
{
  if (!path_exists(SOX))
    GTEST_SKIP() << "sox is not installed (tools/install-deps.sh installs it)";
  ScratchFolder dir;
  const std::string sine = dir.file("sine.raw");
  ASSERT_EQ(0, std::system((std::string(SOX) + " -n -r 22050 -e signed -b 16 -c 1 -B -t raw '" + sine +
                            "' synth 0.5 sine 440 vol 0.5")
                               .c_str()));
  const bytes samples = read_bytes(sine);
  // Half a second at 22050 Hz is 11025 mono frames of 2 bytes.
  ASSERT_EQ(size_t(11025 * 2), samples.size());
  const double input = sox_rms(sine, "-c 1 -B", 1);
  // A sine with peak 0.5 has an RMS near 0.354. Even the 1.5 share peaks at 0.75, so clipping
  // cannot disturb the comparison.
  ASSERT_GT(input, 0.3);

  const bytes header = extended_header(samples);
  struct row {
    const char* what;
    int16 left, right;
    // Each share is the volume over 256: 384 gives 1.5 and 64 gives 0.25.
    double left_share, right_share;
  } rows[] = {
      {"straight ahead", 256, 256, 1.0, 1.0},
      {"to the left", 384, 64, 1.5, 0.25},
      {"to the right", 64, 384, 0.25, 1.5},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    reset_mixer();
    ASSERT_TRUE(start_channel(0, header, FIXED_ONE, r.left, r.right));
    bytes out(11025 * 4);
    // Calls take 256 frames of 4 bytes, and the last takes the 17 left over, so the sound must
    // continue smoothly across calls.
    for (size_t at = 0; at < out.size(); at += 256 * 4)
      mixer_callback(nullptr, out.data() + at, int(std::min<size_t>(256 * 4, out.size() - at)));
    const std::string mixed = dir.file("mixed.raw");
    write_bytes(mixed, out);
    EXPECT_NEAR(input * r.left_share, sox_rms(mixed, "-c 2 -L", 1), 0.002);
    EXPECT_NEAR(input * r.right_share, sox_rms(mixed, "-c 2 -L", 2), 0.002);
  }
}

} // namespace
