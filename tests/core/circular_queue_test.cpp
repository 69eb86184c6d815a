// CircularQueue and CircularByteBuffer: counts, wrap-around, copying, the
// one-reader-one-writer use across threads, and every refusal.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "CircularByteBuffer.h"
#include "CircularQueue.h"

namespace {

// Fatal checks print "vhalt <file>:<line>: <message>" before aborting.
std::string fatal(const std::string& file, const std::string& message) {
  // The expected messages are source expressions full of brackets, while the death tests match
  // regular expressions. Each special character gets a backslash: "getRemainingSpace() > inOffset"
  // becomes "getRemainingSpace\(\) > inOffset".
  std::string escaped;
  for (char c : message) {
    if (std::string("()[]{}.*+?^$|\\").find(c) != std::string::npos) escaped += '\\';
    escaped += c;
  }
  // Any line number is accepted, so edits to the headers do not break the tests. The file name
  // goes in unescaped, so it must not contain special characters. Death tests search for the
  // pattern anywhere in the output, so the leading "vhalt" can be left out.
  return file + ":[0-9]+: " + escaped;
}

// The threadsafe style runs each death test in a freshly started process, which matters in a
// program that also creates threads. The byte buffer tests inherit the setting.
class CircularQueueTest : public testing::Test {
protected:
  void SetUp() override { testing::FLAGS_gtest_death_test_style = "threadsafe"; }
};

// Lists the held elements from oldest to newest. Peeking by offset consumes nothing, so the queue
// is the same afterwards.
std::vector<int> contents(const CircularQueue<int>& q) {
  std::vector<int> out;
  for (uint32 i = 0; i < q.getCountOfElements(); ++i) out.push_back(q.peek(i));
  return out;
}

// A queue for three elements uses four slots. The spare one keeps a full queue distinct from an
// empty one, as equal indices mean empty.
TEST_F(CircularQueueTest, HoldsItsTotalSpaceInOrderAcrossTheWrap) {
  CircularQueue<int> q(3);
  EXPECT_EQ(q.getTotalSpace(), 3u);
  EXPECT_EQ(q.getCountOfElements(), 0u);
  EXPECT_EQ(q.getRemainingSpace(), 3u);
  // Walk the indices around the four slots several times.
  int next_in = 0, next_out = 0;
  // The rounds remove 1, 2, 3, 1, 2, 3 and so on, 19 elements in all, so the read index passes the
  // end of the four slots more than four times and from different positions.
  for (int round = 0; round < 10; ++round) {
    while (q.getRemainingSpace() > 0) q.enqueue(next_in++);
    EXPECT_EQ(q.getCountOfElements(), 3u);
    // The values are consecutive, so a full queue must hold next_out and the two numbers after it.
    EXPECT_EQ(contents(q), (std::vector<int>{next_out, next_out + 1, next_out + 2}));
    uint32 take = uint32(round % 3) + 1;
    for (uint32 i = 0; i < take; ++i) {
      EXPECT_EQ(q.peek(), next_out++);
      q.dequeue();
    }
    // Held and free always add up to the total; the spare slot appears in neither count.
    EXPECT_EQ(q.getCountOfElements() + q.getRemainingSpace(), 3u);
  }
}

// Elements can be written beyond the write index first and made visible later in one step. A
// reader sees nothing of them until the index moves.
TEST_F(CircularQueueTest, WritesAheadThroughTheWriteEnd) {
  CircularQueue<int> q(4);
  q.enqueue(1);
  q.enqueue(2);
  q.dequeue(2); // both indices now at slot 2
  q.peekWrite(0) = 10;
  q.peekWrite(1) = 11;
  q.peekWrite(2) = 12; // slot 4 ... slot 0: past the end of the storage
  q.peekWrite(3) = 13;
  EXPECT_EQ(q.getCountOfElements(), 0u) << "nothing is held before the index moves";
  // Publishes three of the four written elements. The 13 is already in its slot but stays out of
  // the count until the next advance.
  q.advanceWriteIndex(3);
  EXPECT_EQ(contents(q), (std::vector<int>{10, 11, 12}));
  // Both spellings of the advance have to behave alike, so the last element is published through
  // the other one.
  q.advance_write_index(1);
  EXPECT_EQ(contents(q), (std::vector<int>{10, 11, 12, 13}));
  q.advanceReadIndex(4);
  EXPECT_EQ(q.getCountOfElements(), 0u);
  EXPECT_EQ(q.getRemainingSpace(), 4u);
}

TEST_F(CircularQueueTest, ResetEmptiesAndKeepsOrReplacesTheStorage) {
  CircularQueue<int> q(5);
  q.enqueue(7);
  q.enqueue(8);
  // Remember the address of the write end, slot 2 after two elements, to tell later whether the
  // storage was kept.
  int* slot = &q.peekWrite();
  q.reset(5);
  EXPECT_EQ(q.getCountOfElements(), 0u);
  EXPECT_EQ(q.getTotalSpace(), 5u);
  // Same size: the storage stays (the write end is slot 0 again, two slots back).
  EXPECT_EQ(&q.peekWrite(2), slot);
  q.enqueue(1);
  // A different size this time, with one element still held: the old content goes and the capacity
  // becomes 2.
  q.reset(2);
  EXPECT_EQ(q.getTotalSpace(), 2u);
  EXPECT_EQ(q.getCountOfElements(), 0u);
  EXPECT_EQ(q.getRemainingSpace(), 2u);
  q.enqueue(3);
  q.enqueue(4);
  EXPECT_EQ(contents(q), (std::vector<int>{3, 4}));
  // Without a size the queue is emptied and keeps its current capacity.
  q.reset();
  EXPECT_EQ(q.getCountOfElements(), 0u);
  EXPECT_EQ(q.getTotalSpace(), 2u);
}

// A queue without room is a valid object: it can be asked for its counts, copied and given a size
// later.
TEST_F(CircularQueueTest, EmptySizesCountNothing) {
  CircularQueue<int> unsized;
  EXPECT_EQ(unsized.getTotalSpace(), 0u);
  EXPECT_EQ(unsized.getCountOfElements(), 0u);
  EXPECT_EQ(unsized.getRemainingSpace(), 0u);
  // Moving by nothing has to be accepted even here, since 0 is within both the held and the free
  // count.
  unsized.advanceReadIndex(0);
  unsized.advanceWriteIndex(0);
  CircularQueue<int> none(0);
  EXPECT_EQ(none.getTotalSpace(), 0u);
  EXPECT_EQ(none.getRemainingSpace(), 0u);
  CircularQueue<int> copy(unsized);
  EXPECT_EQ(copy.getTotalSpace(), 0u);
  unsized.reset(1);
  unsized.enqueue(5);
  EXPECT_EQ(unsized.peek(), 5);
}

// Uses strings, so that a copy sharing its elements with the original would be noticed when one of
// them changes.
TEST_F(CircularQueueTest, CopiesHoldTheSameElementsAndStayApart) {
  CircularQueue<std::string> q(3);
  q.enqueue("a");
  q.enqueue("b");
  q.dequeue();
  q.enqueue("c");
  q.enqueue("d"); // held: b c d, wrapping past the last slot
  CircularQueue<std::string> copy(q);
  EXPECT_EQ(copy.getTotalSpace(), 3u);
  ASSERT_EQ(copy.getCountOfElements(), 3u);
  EXPECT_EQ(copy.peek(0), "b");
  EXPECT_EQ(copy.peek(1), "c");
  EXPECT_EQ(copy.peek(2), "d");
  // Change and then remove the oldest element of the original; the copy must notice neither.
  q.peek(0) = "changed";
  q.dequeue();
  EXPECT_EQ(copy.peek(0), "b");
  EXPECT_EQ(copy.getCountOfElements(), 3u);

  CircularQueue<std::string> assigned(7);
  assigned.enqueue("x");
  // The target takes over the size of the source as well as its elements: 7 becomes 3, and "x" is
  // gone.
  assigned = copy;
  EXPECT_EQ(assigned.getTotalSpace(), 3u);
  ASSERT_EQ(assigned.getCountOfElements(), 3u);
  EXPECT_EQ(assigned.peek(2), "d");
  // Assigning a queue to itself must keep its contents, which would be lost if the old storage
  // were released before it was copied.
  assigned = assigned;
  EXPECT_EQ(assigned.peek(0), "b");
}

// One writer and one reader on different threads, as the network audio
// queues are used: every element arrives once, in order.
TEST_F(CircularQueueTest, OneWriterOneReaderAcrossThreads) {
  const int total = 200000;
  // With a small capacity the threads keep meeting the full and the empty queue, and 200000
  // elements go around the eight slots 25000 times.
  CircularQueue<int> q(7);
  std::thread writer([&] {
    for (int i = 0; i < total;) {
      // Adding to a full queue is fatal, so the writer has to look first. The answer stays good
      // until the enqueue, because the reader can only make more room.
      if (q.getRemainingSpace() == 0) {
        std::this_thread::yield();
        continue;
      }
      q.enqueue(i++);
    }
  });
  int expected = 0;
  bool in_order = true;
  while (expected < total) {
    // The mirror image for the reader: once an element is there, the writer cannot take it away.
    if (q.getCountOfElements() == 0) {
      std::this_thread::yield();
      continue;
    }
    // Note the error and go on. Leaving the loop early would leave the writer waiting for room,
    // and the join below would never return.
    if (q.peek() != expected) in_order = false;
    q.dequeue();
    ++expected;
  }
  writer.join();
  EXPECT_TRUE(in_order);
  EXPECT_EQ(q.getCountOfElements(), 0u);
}

// Each refused call runs in a child process that aborts, so the queue here stays as it was and
// serves for one check after another.
TEST_F(CircularQueueTest, RefusalsAreFatal) {
  CircularQueue<int> q(2);
  q.enqueue(1);
  q.enqueue(2);
  EXPECT_DEATH(q.enqueue(3), fatal("CircularQueue", "Assertion failed: getRemainingSpace() > inOffset"));
  EXPECT_DEATH(q.peekWrite(0), fatal("CircularQueue", "Assertion failed: getRemainingSpace() > inOffset"));
  // Two elements are held, so offsets 0 and 1 are valid and 2 is the first that is refused.
  EXPECT_DEATH(q.peek(2), fatal("CircularQueue", "Assertion failed: getCountOfElements() > inOffset"));
  EXPECT_DEATH(q.advanceWriteIndex(1), fatal("CircularQueue", "Assertion failed: inAmount <= getRemainingSpace()"));
  EXPECT_DEATH(q.advance_write_index(1), fatal("CircularQueue", "Assertion failed: inAmount <= getRemainingSpace()"));
  EXPECT_DEATH(q.advanceReadIndex(3), fatal("CircularQueue", "Assertion failed: inAmount <= getCountOfElements()"));
  EXPECT_DEATH(q.dequeue(3), fatal("CircularQueue", "Assertion failed: inAmount <= getCountOfElements()"));
  // The storage needs one slot more than the size. For the largest uint32 that sum wraps to 0,
  // which is not above the requested size, and so the call is refused before anything is
  // allocated.
  EXPECT_DEATH(q.reset(0xffffffffu), fatal("CircularQueue", "Assertion failed: theStorageCount > inSize"));
  CircularQueue<int> empty(4);
  EXPECT_DEATH(empty.peek(), fatal("CircularQueue", "Assertion failed: getCountOfElements() > inOffset"));
  // Goes through a const reference, to check that reading a const queue applies the same limit.
  const CircularQueue<int>& read_only = q;
  EXPECT_DEATH(read_only.peek(5), fatal("CircularQueue", "Assertion failed: getCountOfElements() > inOffset"));
  // None of the refusals touched the queue.
  EXPECT_EQ(contents(q), (std::vector<int>{1, 2}));
}

// CircularByteBuffer

class CircularByteBufferTest : public CircularQueueTest {};

// Returns the held bytes without consuming them. The count is taken first, so the copy asks for
// exactly what is there.
std::string held(const CircularByteBuffer& b) {
  std::string out(b.getCountOfElements(), '\0');
  b.copy_out(&out[0], uint32(out.size()));
  return out;
}

// Moves both indices of an empty buffer to the given slot.
void move_indices_to(CircularByteBuffer& b, uint32 slot) {
  // Adding and releasing the same number of bytes leaves the buffer empty with both indices moved
  // on. This reaches the given slot when the indices start at 0, as in a new buffer, and slot must
  // not exceed the capacity.
  std::string filler(slot, 'f');
  b.append(filler.data(), slot);
  b.advanceReadIndex(slot);
}

// Capacity 8 means nine slots, 0 to 8. Five bytes written from slot 7 land in 7, 8, 0, 1 and 2, so
// they come back as pieces of two and three.
TEST_F(CircularByteBufferTest, AppendWrapsIntoTheFrontOfTheStorage) {
  CircularByteBuffer b(8);
  ASSERT_EQ(b.getTotalSpace(), 8u);
  move_indices_to(b, 7);
  const char bytes[] = {1, 2, 3, 4, 5};
  b.append(bytes, 5);
  EXPECT_EQ(b.getCountOfElements(), 5u);
  EXPECT_EQ(b.getRemainingSpace(), 3u);

  const char* first = nullptr;
  const char* second = nullptr;
  uint32 first_length = 99, second_length = 99;
  b.peek_pieces(5, &first, &first_length, &second, &second_length);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The second piece starts at slot 0, so the distance between the two pointers is the slot of the
  // first.
  EXPECT_EQ(first - second, 7) << "first piece starts at slot 7";
  EXPECT_EQ(first_length, 2u);
  EXPECT_EQ(second_length, 3u);
  EXPECT_EQ(first[0], 1);
  EXPECT_EQ(first[1], 2);
  EXPECT_EQ(std::string(second, 3), std::string("\3\4\5", 3));

  // The write index is now slot 3.
  char* free_first = nullptr;
  uint32 free_length = 0;
  // Reserving one byte shows where the write index stands without moving it.
  b.reserve_pieces(1, &free_first, &free_length);
  EXPECT_EQ(free_first, second + 3);
  EXPECT_EQ(free_length, 1u);

  char out[5] = {};
  b.copy_out(out, 5);
  EXPECT_EQ(std::string(out, 5), std::string("\1\2\3\4\5", 5));
  EXPECT_EQ(b.getCountOfElements(), 5u) << "copy_out consumes nothing";
}

TEST_F(CircularByteBufferTest, PeekWithoutWrapHasNoSecondPiece) {
  CircularByteBuffer b(8);
  b.append("abc", 3);
  const char* first = nullptr;
  // The outputs start with wrong values, so that an output left untouched cannot pass for one set
  // to null or 0.
  const char* second = reinterpret_cast<const char*>(&b); // anything but null
  uint32 first_length = 0, second_length = 7;
  b.peek_pieces(2, &first, &first_length, &second, &second_length);
  EXPECT_EQ(std::string(first, first_length), "ab");
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(second_length, 0u);

  // A run of no bytes gives no start and no length in every output.
  first = second = reinterpret_cast<const char*>(&b);
  first_length = second_length = 7;
  b.peek_pieces(0, &first, &first_length, &second, &second_length);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(first_length, 0u);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(second_length, 0u);

  // Outputs not given are skipped.
  first_length = 0;
  b.peek_pieces(3, nullptr, &first_length, nullptr, nullptr);
  EXPECT_EQ(first_length, 3u);
  b.peek_pieces(3, nullptr, nullptr);
}

TEST_F(CircularByteBufferTest, ReservedPiecesFillThenPublish) {
  CircularByteBuffer b(8);
  move_indices_to(b, 6);
  char* first = nullptr;
  char* second = nullptr;
  uint32 first_length = 0, second_length = 0;
  // Slots 6 to 8 and 0 to 2 are handed out for writing. The caller fills both pieces and then
  // advances by the total, 6.
  b.reserve_pieces(6, &first, &first_length, &second, &second_length);
  EXPECT_EQ(first_length, 3u); // slots 6, 7, 8
  EXPECT_EQ(second_length, 3u); // slots 0, 1, 2
  std::memcpy(first, "uvw", 3);
  std::memcpy(second, "xyz", 3);
  EXPECT_EQ(b.getCountOfElements(), 0u) << "reserving does not advance";
  b.advance_write_index(6);
  EXPECT_EQ(held(b), "uvwxyz");

  b.reserve_pieces(0, &first, &first_length, &second, &second_length);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(first_length, 0u);
  EXPECT_EQ(second, nullptr);
}

TEST_F(CircularByteBufferTest, FullCapacityFitsAndOneMoreIsRefused) {
  CircularByteBuffer b(8);
  // Tried while the buffer is empty, so the limit is the capacity itself. The child process takes
  // the failure, and the buffer here still has room for the eight bytes that follow.
  EXPECT_DEATH(b.append("123456789", 9),
               fatal("CircularByteBuffer", "Assertion failed: inByteCount <= getRemainingSpace()"));
  b.append("12345678", 8);
  EXPECT_EQ(b.getRemainingSpace(), 0u);
  EXPECT_EQ(held(b), "12345678");
  b.append(nullptr, 0); // nothing to add, nothing checked
  EXPECT_EQ(b.getCountOfElements(), 8u);
}

// Four bytes are held and four are free, so 5 is one too many for reading as well as for writing.
TEST_F(CircularByteBufferTest, RefusalsAreFatal) {
  CircularByteBuffer b(8);
  b.append("abcd", 4);
  char out[8];
  EXPECT_DEATH(b.copy_out(out, 5), fatal("CircularByteBuffer", "Assertion failed: inByteCount <= getCountOfElements()"));
  EXPECT_DEATH(b.peek_pieces(5, nullptr, nullptr),
               fatal("CircularByteBuffer", "Assertion failed: inByteCount <= getCountOfElements()"));
  EXPECT_DEATH(b.reserve_pieces(5, nullptr, nullptr),
               fatal("CircularByteBuffer", "Assertion failed: inByteCount <= getRemainingSpace()"));
  EXPECT_DEATH(b.append("12345", 5), fatal("CircularByteBuffer", "Assertion failed: inByteCount <= getRemainingSpace()"));
  // This check sits in the queue and not in the byte buffer, hence the other file name in the
  // message.
  EXPECT_DEATH(b.advanceReadIndex(5), fatal("CircularQueue", "Assertion failed: inAmount <= getCountOfElements()"));
  EXPECT_EQ(held(b), "abcd");
  b.copy_out(out, 0);
}

TEST_F(CircularByteBufferTest, SplitRingSpan) {
  struct split_case {
    uint32 count, start, size, first, second;
  };
  // Each row gives count, start and ring size, then the expected lengths up to the end and from
  // the front. Five from slot 7 of 9 splits into 2 and 3. Four from slot 5 of 9 ends exactly at
  // the last slot and needs no second piece, but in a ring of 8 it splits into 3 and 1.
  const split_case cases[] = {
      {5, 7, 9, 2, 3}, {2, 0, 9, 2, 0}, {0, 3, 9, 0, 0}, {9, 0, 9, 9, 0},
      {3, 8, 9, 1, 2}, {4, 5, 9, 4, 0}, {4, 5, 8, 3, 1}, {1280, 1, 1281, 1280, 0},
  };
  for (const auto& c : cases) {
    // Start from values that no row expects, so an output that is not written is noticed.
    uint32 first = 77, second = 77;
    split_ring_span(c.count, c.start, c.size, first, second);
    EXPECT_EQ(first, c.first) << c.count << " from " << c.start << " of " << c.size;
    EXPECT_EQ(second, c.second) << c.count << " from " << c.start << " of " << c.size;
  }
}

// A long run of appends and consumptions of every size, checked against a
// plain double-ended queue of the same bytes.
TEST_F(CircularByteBufferTest, AgreesWithAModelOverManyWraps) {
  CircularByteBuffer b(13);
  std::deque<char> model;
  uint32 x = 12345;
  // A small generator with a fixed seed, so a failure comes back at the same step in every run. It
  // returns 0 to bound inclusive. The upper bits are used because the low bits of such a generator
  // repeat after a short cycle.
  auto next = [&x](uint32 bound) {
    x = x * 1103515245u + 12345u;
    return (x >> 16) % (bound + 1);
  };
  char counter = 0;
  for (int step = 0; step < 5000; ++step) {
    uint32 room = b.getRemainingSpace();
    ASSERT_EQ(room, 13u - model.size());
    uint32 n = next(room);
    std::string bytes;
    // The counter runs on from step to step, so neighbouring bytes differ and a shifted or
    // repeated byte shows up.
    for (uint32 i = 0; i < n; ++i) bytes += counter++;
    b.append(bytes.data(), n);
    model.insert(model.end(), bytes.begin(), bytes.end());

    // Anything from nothing to everything held, so empty reads and complete draining both occur.
    uint32 take = next(b.getCountOfElements());
    const char* first;
    const char* second;
    uint32 first_length, second_length;
    b.peek_pieces(take, &first, &first_length, &second, &second_length);
    ASSERT_EQ(first_length + second_length, take);
    // A run of no bytes gives null pointers, and a std::string must not be built from null, so an
    // empty literal takes their place.
    std::string pieces = std::string(first ? first : "", first_length) + std::string(second ? second : "", second_length);
    std::string copied(take, '\0');
    b.copy_out(&copied[0], take);
    std::string expected(model.begin(), model.begin() + take);
    // The pieces and the copy are two routes to the same bytes. Each is compared with the model,
    // so a failure shows which of them went wrong.
    ASSERT_EQ(pieces, expected) << "step " << step;
    ASSERT_EQ(copied, expected) << "step " << step;
    // Buffer and model drop the same bytes, which keeps them in step for the room check at the
    // start of the next turn.
    b.advanceReadIndex(take);
    model.erase(model.begin(), model.begin() + take);
  }
}

} // namespace
