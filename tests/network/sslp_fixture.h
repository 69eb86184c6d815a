// Service location over a network of the test's own: the module's socket
// calls record what it sends and hand it the datagrams the test queues, and
// its clock is the test's.
#ifndef CORVANE_TEST_SSLP_FIXTURE_H
#define CORVANE_TEST_SSLP_FIXTURE_H

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "Logging.h"
#include "SSLP_limited.h"
#include "datagram_bytes.h"
#include "log_capture.h"

extern const char* const kGameType; // "Corvane Veilpass V1"

struct sslp_datagram {
  byte_list bytes;
  IPaddress address; // the source of a received one, the destination of a sent one
};

struct sslp_fake_sockets {
  std::deque<sslp_datagram> incoming;
  std::vector<sslp_datagram> sent;
  std::vector<uint16> opened_ports; // host byte order, as asked
  bool refuse_bound_port = false;   // any port but 0
  bool refuse_every_port = false;
  bool broadcast_on = false;
  int open_sockets = 0;
  int receives = 0;
  std::vector<uint32> interface_hosts;
  int interface_listings = 0;
};

// What a callback was told: 'f' found, 'l' lost, 'r' name changed.
struct sslp_heard {
  char kind;
  std::string type, name;
  uint32 host;
  uint16 port; // host byte order
  const SSLP_ServiceInstance* instance;
};

// A dotted address in network byte order.
uint32 sslp_host(const char* dotted);
// A packet written out from the field table by hand, not by the module.
byte_list sslp_packet_bytes(uint32 message, uint16 port, const char* type, const char* name);
// Up to 32 characters of a field.
std::string sslp_text(const char* field, size_t length = 32);

class ServiceLocationTest : public testing::Test {
protected:
  sslp_fake_sockets sockets;
  LogCapture log;

  void SetUp() override;
  void TearDown() override;

  void set_now(uint32 ms);
  uint32 now() const;
  // A datagram from the host and port (host byte order) for the next pump.
  void arrive(const byte_list& bytes, const char* host = "10.0.0.7", uint16 port = 40000);
  void arrive_have(const char* name, uint16 port, const char* host = "10.0.0.7", const char* type = nullptr,
                   uint32 message = SSLPP_MESSAGE_HAVE);
  void locate();
  void allow(const char* name = "Virive", uint16 port = 4226);
  std::vector<sslp_heard>& heard();
  bool logged(const std::string& text) const;
};

#endif
