// For the star's allocation tests: a host whose tasks, lock and waits do
// nothing, and a datagram written in place in network byte order.
#ifndef CORVANE_TEST_STAR_DATAGRAMS_IN_PLACE_H
#define CORVANE_TEST_STAR_DATAGRAMS_IN_PLACE_H

#include <cstring>

#include "network_star.h"

class InertStarHost : public StarHost {
public:
  void start_task(star_task_kind) override {}
  void stop_task(star_task_kind) override {}
  void purge_finished_tasks() override {}
  bool lock() override { return true; }
  void unlock() override {}
  void wait_briefly() override {}
};

struct datagram_in_place {
  DDPPacketBuffer buffer;
  size_t at = 0;

  explicit datagram_in_place(const IPaddress& from)
  {
    std::memset(&buffer, 0, sizeof buffer);
    buffer.source_address = from;
  }
  void u8(uint8 v) { buffer.data[at++] = v; }
  void u16(uint16 v)
  {
    u8(uint8(v >> 8));
    u8(uint8(v));
  }
  void u32(uint32 v)
  {
    u16(uint16(v >> 16));
    u16(uint16(v));
  }
  const DDPPacketBuffer& done()
  {
    buffer.datagram_size = int16(at);
    return buffer;
  }
};

#endif
