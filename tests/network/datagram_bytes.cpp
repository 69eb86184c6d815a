/*
 * Turns bytes into hexadecimal text and back, and passes a list of cases to a Python script
 * through a temporary file. The script's output is read from a pipe and split into answer lines,
 * and the file is then removed. Its name comes from the running test, so the script runner must be
 * called from inside one.
 */
#include "datagram_bytes.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

std::string hex_of(const uint8* bytes, size_t count)
{
  if (count == 0)
    return "-";
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

byte_list bytes_of_hex(const std::string& hex)
{
  byte_list bytes;
  if (hex == "-")
    return bytes;
  // Digits are taken in pairs, so a lone last digit is dropped.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(uint8(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::vector<std::string> run_struct_script(const char* script, const std::vector<std::string>& cases)
{
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  const std::string path = std::string(info->test_suite_name()) + "." + info->name() + "." +
                           std::to_string(getpid()) + ".cases";
  {
    // The inner block closes the stream, so the cases are written out before the script reads
    // them.
    std::ofstream out(path);
    for (const std::string& c : cases)
      out << c << '\n';
  }
  const std::string command =
      std::string("python3 '") + CORVANE_SOURCE_DIR + "/tests/network/" + script + "' '" + path + "'";
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe) {
    std::string line;
    int c;
    while ((c = std::fgetc(pipe)) != EOF) {
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line += char(c);
      }
    }
    // A failing exit discards even the lines already read.
    if (pclose(pipe) != 0)
      lines.clear();
  }
  std::remove(path.c_str());
  return lines;
}

std::vector<std::string> run_datagram_struct(const std::vector<std::string>& cases)
{
  return run_struct_script("datagram_struct.py", cases);
}
