// A joiner written in the test: a plain socket from a loopback address of
// the test's choice to the gatherer, sending message frames built here byte
// by byte from the field tables and reading the gatherer's frames apart the
// same way.
#ifndef CORVANE_TEST_TEST_JOINER_H
#define CORVANE_TEST_TEST_JOINER_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cstypes.h"

typedef std::vector<uint8> wire_bytes;

// Big-endian fields appended to a body.
struct body_writer {
  wire_bytes bytes;
  body_writer& u8(uint32 value);
  body_writer& i16(int32 value);
  body_writer& u32(uint32 value);
  // The characters and one zero byte.
  body_writer& text(const std::string& value);
  body_writer& raw(const wire_bytes& value);
};

// Fields read from a body; a read past its end sets failed and reads zeros.
struct body_reader {
  const wire_bytes& bytes;
  size_t position = 0;
  bool failed = false;
  explicit body_reader(const wire_bytes& body) : bytes(body) {}
  uint32 u8();
  int16 i16();
  uint32 u32();
  std::string text();
  wire_bytes raw(size_t count);
  bool at_end() const { return position == bytes.size(); }
};

struct wire_frame {
  uint16 type;
  wire_bytes body;
};

// A player record as it travels.
struct wire_player {
  uint8 tcp_host[4] = {};
  uint8 tcp_port[2] = {};
  uint8 udp_host[4] = {};
  uint8 udp_port[2] = {};
  int16 identifier = 0;
  int16 stream_id = 0;
  uint8 net_dead = 0;
  std::string name;
  int16 desired_color = 0;
  int16 team = 0;
  int16 color = 0;
  uint8 reserved[10] = {};
};
void write_player(body_writer& writer, const wire_player& player);
wire_player read_player(body_reader& reader);

struct wire_topology {
  int16 tag = 0;
  int16 player_count = 0;
  int16 next_identifier = 0;
  std::string level_name;
  wire_player players[8];
};
bool read_topology(const wire_bytes& body, wire_topology& topology);

// The bodies a joiner sends.
wire_bytes joiner_info_body(uint16 stream_id, const std::string& name, const std::string& identification,
                            int16 colour, int16 team);
wire_bytes capabilities_body(const std::map<std::string, uint32>& capabilities);
wire_bytes accept_join_body(bool accepted, const wire_player& player);
wire_bytes chat_body(int16 sender, int16 target_type, int16 target, const std::string& text);
wire_bytes change_colors_body(int16 colour, int16 team);

class TestJoiner {
public:
  // Connects from the source host (dotted, of 127.0.0.0/8) to 127.0.0.1 at the port.
  TestJoiner(uint16 port, const char* source_host = "127.0.0.1");
  ~TestJoiner();
  TestJoiner(const TestJoiner&) = delete;
  TestJoiner& operator=(const TestJoiner&) = delete;

  bool connected() const { return descriptor >= 0; }
  // The port this joiner's socket has, in host order.
  uint16 local_port() const { return source_port; }
  void send(uint16 type, const wire_bytes& body);
  void send_raw(const wire_bytes& bytes);
  // Reads what has arrived into frames; false once the gatherer closed.
  bool read();
  // Runs step and reads until a frame of the type is among the unclaimed
  // ones (it is taken out) or 10 s pass.
  bool await(uint16 type, wire_frame& frame, const std::function<void()>& step);
  // Runs step and reads until the gatherer closed the connection or 10 s pass.
  bool await_close(const std::function<void()>& step);
  // The frames not claimed by await, oldest first.
  std::vector<wire_frame> frames;
  void close();

private:
  int descriptor = -1;
  uint16 source_port = 0;
  wire_bytes pending;
  bool closed_by_peer = false;
};

#endif
