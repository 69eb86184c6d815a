// Cost of packing a record field by field: by hand, through the bounded
// streams and through a record's table.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "AStream.h"
#include "CircularByteBuffer.h"
#include "Packing.h"
#include "map_constructors.h"
#include "stored_record.h"

namespace {

const int RECORDS = 256;
const int RECORD_SIZE = 16; // int16, uint16, int32, uint32, int32

// Shared by the benchmarks below, 256 * 16 = 4096 bytes. Those that read it fill it first, so
// their input does not depend on which benchmark ran before.
uint8 buffer[RECORDS * RECORD_SIZE];

void BM_pack_records(benchmark::State& state) {
  int32 seed = 0;
  for (auto _ : state) {
    uint8* p = buffer;
    for (int i = 0; i < RECORDS; ++i) {
      // Each call moves p past the field it wrote, so the order of the calls is the stored layout:
      // 2 + 2 + 4 + 4 + 4 = 16 bytes a record.
      pack_be_int16(p, int16(i + seed));
      pack_be_uint16(p, uint16(i));
      pack_be_int32(p, i * 7);
      pack_be_uint32(p, uint32(i) << 3);
      pack_be_int32(p, -i);
    }
    benchmark::DoNotOptimize(buffer);
    // Changes the first field of each record from pass to pass, so the passes do not all store the
    // same bytes.
    ++seed;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * sizeof buffer);
}
BENCHMARK(BM_pack_records);

void BM_unpack_records(benchmark::State& state) {
  std::memset(buffer, 0x5c, sizeof buffer);
  for (auto _ : state) {
    const uint8* p = buffer;
    int64 sum = 0;
    for (int i = 0; i < RECORDS; ++i) {
      int16 a;
      uint16 b;
      int32 c;
      uint32 d;
      int32 e;
      unpack_be_int16(p, a);
      unpack_be_uint16(p, b);
      unpack_be_int32(p, c);
      unpack_be_uint32(p, d);
      unpack_be_int32(p, e);
      // The sum only gives the unpacked fields a use. With the 0x5c fill, a + b + c is 0x5C5D1514,
      // which still fits an int; adding d makes the arithmetic unsigned, so the rest wraps modulo
      // 2^32.
      sum += a + b + c + d + e;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * sizeof buffer);
}
BENCHMARK(BM_unpack_records);

void BM_stream_write_records(benchmark::State& state) {
  for (auto _ : state) {
    // A new stream for each pass starts again at the front of the buffer, so its construction is
    // part of the measured time.
    AOStreamBE out(buffer, sizeof buffer);
    for (int i = 0; i < RECORDS; ++i) out << int16(i) << uint16(i) << int32(i * 7) << uint32(i) << int32(-i);
    benchmark::DoNotOptimize(buffer);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * sizeof buffer);
}
BENCHMARK(BM_stream_write_records);

void BM_stream_read_records(benchmark::State& state) {
  std::memset(buffer, 0x3a, sizeof buffer);
  for (auto _ : state) {
    AIStreamBE in(buffer, sizeof buffer);
    int64 sum = 0;
    for (int i = 0; i < RECORDS; ++i) {
      int16 a;
      uint16 b;
      int32 c;
      uint32 d;
      int32 e;
      in >> a >> b >> c >> d >> e;
      sum += a + b + c + d + e;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * sizeof buffer);
}
BENCHMARK(BM_stream_read_records);

// The same record through its table.
struct bench_record {
  int16 a;
  uint16 b;
  int32 c;
  uint32 d;
  int32 e;
};
// Has to equal the sum of the stored sizes of the fields in the table below, so a field added
// there changes this too, and with it the size of the buffer.
const size_t SIZEOF_bench_record = RECORD_SIZE;

// The same field types in the same order as the records packed by hand, which keeps the costs
// comparable.
constexpr stored_field bench_record_fields[] = {
    STORED_INTEGER(bench_record, a), STORED_INTEGER(bench_record, b), STORED_INTEGER(bench_record, c),
    STORED_INTEGER(bench_record, d), STORED_INTEGER(bench_record, e),
};
STORED_LAYOUT(bench_record);

bench_record records[RECORDS];

void BM_pack_table_records(benchmark::State& state) {
  // These are the values BM_pack_records writes on its first pass, when seed is 0. They are set
  // outside the timed loop, so only the packing is measured.
  for (int i = 0; i < RECORDS; ++i) records[i] = {int16(i), uint16(i), i * 7, uint32(i) << 3, -i};
  for (auto _ : state) {
    pack_records(bench_record_layout, buffer, records, RECORDS);
    benchmark::DoNotOptimize(buffer);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * sizeof buffer);
}
BENCHMARK(BM_pack_table_records);

void BM_unpack_table_records(benchmark::State& state) {
  std::memset(buffer, 0x5c, sizeof buffer);
  for (auto _ : state) {
    unpack_records(bench_record_layout, buffer, records, RECORDS);
    benchmark::DoNotOptimize(records);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * sizeof buffer);
}
BENCHMARK(BM_unpack_table_records);

// A level's polygons, the largest map record with nested points and arrays.
void BM_unpack_polygons(benchmark::State& state) {
  const size_t count = 1024;
  std::vector<uint8> stored(count * SIZEOF_polygon_data, 0x3a);
  std::vector<polygon_data> polygons(count);
  for (auto _ : state) {
    unpack_polygon_data(stored.data(), polygons.data(), count);
    benchmark::DoNotOptimize(polygons.data());
  }
  // Counts the stored bytes read, not the size of the polygon_data structures written.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stored.size()));
}
BENCHMARK(BM_unpack_polygons);

// The lossy-stream pattern: append a chunk, copy it out, consume it.
void BM_byte_buffer_chunks(benchmark::State& state) {
  CircularByteBuffer ring(1280);
  char chunk[300] = {};
  char out[300];
  for (auto _ : state) {
    ring.append(chunk, sizeof chunk);
    ring.copy_out(out, sizeof out);
    // copy_out leaves the chunk in the ring; this consumes it. Without it the fifth append would
    // bring the total to 1500 bytes, more than the 1280 the ring is made for.
    ring.advanceReadIndex(sizeof out);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * sizeof chunk);
}
BENCHMARK(BM_byte_buffer_chunks);

} // namespace
