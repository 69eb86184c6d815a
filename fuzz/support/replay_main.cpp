// Replays committed inputs through a fuzz target without libFuzzer:
//   fuzz_replay_<target> DIRECTORY_OR_FILE...
// Every regular file of each directory is fed to the target once, in name
// order.  A crash or sanitizer report ends the run as it would the fuzzer;
// finding no input at all fails too, so that a missing corpus is noticed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool is_directory(const std::string& path)
{
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool is_regular_file(const std::string& path)
{
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::vector<std::string> files_of(const std::string& directory)
{
  std::vector<std::string> files;
  DIR* listing = opendir(directory.c_str());
  if (!listing)
    return files;
  while (dirent* entry = readdir(listing)) {
    const std::string path = directory + "/" + entry->d_name;
    if (entry->d_name[0] != '.' && is_regular_file(path))
      files.push_back(path);
  }
  closedir(listing);
  std::sort(files.begin(), files.end());
  return files;
}

bool read_whole_file(const std::string& path, std::vector<uint8_t>& bytes)
{
  FILE* file = fopen(path.c_str(), "rb");
  if (!file)
    return false;
  bytes.clear();
  uint8_t buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + got);
  const bool read = !ferror(file);
  fclose(file);
  return read;
}

} // namespace

int main(int argc, char** argv)
{
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (is_directory(argument)) {
      const std::vector<std::string> files = files_of(argument);
      inputs.insert(inputs.end(), files.begin(), files.end());
    } else {
      inputs.push_back(argument);
    }
  }
  if (inputs.empty()) {
    fprintf(stderr, "no inputs to replay\n");
    return 1;
  }
  std::vector<uint8_t> bytes;
  for (const std::string& input : inputs) {
    if (!read_whole_file(input, bytes)) {
      fprintf(stderr, "cannot read %s\n", input.c_str());
      return 1;
    }
    fprintf(stderr, "replaying %s (%zu bytes)\n", input.c_str(), bytes.size());
    // An empty input still gets a valid pointer, as libFuzzer gives it.
    const uint8_t none = 0;
    LLVMFuzzerTestOneInput(bytes.empty() ? &none : bytes.data(), bytes.size());
  }
  fprintf(stderr, "replayed %zu inputs\n", inputs.size());
  return 0;
}
