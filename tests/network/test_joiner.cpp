/*
 * Builds and parses the big-endian message bodies and carries them over a non-blocking TCP socket.
 * Outgoing bodies are put together by chained writer calls and framed by send; incoming bytes
 * gather in pending until read can cut whole frames from them, which await then hands out by type.
 * Parsing relies on a failure mark that stays set, so a caller can read a whole record and check
 * once at the end.
 */
#include "test_joiner.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

body_writer& body_writer::u8(uint32 value)
{
  bytes.push_back(uint8(value));
  return *this;
}
// Only the low 16 bits are kept, so signed and unsigned values both fit: -2 is written as FF FE.
body_writer& body_writer::i16(int32 value)
{
  bytes.push_back(uint8(uint32(value) >> 8));
  bytes.push_back(uint8(value));
  return *this;
}
body_writer& body_writer::u32(uint32 value)
{
  for (int shift = 24; shift >= 0; shift -= 8)
    bytes.push_back(uint8(value >> shift));
  return *this;
}
body_writer& body_writer::text(const std::string& value)
{
  bytes.insert(bytes.end(), value.begin(), value.end());
  bytes.push_back(0);
  return *this;
}
body_writer& body_writer::raw(const wire_bytes& value)
{
  bytes.insert(bytes.end(), value.begin(), value.end());
  return *this;
}

// A failed read leaves position where it was and nothing here clears failed, so later reads cannot
// hide an earlier short one.
uint32 body_reader::u8()
{
  if (position + 1 > bytes.size()) {
    failed = true;
    return 0;
  }
  return bytes[position++];
}
int16 body_reader::i16()
{
  // Two statements fix the order of the reads; within one expression the compiler could fetch the
  // low byte first.
  const uint32 high = u8();
  const uint32 low = u8();
  return int16(uint16((high << 8) | low));
}
uint32 body_reader::u32()
{
  // A body ending after 12 34 gives 0x12340000 with failed set, so the value means nothing until
  // failed is checked.
  uint32 value = 0;
  for (int i = 0; i < 4; ++i)
    value = (value << 8) | u8();
  return value;
}
std::string body_reader::text()
{
  std::string value;
  for (;;) {
    // Text without its zero byte returns the characters found and leaves position at the end.
    // at_end would then be true, so only failed tells that it was cut short.
    if (position >= bytes.size()) {
      failed = true;
      return value;
    }
    const uint8 c = bytes[position++];
    if (!c)
      return value;
    value.push_back(char(c));
  }
}
wire_bytes body_reader::raw(size_t count)
{
  if (position + count > bytes.size()) {
    failed = true;
    // The result has count bytes even on failure, which read_player needs because it copies that
    // many without looking at the size.
    return wire_bytes(count, 0);
  }
  wire_bytes value(bytes.begin() + long(position), bytes.begin() + long(position + count));
  position += count;
  return value;
}

// The field order must stay the same as in read_player. Hosts and ports go out as the bytes they
// are held in, with no swapping. A record takes 34 bytes plus the name's characters, so 37 for a
// three-letter name.
void write_player(body_writer& writer, const wire_player& player)
{
  writer.raw(wire_bytes(player.tcp_host, player.tcp_host + 4)).raw(wire_bytes(player.tcp_port, player.tcp_port + 2));
  writer.raw(wire_bytes(player.udp_host, player.udp_host + 4)).raw(wire_bytes(player.udp_port, player.udp_port + 2));
  writer.i16(player.identifier).i16(player.stream_id).u8(player.net_dead).text(player.name);
  writer.i16(player.desired_color).i16(player.team).i16(player.color);
  writer.raw(wire_bytes(player.reserved, player.reserved + 10));
}

wire_player read_player(body_reader& reader)
{
  wire_player player;
  auto copy = [&](uint8* to, size_t count) {
    const wire_bytes bytes = reader.raw(count);
    std::memcpy(to, bytes.data(), count);
  };
  copy(player.tcp_host, 4);
  copy(player.tcp_port, 2);
  copy(player.udp_host, 4);
  copy(player.udp_port, 2);
  player.identifier = reader.i16();
  player.stream_id = reader.i16();
  player.net_dead = uint8(reader.u8());
  player.name = reader.text();
  player.desired_color = reader.i16();
  player.team = reader.i16();
  player.color = reader.i16();
  copy(player.reserved, 10);
  return player;
}

// All eight player slots are read whatever player_count says, and bytes left over make the body
// invalid just as missing ones do. On false, topology may already be partly overwritten.
bool read_topology(const wire_bytes& body, wire_topology& topology)
{
  body_reader reader(body);
  topology.tag = reader.i16();
  topology.player_count = reader.i16();
  topology.next_identifier = reader.i16();
  // The game record: seed, type, time limit, kill limit, options,
  // difficulty, two flags, cheat flags, level, its name, two settings.
  reader.i16();
  reader.i16();
  reader.u32();
  reader.i16();
  reader.i16();
  reader.i16();
  reader.u8();
  reader.u8();
  reader.i16();
  reader.i16();
  topology.level_name = reader.text();
  reader.i16();
  reader.i16();
  for (wire_player& player : topology.players)
    player = read_player(reader);
  return !reader.failed && reader.at_end();
}

wire_bytes joiner_info_body(uint16 stream_id, const std::string& name, const std::string& identification,
                            int16 colour, int16 team)
{
  return body_writer().i16(stream_id).text(name).text(identification).i16(colour).i16(team).bytes;
}

// The map iterates in key order, so equal sets give identical bytes. An empty map gives an empty
// body.
wire_bytes capabilities_body(const std::map<std::string, uint32>& capabilities)
{
  body_writer writer;
  for (const auto& entry : capabilities)
    writer.text(entry.first).u32(entry.second);
  return writer.bytes;
}

wire_bytes accept_join_body(bool accepted, const wire_player& player)
{
  body_writer writer;
  writer.u8(accepted ? 1 : 0);
  write_player(writer, player);
  return writer.bytes;
}

wire_bytes chat_body(int16 sender, int16 target_type, int16 target, const std::string& text)
{
  return body_writer().i16(sender).i16(target_type).i16(target).text(text).bytes;
}

wire_bytes change_colors_body(int16 colour, int16 team) { return body_writer().i16(colour).i16(team).bytes; }

TestJoiner::TestJoiner(uint16 port, const char* source_host)
{
  descriptor = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in source = {};
  source.sin_family = AF_INET;
  inet_pton(AF_INET, source_host, &source.sin_addr);
  sockaddr_in target = {};
  target.sin_family = AF_INET;
  target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  target.sin_port = htons(port);
  socklen_t size = sizeof(source);
  // The source port is left at 0, so bind lets the system pick one and getsockname reads it back.
  // If a step fails the descriptor is closed, and connected() reports false.
  if (descriptor < 0 || bind(descriptor, reinterpret_cast<sockaddr*>(&source), sizeof(source)) != 0 ||
      connect(descriptor, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0 ||
      getsockname(descriptor, reinterpret_cast<sockaddr*>(&source), &size) != 0) {
    close();
    return;
  }
  source_port = ntohs(source.sin_port);
  // Set only after connect, which can therefore block until the connection is made; from here on
  // send_raw and read must handle EAGAIN.
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK);
}

TestJoiner::~TestJoiner() { close(); }

void TestJoiner::close()
{
  if (descriptor >= 0)
    ::close(descriptor);
  // With -1 stored, a second call does nothing, so the destructor may follow an explicit close.
  descriptor = -1;
}

void TestJoiner::send(uint16 type, const wire_bytes& body)
{
  body_writer header;
  // The length counts the 8 header bytes too: a 5-byte body is sent with length 13.
  header.i16(0xDEAD).i16(type).u32(uint32(8 + body.size()));
  header.raw(body);
  send_raw(header.bytes);
}

// The socket may take only part of the bytes, so the loop goes on from sent. It gives up without
// telling the caller after 10 s or on another socket error.
void TestJoiner::send_raw(const wire_bytes& bytes)
{
  size_t sent = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (descriptor >= 0 && sent < bytes.size() && std::chrono::steady_clock::now() < deadline) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE
    // that would end the test process.
    const ssize_t n = ::send(descriptor, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += size_t(n);
    } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      return;
    } else {
      pollfd wait = {descriptor, POLLOUT, 0};
      // Waits at most 10 ms for room, so the deadline is checked again even if the peer stops
      // reading.
      poll(&wait, 1, 10);
    }
  }
}

bool TestJoiner::read()
{
  if (descriptor < 0)
    return false;
  uint8 buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(descriptor, buffer, sizeof(buffer), 0);
    if (n > 0) {
      pending.insert(pending.end(), buffer, buffer + n);
      continue;
    }
    // errno counts only when recv returned a negative value; zero means the peer ended its stream.
    // Bytes received before that are still cut into frames below.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
      closed_by_peer = true;
    break;
  }
  while (pending.size() >= 8) {
    const uint32 length = (uint32(pending[4]) << 24) | (uint32(pending[5]) << 16) | (uint32(pending[6]) << 8) |
                          uint32(pending[7]);
    // An incomplete frame stays in pending for a later call. With 20 bytes held and a length of
    // 13, one frame with a 5-byte body is cut and 7 bytes remain, too few for a header.
    if (length < 8 || pending.size() < length)
      break;
    wire_frame frame;
    frame.type = uint16((pending[2] << 8) | pending[3]);
    frame.body.assign(pending.begin() + 8, pending.begin() + long(length));
    frames.push_back(frame);
    pending.erase(pending.begin(), pending.begin() + long(length));
  }
  return !closed_by_peer;
}

// Frames already waiting are looked at before step first runs, so an earlier arrival is returned
// at once. The oldest match is taken, other types keep their order in frames, and on a timeout
// frame is left untouched.
bool TestJoiner::await(uint16 type, wire_frame& frame, const std::function<void()>& step)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    read();
    for (auto it = frames.begin(); it != frames.end(); ++it)
      if (it->type == type) {
        frame = *it;
        frames.erase(it);
        return true;
      }
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    step();
    sched_yield();
  }
}

// Frames that arrive while waiting stay in frames and can be examined afterwards. A joiner whose
// own descriptor is closed also returns true, as read then reports false.
bool TestJoiner::await_close(const std::function<void()>& step)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    if (!read())
      return true;
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    step();
    sched_yield();
  }
}
