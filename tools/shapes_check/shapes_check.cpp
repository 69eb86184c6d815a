// shapes_check FILE: reads a shapes file on its own, without the engine's
// loader, checks every header, version, count, offset and run, and prints a
// summary of each collection, or what is wrong.
//
// shapes_check --sheet COLLECTION 8|16 CLUT OUT.ppm FILE: also draws every
// bitmap of that version of the collection with that colour table into a
// picture (binary PPM), in rows, to look at.
//
// The file (big-endian): 32 headers of 32 bytes {int16 status, uint16 flags,
// int32 offset and length of the 8-bit version, the same of the 16-bit
// version, 12 reserved}; an offset of -1 is a version the file lacks.  A
// version starts with its 38-byte definition {int16 version, type, uint16
// flags, int16 colours per table, table count, int32 colour offset, int16
// sequence count, int32 its offset table, int16 low-level count, int32 its
// table, int16 bitmap count, int32 its table, int16 pixels to world, int32
// size}; offsets count from the definition.  Colours are 8 bytes {flags,
// value, red, green, blue}.  A sequence is 88 bytes {type, flags, name[34],
// view code, frames per view, ticks, key frame, transfer mode and period,
// three sounds, pixels to world, loop frame, 28 reserved} and its frame
// indexes (int16, views x frames, the views the code stands for).  A
// low-level shape is 36 bytes {uint16 flags, int32 light, int16 bitmap, ten
// int16 positions, 8 reserved}.  A bitmap is {int16 width, height, bytes per
// row, uint16 flags (0x8000 column order), int16 bit depth, 16 reserved},
// (n + 1) x 4 placeholder bytes (n: the width in column order, else the
// height), then n rows of bytes per row bytes, or with bytes per row -1 n
// runs {int16 first, int16 last, last - first bytes}.
//
// Exit status 0 for a sound file, 1 for a damaged one, 2 for bad usage.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

typedef std::vector<unsigned char> bytes;

const int COLLECTIONS = 32;
const size_t HEADER_SIZE = 32;
const size_t DEFINITION_SIZE = 38;
const size_t COLOR_SIZE = 8;
const size_t SEQUENCE_SIZE = 88;
const size_t LOW_LEVEL_SIZE = 36;
const size_t BITMAP_SIZE = 26;

// Reads inside one range of the file; every read says whether it fitted.
struct reader {
  const bytes& b;
  size_t start, length;

  bool fits(int64_t at, int64_t count) const
  {
    return at >= 0 && count >= 0 && at <= int64_t(length) && count <= int64_t(length) - at;
  }
  long s16(int64_t at) const
  {
    const unsigned v = (unsigned(b[start + size_t(at)]) << 8) | unsigned(b[start + size_t(at) + 1]);
    return v >= 0x8000 ? long(v) - 0x10000 : long(v);
  }
  unsigned long u16(int64_t at) const
  {
    return (unsigned long)((unsigned(b[start + size_t(at)]) << 8) | unsigned(b[start + size_t(at) + 1]));
  }
  long s32(int64_t at) const
  {
    const uint32_t v = (uint32_t(b[start + size_t(at)]) << 24) | (uint32_t(b[start + size_t(at) + 1]) << 16) |
                       (uint32_t(b[start + size_t(at) + 2]) << 8) | uint32_t(b[start + size_t(at) + 3]);
    return long(int32_t(v));
  }
  unsigned char u8(int64_t at) const { return b[start + size_t(at)]; }
};

long view_count(long code)
{
  switch (code) {
    case 1:
    case 10:
      return 1;
    case 2:
    case 5:
    case 8:
      return 8;
    case 3:
    case 4:
      return 4;
    case 9:
    case 11:
      return 5;
    default:
      return code;
  }
}

struct version_summary {
  long colors = 0, tables = 0, sequences = 0, low_levels = 0, bitmaps = 0, type = 0;
  long textures = 0, packed = 0;
};

struct bitmap_pixels {
  long width = 0, height = 0;
  std::vector<int> pixels; // -1 transparent, else the value
};

struct checker {
  std::vector<std::string> problems;
  void fail(int collection, const char* version, const std::string& what)
  {
    problems.push_back("collection " + std::to_string(collection) + " (" + version + "): " + what);
  }
};

// Checks one version; with sheet, also decodes its bitmaps.
bool check_version(checker& k, int collection, const char* name, const reader& in, version_summary& s,
                   std::vector<bitmap_pixels>* sheet, std::vector<unsigned char>* colors_out)
{
  const size_t before = k.problems.size();
  auto fail = [&](const std::string& what) {
    k.fail(collection, name, what);
    return false;
  };
  if (!in.fits(0, DEFINITION_SIZE))
    return fail("shorter than its definition");
  s.type = in.s16(2);
  s.colors = in.s16(6);
  s.tables = in.s16(8);
  const long color_offset = in.s32(10);
  s.sequences = in.s16(14);
  const long sequence_table = in.s32(16);
  s.low_levels = in.s16(20);
  const long low_level_table = in.s32(22);
  s.bitmaps = in.s16(26);
  const long bitmap_table = in.s32(28);
  const long size = in.s32(34);
  if (s.colors < 0 || s.tables < 0)
    return fail("a negative colour count");
  if (s.sequences < 0 || s.low_levels < 0 || s.bitmaps < 0)
    return fail("a negative shape count");
  if (s.tables > 8)
    fail("more than 8 colour tables");
  if (s.bitmaps > 0 && (s.colors == 0 || s.tables == 0))
    fail("bitmaps without colours");
  if (size != long(in.length))
    fail("the size field " + std::to_string(size) + " is not the version's length " + std::to_string(in.length));
  if (!in.fits(color_offset, int64_t(s.colors) * s.tables * int64_t(COLOR_SIZE)))
    return fail("colours past the end");
  if (colors_out)
    for (long i = 0; i < s.colors * s.tables; ++i)
      for (size_t j = 0; j < COLOR_SIZE; ++j)
        colors_out->push_back(in.u8(color_offset + i * long(COLOR_SIZE) + long(j)));
  // The colours from index 3 on name the pixel values; each value once.
  for (long t = 0; t < s.tables; ++t) {
    bool named[256] = {};
    for (long i = 3; i < s.colors; ++i) {
      const unsigned char value = in.u8(color_offset + (t * s.colors + i) * long(COLOR_SIZE) + 1);
      if (named[value])
        return fail("colour table " + std::to_string(t) + " names value " + std::to_string(value) + " twice");
      named[value] = true;
    }
  }

  auto table_entry = [&](long table, long count, long i, const char* what, long& offset) {
    if (!in.fits(table, count * 4)) {
      fail(std::string(what) + " offset table past the end");
      return false;
    }
    offset = in.s32(table + 4 * i);
    return true;
  };
  for (long i = 0; i < s.sequences; ++i) {
    long at;
    if (!table_entry(sequence_table, s.sequences, i, "sequence", at))
      return false;
    if (!in.fits(at, SEQUENCE_SIZE))
      return fail("sequence " + std::to_string(i) + " past the end");
    const long code = in.s16(at + 38), frames = in.s16(at + 40), key = in.s16(at + 44), loop = in.s16(at + 58);
    const long views = view_count(code);
    if (views < 0 || frames < 0)
      return fail("sequence " + std::to_string(i) + " with a negative view code or frame count");
    if (!in.fits(at + long(SEQUENCE_SIZE), int64_t(views) * frames * 2))
      return fail("sequence " + std::to_string(i) + " frames past the end");
    if (frames > 0 && (loop < 0 || loop >= frames))
      fail("sequence " + std::to_string(i) + " loops to frame " + std::to_string(loop) + " of " + std::to_string(frames));
    if (key != -1 && (key < 0 || key >= frames))
      fail("sequence " + std::to_string(i) + " has key frame " + std::to_string(key) + " of " + std::to_string(frames));
    for (long f = 0; f < views * frames; ++f) {
      const long index = in.s16(at + long(SEQUENCE_SIZE) + 2 * f);
      if (index < 0 || index >= s.low_levels) {
        fail("sequence " + std::to_string(i) + " names low-level shape " + std::to_string(index) + " of " +
             std::to_string(s.low_levels));
        break;
      }
    }
  }
  for (long i = 0; i < s.low_levels; ++i) {
    long at;
    if (!table_entry(low_level_table, s.low_levels, i, "low-level shape", at))
      return false;
    if (!in.fits(at, LOW_LEVEL_SIZE))
      return fail("low-level shape " + std::to_string(i) + " past the end");
    const long bitmap = in.s16(at + 6);
    if (bitmap < 0 || bitmap >= s.bitmaps)
      fail("low-level shape " + std::to_string(i) + " names bitmap " + std::to_string(bitmap) + " of " +
           std::to_string(s.bitmaps));
  }
  for (long i = 0; i < s.bitmaps; ++i) {
    long at;
    if (!table_entry(bitmap_table, s.bitmaps, i, "bitmap", at))
      return false;
    const std::string which = "bitmap " + std::to_string(i);
    if (!in.fits(at, BITMAP_SIZE))
      return fail(which + " past the end");
    const long width = in.s16(at), height = in.s16(at + 2), row_bytes = in.s16(at + 4), depth = in.s16(at + 8);
    const bool columns = (in.u16(at + 6) & 0x8000) != 0;
    if (width < 0 || height < 0)
      return fail(which + " of negative size");
    if (depth != 8)
      fail(which + " of bit depth " + std::to_string(depth));
    const long n = columns ? width : height, along = columns ? height : width;
    long p = at + long(BITMAP_SIZE);
    if (!in.fits(p, (int64_t(n) + 1) * 4))
      return fail(which + " slots past the end");
    p += (n + 1) * 4;
    bitmap_pixels pic;
    pic.width = width;
    pic.height = height;
    if (sheet)
      pic.pixels.assign(size_t(width) * size_t(height), -1);
    auto plot = [&](long line, long k, int value) {
      if (!sheet)
        return;
      const long x = columns ? line : k, y = columns ? k : line;
      pic.pixels[size_t(y) * size_t(width) + size_t(x)] = value;
    };
    if (row_bytes == -1) {
      ++s.packed;
      for (long line = 0; line < n; ++line) {
        if (!in.fits(p, 4))
          return fail(which + " run " + std::to_string(line) + " past the end");
        const long first = in.s16(p), last = in.s16(p + 2);
        if (first < 0 || last < first || last > along)
          return fail(which + " run " + std::to_string(line) + " over rows " + std::to_string(first) + " to " +
                      std::to_string(last) + " of " + std::to_string(along));
        if (!in.fits(p + 4, last - first))
          return fail(which + " run " + std::to_string(line) + " past the end");
        for (long k2 = first; sheet && k2 < last; ++k2)
          plot(line, k2, in.u8(p + 4 + k2 - first));
        p += 4 + last - first;
      }
    } else {
      if (row_bytes < along)
        return fail(which + " with rows of " + std::to_string(row_bytes) + " bytes for " + std::to_string(along) +
                    " pixels");
      if (!in.fits(p, int64_t(n) * row_bytes))
        return fail(which + " pixels past the end");
      for (long line = 0; sheet && line < n; ++line)
        for (long k2 = 0; k2 < along; ++k2)
          plot(line, k2, in.u8(p + line * row_bytes + k2));
      if (columns && width == 128 && height == 128)
        ++s.textures;
    }
    if (sheet)
      sheet->push_back(pic);
  }
  return k.problems.size() == before;
}

bool write_sheet(const std::string& path, const std::vector<bitmap_pixels>& bitmaps,
                 const std::vector<unsigned char>& colors, long color_count, long clut)
{
  // Value -> colour of the table.
  int palette[256][3];
  for (auto& p : palette)
    p[0] = 255, p[1] = 0, p[2] = 255;
  for (long i = 0; i < color_count; ++i) {
    const size_t at = size_t((clut * color_count + i) * long(COLOR_SIZE));
    if (at + COLOR_SIZE > colors.size())
      break;
    const unsigned char value = colors[at + 1];
    for (int c = 0; c < 3; ++c)
      palette[value][c] = colors[at + 2 + size_t(2 * c)];
  }
  const long width = 1024, gap = 4;
  long x = gap, y = gap, row_height = 0;
  std::vector<std::pair<long, long>> places;
  for (const bitmap_pixels& b : bitmaps) {
    if (x + b.width + gap > width && x > gap) {
      x = gap;
      y += row_height + gap;
      row_height = 0;
    }
    places.push_back({x, y});
    x += b.width + gap;
    row_height = std::max(row_height, b.height);
  }
  const long height = y + row_height + gap;
  std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3, 40);
  for (size_t i = 0; i < bitmaps.size(); ++i) {
    const bitmap_pixels& b = bitmaps[i];
    for (long by = 0; by < b.height; ++by)
      for (long bx = 0; bx < b.width; ++bx) {
        const long px = places[i].first + bx, py = places[i].second + by;
        if (px >= width)
          continue;
        const int v = b.pixels[size_t(by) * size_t(b.width) + size_t(bx)];
        unsigned char* out = &rgb[(size_t(py) * size_t(width) + size_t(px)) * 3];
        if (v <= 0) { // 0 is transparent too
          out[0] = out[1] = out[2] = ((bx / 4 + by / 4) % 2) ? 90 : 70;
          continue;
        }
        for (int c = 0; c < 3; ++c)
          out[c] = (unsigned char)palette[v][c];
      }
  }
  std::ofstream f(path, std::ios::binary);
  f << "P6\n" << width << " " << height << "\n255\n";
  f.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
  return bool(f);
}

int usage()
{
  std::fprintf(stderr, "usage: shapes_check FILE\n       shapes_check --sheet COLLECTION 8|16 CLUT OUT.ppm FILE\n");
  return 2;
}

} // namespace

int main(int argc, char** argv)
{
  int sheet_collection = -1, sheet_depth = 0;
  long sheet_clut = 0;
  std::string sheet_path, path;
  if (argc == 2) {
    path = argv[1];
  } else if (argc == 7 && std::string(argv[1]) == "--sheet") {
    sheet_collection = std::atoi(argv[2]);
    sheet_depth = std::atoi(argv[3]);
    sheet_clut = std::atol(argv[4]);
    sheet_path = argv[5];
    path = argv[6];
    if (sheet_collection < 0 || sheet_collection >= COLLECTIONS || (sheet_depth != 8 && sheet_depth != 16))
      return usage();
  } else {
    return usage();
  }

  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::printf("cannot open %s\n", path.c_str());
    return 2;
  }
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  file.seekg(0, std::ios::beg);
  bytes b(size > 0 ? size_t(size) : 0);
  if (!b.empty() && !file.read(reinterpret_cast<char*>(b.data()), std::streamsize(b.size()))) {
    std::printf("cannot read %s\n", path.c_str());
    return 2;
  }
  checker k;
  if (b.size() < COLLECTIONS * HEADER_SIZE) {
    std::printf("damaged: %zu bytes, shorter than the 32 collection headers\n", b.size());
    return 1;
  }
  const reader whole{b, 0, b.size()};
  int present = 0;
  for (int c = 0; c < COLLECTIONS; ++c) {
    const long h = long(c * HEADER_SIZE);
    if (whole.s16(h) != 0 || whole.u16(h + 2) != 0)
      k.fail(c, "header", "status and flags are not 0");
    for (int v = 0; v < 2; ++v) {
      const char* name = v ? "16-bit" : "8-bit";
      const long offset = whole.s32(h + 4 + 8 * v), length = whole.s32(h + 8 + 8 * v);
      if (offset == -1)
        continue;
      if (offset < long(COLLECTIONS * HEADER_SIZE) || length < 0 || !whole.fits(offset, length)) {
        k.fail(c, name, "offset " + std::to_string(offset) + " and length " + std::to_string(length) +
                            " lie outside the file's " + std::to_string(b.size()) + " bytes");
        continue;
      }
      const reader in{b, size_t(offset), size_t(length)};
      version_summary s;
      const bool drawing = c == sheet_collection && (v ? 16 : 8) == sheet_depth;
      std::vector<bitmap_pixels> sheet;
      std::vector<unsigned char> colors;
      const bool sound = check_version(k, c, name, in, s, drawing ? &sheet : nullptr, drawing ? &colors : nullptr);
      std::printf("collection %2d %-6s type %ld: %ld bytes, %ld x %ld colours, %ld sequences, %ld low-level shapes, "
                  "%ld bitmaps (%ld textures, %ld packed)%s\n",
                  c, name, s.type, length, s.tables, s.colors, s.sequences, s.low_levels, s.bitmaps, s.textures,
                  s.packed, sound ? "" : " DAMAGED");
      if (drawing && sound && !write_sheet(sheet_path, sheet, colors, s.colors, sheet_clut)) {
        std::printf("cannot write %s\n", sheet_path.c_str());
        return 2;
      }
      ++present;
    }
  }
  std::printf("%d versions\n", present);
  for (const std::string& p : k.problems)
    std::printf("damaged: %s\n", p.c_str());
  return k.problems.empty() ? 0 : 1;
}
