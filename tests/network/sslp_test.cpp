// Service location driven pump by pump over the test's own network and clock.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>
#include <string>
#include <vector>

#include "SSLP_limited.h"
#include "SSLP_sockets.h"
#include "sslp_fixture.h"

namespace {

std::string hex_of_text(const std::string& text)
{
  return hex_of(reinterpret_cast<const uint8*>(text.data()), text.size());
}

// Where the sends went, as "host:port" each.
std::vector<std::string> destinations(const std::vector<sslp_datagram>& sent)
{
  std::vector<std::string> where;
  for (const sslp_datagram& datagram : sent) {
    // The host is already in network order, as in_addr wants it, while the port has to be swapped.
    // inet_ntoa reuses a static buffer, so its text is copied into a string at once.
    in_addr host;
    host.s_addr = datagram.address.host;
    where.push_back(std::string(inet_ntoa(host)) + ":" + std::to_string(SDL_SwapBE16(datagram.address.port)));
  }
  return where;
}

// The fixture's two broadcast addresses with the service port, in the order the module sends to
// them. One broadcast therefore counts as two datagrams in the tests below.
const std::vector<std::string> kBroadcasts = {"10.0.0.255:15367", "192.168.1.255:15367"};

} // namespace

TEST(ServiceLocationPacket, PacksFieldByFieldBigEndian)
{
  SSLP_Packet packet;
  std::memset(&packet, 0, sizeof packet);
  packet.sslpp_magic = SSLP_MAGIC;
  packet.sslpp_version = SSLP_VERSION;
  packet.sslpp_message = SSLPP_MESSAGE_HAVE;
  // 0x1082 is 4226. Its two bytes differ, as do those of 0x0304, so a swapped field would show.
  packet.sslpp_service_port = 0x1082;
  packet.sslpp_reserved = 0x0304;
  std::strncpy(packet.sslpp_service_type, kGameType, 32);
  std::memset(packet.sslpp_service_name, 'N', 32); // all 32 used, no terminator
  uint8 data[SIZEOF_SSLP_Packet];
  sslp_pack_packet(packet, data);
  // Magic, version and message take four bytes each, port and reserved two each, type and name 32
  // each: 80 in all. The type has 19 characters, so 13 zero bytes follow it.
  const std::string expected = std::string("73736c70") + "00000001" + "68617665" + "1082" + "0304" +
                               hex_of_text(kGameType) + std::string(2 * (32 - 19), '0') +
                               hex_of_text(std::string(32, 'N'));
  EXPECT_EQ(hex_of(data, sizeof data), expected);

  // Left uninitialised on purpose of the check: unpacking has to set each field compared below,
  // including all 32 bytes of both texts.
  SSLP_Packet back;
  sslp_unpack_packet(data, back);
  EXPECT_EQ(back.sslpp_magic, SSLP_MAGIC);
  EXPECT_EQ(back.sslpp_version, 1u);
  EXPECT_EQ(back.sslpp_message, SSLPP_MESSAGE_HAVE);
  EXPECT_EQ(back.sslpp_service_port, 0x1082);
  EXPECT_EQ(back.sslpp_reserved, 0x0304);
  EXPECT_EQ(std::memcmp(back.sslpp_service_type, packet.sslpp_service_type, 32), 0);
  EXPECT_EQ(std::memcmp(back.sslpp_service_name, packet.sslpp_service_name, 32), 0);
}

TEST(ServiceLocationPacket, MessageCodesAreTheirFourLetters)
{
  // Digits 16 to 23 are bytes 8 to 11, the message field behind magic and version.
  EXPECT_EQ(hex_of(sslp_packet_bytes(SSLPP_MESSAGE_FIND, 0, "", "")).substr(16, 8), hex_of_text("find"));
  EXPECT_EQ(hex_of(sslp_packet_bytes(SSLPP_MESSAGE_HAVE, 0, "", "")).substr(16, 8), hex_of_text("have"));
  EXPECT_EQ(hex_of(sslp_packet_bytes(SSLPP_MESSAGE_LOST, 0, "", "")).substr(16, 8), hex_of_text("lost"));
}

TEST(ServiceLocationInterfaces, OnlyIPv4InterfacesWithABroadcastAddressUpToTheCapacity)
{
  // A list as getifaddrs gives it: loopback, an IPv6 entry, an interface
  // without IFF_BROADCAST, then ten that broadcast.
  std::vector<sockaddr_in> addresses(16);
  std::vector<sockaddr_in6> six(1);
  std::vector<ifaddrs> list(14);
  // The zeros leave unset addresses null and end the list at its last entry.
  std::memset(list.data(), 0, list.size() * sizeof(ifaddrs));
  auto inet = [&](size_t i, const char* dotted) {
    std::memset(&addresses[i], 0, sizeof addresses[i]);
    addresses[i].sin_family = AF_INET;
    addresses[i].sin_addr.s_addr = sslp_host(dotted);
    return reinterpret_cast<sockaddr*>(&addresses[i]);
  };
  list[0].ifa_flags = IFF_UP | IFF_LOOPBACK;
  list[0].ifa_addr = inet(0, "127.0.0.1");
  // Marked as broadcasting, but its address is IPv6 and it has no broadcast address.
  list[1].ifa_flags = IFF_UP | IFF_BROADCAST;
  std::memset(&six[0], 0, sizeof six[0]);
  six[0].sin6_family = AF_INET6;
  list[1].ifa_addr = reinterpret_cast<sockaddr*>(&six[0]);
  list[2].ifa_flags = IFF_UP | IFF_POINTOPOINT;
  list[2].ifa_addr = inet(1, "10.9.0.1");
  list[2].ifa_dstaddr = inet(2, "10.9.0.2");
  list[3].ifa_flags = IFF_UP | IFF_BROADCAST; // no address given
  for (size_t i = 4; i < list.size(); ++i) {
    list[i].ifa_flags = IFF_UP | IFF_BROADCAST;
    const std::string dotted = "10.0." + std::to_string(i) + ".255";
    // ifa_addr stays null for these ten, and they still have to be collected.
    list[i].ifa_broadaddr = inet(i + 2, dotted.c_str());
  }
  for (size_t i = 0; i + 1 < list.size(); ++i)
    list[i].ifa_next = &list[i + 1];

  uint32 hosts[12] = {};
  ASSERT_EQ(sslp_collect_broadcast_hosts(list.data(), hosts, 8), 8);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(hosts[i], sslp_host(("10.0." + std::to_string(i + 4) + ".255").c_str())) << i;
  EXPECT_EQ(sslp_collect_broadcast_hosts(list.data(), hosts, 12), 10);
  EXPECT_EQ(sslp_collect_broadcast_hosts(list.data(), hosts, 0), 0);
  EXPECT_EQ(sslp_collect_broadcast_hosts(nullptr, hosts, 8), 0);
}

TEST_F(ServiceLocationTest, SetsUpOnTheServicePortOrAnyAndTearsDownWithTheLastBehaviour)
{
  // The service port is refused, so the module has to try again with port 0, which means any free
  // port. opened_ports shows both attempts in order.
  sockets.refuse_bound_port = true;
  locate();
  EXPECT_EQ(sslp_behaviors_desired(), 0x01);
  EXPECT_EQ(sockets.opened_ports, (std::vector<uint16>{15367, 0}));
  EXPECT_TRUE(sockets.broadcast_on);
  EXPECT_EQ(sockets.open_sockets, 1);
  allow();
  EXPECT_EQ(sockets.open_sockets, 1) << "one socket for both behaviours";
  SSLP_Stop_Locating_Service_Instances(kGameType);
  // Answering is still on, so the shared socket must outlive the end of locating. Disallowing then
  // ends the last behaviour and closes it.
  EXPECT_EQ(sockets.open_sockets, 1);
  SSLP_Disallow_Service_Discovery(nullptr);
  EXPECT_EQ(sockets.open_sockets, 0);
  EXPECT_EQ(sslp_behaviors_desired(), 0);
  EXPECT_TRUE(logged("while setting up SSLP"));
  EXPECT_TRUE(logged("while shutting down SSLP"));
}

TEST_F(ServiceLocationTest, WithoutASocketLocatingAndAllowingHaveNoEffect)
{
  // A failed open must leave no behaviour bit set. If the first attempt set 0x01, the second
  // locate() below would trip the assertion against locating twice.
  sockets.refuse_every_port = true;
  locate();
  EXPECT_EQ(sslp_behaviors_desired(), 0);
  allow();
  EXPECT_EQ(sslp_behaviors_desired(), 0);
  SSLP_ServiceInstance instance;
  std::memset(&instance, 0, sizeof instance);
  std::strncpy(instance.sslpsi_type, kGameType, 32);
  IPaddress to = {sslp_host("10.0.0.9"), 0};
  SSLP_Hint_Service_Discovery(&instance, &to);
  EXPECT_EQ(sslp_behaviors_desired(), 0);
  // A periodic send would be long overdue by now, yet without a socket the pump has nothing to do.
  set_now(200000);
  sslp_pump_activity();
  EXPECT_TRUE(sockets.sent.empty());
  EXPECT_EQ(sockets.open_sockets, 0);
  // Not locating: locating again is no misuse.
  sockets.refuse_every_port = false;
  locate();
  EXPECT_EQ(sslp_behaviors_desired(), 0x01);
}

TEST_F(ServiceLocationTest, TheBroadcastTableIsListedOnceAndKeepsEightAddresses)
{
  // Discards the fixture's table, so that allowing has to ask for the interfaces. Ten are offered
  // and the first eight kept.
  sslp_set_broadcast_table(nullptr, -1);
  for (int i = 0; i < 10; ++i)
    sockets.interface_hosts.push_back(sslp_host(("10.1." + std::to_string(i) + ".255").c_str()));
  allow();
  EXPECT_EQ(sockets.interface_listings, 1);
  ASSERT_EQ(sockets.sent.size(), 8u);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(destinations(sockets.sent)[i], "10.1." + std::to_string(i) + ".255:15367");
  SSLP_Disallow_Service_Discovery(nullptr);
  // The second allow() still reaches the eight old addresses though the interfaces are gone. The
  // 24 datagrams are eight HAVE, eight LOST and eight HAVE again.
  sockets.interface_hosts.clear();
  allow();
  EXPECT_EQ(sockets.interface_listings, 1) << "never refreshed";
  EXPECT_EQ(sockets.sent.size(), 8u + 8u + 8u);
}

TEST_F(ServiceLocationTest, FindGoesOutMoreThan4999MsAfterTheLastPeriodicSend)
{
  // The last send counts as time 0 after the fixture's reset, so at 0 nothing is due yet.
  set_now(0);
  locate();
  EXPECT_TRUE(sockets.sent.empty()) << "nothing is sent when locating starts";
  struct step {
    uint32 at;
    size_t finds; // broadcasts so far
  };
  // The interval runs from the actual send and not from a fixed grid. The third FIND comes late,
  // at 15500, so 20499 is only 4999 ms after it and 20500 brings the fourth.
  const step steps[] = {{0, 0}, {4999, 0}, {5000, 1}, {5001, 1}, {9999, 1}, {10000, 2}, {14999, 2}, {15500, 3},
                        {20499, 3}, {20500, 4}};
  for (const step& s : steps) {
    set_now(s.at);
    sslp_pump_activity();
    EXPECT_EQ(sockets.sent.size(), 2 * s.finds) << "at " << s.at << " ms";
  }
  const byte_list find = sslp_packet_bytes(SSLPP_MESSAGE_FIND, 0, kGameType, nullptr);
  for (const sslp_datagram& datagram : sockets.sent)
    EXPECT_EQ(hex_of(datagram.bytes), hex_of(find));
  EXPECT_EQ(destinations(sockets.sent), (std::vector<std::string>{kBroadcasts[0], kBroadcasts[1], kBroadcasts[0],
                                                                  kBroadcasts[1], kBroadcasts[0], kBroadcasts[1],
                                                                  kBroadcasts[0], kBroadcasts[1]}));
}

TEST_F(ServiceLocationTest, ThePeriodicSendSurvivesTheClockWrapping)
{
  // The clock wraps 4096 ms after this, so base + 4999 reads 903 and base + 5000 reads 904. Only
  // the unsigned difference to the last send gives the true 4999 and 5000; comparing the times
  // themselves would fail.
  set_now(0xFFFFF000u);
  locate();
  sslp_pump_activity();
  EXPECT_EQ(sockets.sent.size(), 2u);
  set_now(0xFFFFF000u + 4999u); // past the wrap
  sslp_pump_activity();
  EXPECT_EQ(sockets.sent.size(), 2u);
  set_now(0xFFFFF000u + 5000u);
  sslp_pump_activity();
  EXPECT_EQ(sockets.sent.size(), 4u);
}

TEST_F(ServiceLocationTest, AllowingBroadcastsOneHaveAndDisallowingOneLost)
{
  allow("Virive", 4226);
  EXPECT_EQ(sslp_behaviors_desired(), 0x02);
  ASSERT_EQ(sockets.sent.size(), 2u);
  EXPECT_EQ(destinations(sockets.sent), kBroadcasts);
  for (const sslp_datagram& datagram : sockets.sent)
    EXPECT_EQ(hex_of(datagram.bytes), hex_of(sslp_packet_bytes(SSLPP_MESSAGE_HAVE, 4226, kGameType, "Virive")));
  // Answering alone sends nothing periodically.
  set_now(200000);
  sslp_pump_activity();
  EXPECT_EQ(sockets.sent.size(), 2u);
  // Drops the HAVE datagrams, so that the counts below are those of the LOST alone.
  sockets.sent.clear();
  SSLP_Disallow_Service_Discovery(nullptr);
  ASSERT_EQ(sockets.sent.size(), 2u);
  EXPECT_EQ(destinations(sockets.sent), kBroadcasts);
  for (const sslp_datagram& datagram : sockets.sent)
    EXPECT_EQ(hex_of(datagram.bytes), hex_of(sslp_packet_bytes(SSLPP_MESSAGE_LOST, 4226, kGameType, "Virive")));
  EXPECT_TRUE(logged("while starting to allow SSLP service discovery"));
  EXPECT_TRUE(logged("while disallowing SSLP service discovery"));
}

TEST_F(ServiceLocationTest, FindRequestsAreAnsweredToTheirSenderOnlyForTheOwnType)
{
  allow("Virive", 4226);
  sockets.sent.clear();
  // Both requests wait for the same pump. The one for another type must be passed over without
  // ending the pump, and the answer to the other goes back to the sender's own port 40002, not to
  // 15367.
  arrive(sslp_packet_bytes(SSLPP_MESSAGE_FIND, 0, "Another Game", nullptr), "10.0.0.8", 40001);
  arrive(sslp_packet_bytes(SSLPP_MESSAGE_FIND, 0, kGameType, nullptr), "10.0.0.9", 40002);
  sslp_pump_activity();
  ASSERT_EQ(sockets.sent.size(), 1u);
  EXPECT_EQ(destinations(sockets.sent)[0], "10.0.0.9:40002");
  EXPECT_EQ(hex_of(sockets.sent[0].bytes), hex_of(sslp_packet_bytes(SSLPP_MESSAGE_HAVE, 4226, kGameType, "Virive")));
  EXPECT_TRUE(logged("type mismatch (Another Game != Corvane Veilpass V1)"));
  EXPECT_TRUE(logged("while dealing with an SSLP FIND request"));
  EXPECT_TRUE(logged("tried to send response"));
  // The LOST still goes to the service port of every broadcast address.
  sockets.sent.clear();
  SSLP_Disallow_Service_Discovery(nullptr);
  EXPECT_EQ(destinations(sockets.sent), kBroadcasts);
}

TEST_F(ServiceLocationTest, WithoutABroadcastAddressOnlyAnswersGoOut)
{
  // An empty table, not an unlisted one: the module must not go and list the interfaces.
  sslp_set_broadcast_table(nullptr, 0);
  allow();
  locate();
  // The FIND is due at this time but has no address to go to.
  set_now(200000);
  sslp_pump_activity();
  EXPECT_TRUE(sockets.sent.empty());
  arrive(sslp_packet_bytes(SSLPP_MESSAGE_FIND, 0, kGameType, nullptr), "10.0.0.9", 40002);
  sslp_pump_activity();
  ASSERT_EQ(sockets.sent.size(), 1u);
  EXPECT_EQ(destinations(sockets.sent)[0], "10.0.0.9:40002");
}

TEST_F(ServiceLocationTest, FindRequestsWhileOnlyLocatingAreIgnored)
{
  locate();
  sslp_pump_activity(); // the periodic send
  // Removes the periodic FIND, so that an empty list shows that the request was not answered.
  sockets.sent.clear();
  arrive(sslp_packet_bytes(SSLPP_MESSAGE_FIND, 0, kGameType, nullptr));
  sslp_pump_activity();
  EXPECT_TRUE(sockets.sent.empty());
  EXPECT_TRUE(logged("we are not responding to FIND requests"));
}

TEST_F(ServiceLocationTest, MalformedDatagramsAreLoggedAndSkipped)
{
  // Both behaviours are on, so a bad packet that slipped through would show itself: a HAVE by a
  // callback, a FIND by an answer.
  locate();
  allow();
  sslp_pump_activity(); // the periodic send
  sockets.sent.clear();
  const byte_list have = sslp_packet_bytes(SSLPP_MESSAGE_HAVE, 4226, kGameType, "Virive");
  const byte_list find = sslp_packet_bytes(SSLPP_MESSAGE_FIND, 0, kGameType, nullptr);
  struct bad_case {
    const char* what;
    byte_list bytes;
    std::string log_line;
  };
  std::vector<bad_case> cases;
  cases.push_back({"79 bytes", byte_list(have.begin(), have.end() - 1), "packet has wrong len (79)"});
  byte_list longer = have;
  longer.push_back(0);
  cases.push_back({"81 bytes", longer, "packet has wrong len (81)"});
  byte_list much_longer = find;
  much_longer.resize(1400, 0xEE);
  cases.push_back({"1400 bytes", much_longer, "packet has wrong len (1400)"});
  cases.push_back({"no bytes", byte_list(), "packet has wrong len (0)"});
  byte_list reversed = have;
  // The letters of the magic backwards, as a sender with the other byte order would write them: 70
  // 6c 73 73.
  reversed[0] = 'p';
  reversed[1] = 'l';
  reversed[2] = 's';
  reversed[3] = 's';
  cases.push_back({"reversed magic", reversed, "wrong magic (706c7373)"});
  byte_list version = find;
  // The version fills bytes 4 to 7, most significant first, so byte 7 holds the low part.
  version[7] = 2;
  cases.push_back({"version 2", version, "packet has wrong version (2)"});
  byte_list swapped = find;
  // The bytes 01 00 00 00 read as 0x01000000, which is 16777216.
  swapped[4] = 1;
  swapped[7] = 0;
  cases.push_back({"version in the other byte order", swapped, "packet has wrong version (16777216)"});
  byte_list unknown = have;
  // The message field starts at byte 8, and the log prints its four letters as 71756974.
  std::memcpy(&unknown[8], "quit", 4);
  cases.push_back({"unknown message", unknown, "unknown SSLP message type (71756974)"});
  // All of them are queued before a single pump, so that one bad datagram must not keep the pump
  // from the next.
  for (const bad_case& c : cases)
    arrive(c.bytes);
  sslp_pump_activity();
  EXPECT_TRUE(heard().empty());
  EXPECT_TRUE(sockets.sent.empty());
  for (const bad_case& c : cases)
    EXPECT_TRUE(logged(c.log_line)) << c.what;
  // A sound packet after them still counts.
  arrive(have);
  sslp_pump_activity();
  EXPECT_EQ(heard().size(), 1u);
}

TEST_F(ServiceLocationTest, LogLinesHaveTheirLevels)
{
  // Below 50 the module's details go; its rejections at 40 stay.
  set_log_threshold(logDomain, logTraceLevel);
  locate();
  arrive(sslp_packet_bytes(SSLPP_MESSAGE_FIND, 0, kGameType, nullptr));
  arrive(byte_list(12, 0));
  arrive_have("Elsewhere", 4226, "10.0.0.8", "Another Game");
  arrive_have("Virive", 4226);
  sslp_pump_activity();
  EXPECT_EQ(heard().size(), 1u);
  EXPECT_FALSE(logged("we are not responding to FIND requests"));
  EXPECT_TRUE(logged("packet has wrong len (12)"));
  EXPECT_TRUE(logged("wrong service type (Another Game != Corvane Veilpass V1)"));
  EXPECT_FALSE(logged("Found an instance!"));
}

TEST_F(ServiceLocationTest, AHaveOfTheLocatedTypeIsFoundWithItsSenderAndPort)
{
  locate();
  arrive_have("Virive", 4226, "10.0.0.7");
  arrive_have("Elsewhere", 4226, "10.0.0.8", "Another Game");
  sslp_pump_activity();
  ASSERT_EQ(heard().size(), 1u);
  EXPECT_EQ(heard()[0].kind, 'f');
  EXPECT_EQ(heard()[0].type, kGameType);
  EXPECT_EQ(heard()[0].name, "Virive");
  EXPECT_EQ(heard()[0].host, sslp_host("10.0.0.7"));
  EXPECT_EQ(heard()[0].port, 4226) << "the packet's port field, not the sender's";
  EXPECT_TRUE(logged("Found an instance!  Corvane Veilpass V1, Virive, a000007:4226"));
  EXPECT_TRUE(logged("wrong service type (Another Game != Corvane Veilpass V1)"));
  EXPECT_TRUE(logged("while processing an SSLP HAVE message"));
  EXPECT_TRUE(logged("while pumping SSLP protocol activity"));
  EXPECT_TRUE(logged("while processing a received SSLP packet"));
  EXPECT_EQ(sslp_found_instance_count(), 1);
}

TEST_F(ServiceLocationTest, ASecondHaveRenamesOrRefreshes)
{
  locate();
  // An instance is known by host and port. Of these five packets the repeated one makes no
  // callback and the new name makes a rename, while the other port and the other host each add an
  // instance: four callbacks, three instances.
  arrive_have("Virive", 4226);
  arrive_have("Virive", 4226);
  arrive_have("Other Name", 4226);
  arrive_have("Other Name", 4227); // another port of the host: another instance
  arrive_have("Virive", 4226, "10.0.0.99");
  sslp_pump_activity();
  ASSERT_EQ(heard().size(), 4u);
  EXPECT_EQ(heard()[0].kind, 'f');
  EXPECT_EQ(heard()[1].kind, 'r');
  EXPECT_EQ(heard()[1].name, "Other Name");
  EXPECT_EQ(heard()[1].instance, heard()[0].instance) << "the kept instance is renamed";
  EXPECT_EQ(heard()[2].kind, 'f');
  EXPECT_EQ(heard()[2].port, 4227);
  EXPECT_EQ(heard()[3].kind, 'f');
  EXPECT_EQ(heard()[3].host, sslp_host("10.0.0.99"));
  EXPECT_EQ(sslp_found_instance_count(), 3);
  EXPECT_TRUE(logged("service already known"));
  // Read through the pointer from the first callback, which still leads to the kept instance and
  // shows its new name.
  EXPECT_EQ(sslp_text(heard()[0].instance->sslpsi_name), "Other Name");
}

TEST_F(ServiceLocationTest, FullLengthTypesAndNamesArePrintedWithTheirBound)
{
  // Texts of 32 characters fill their packet fields without a terminator, so the logging must stop
  // at the bound by itself. The exact lines below would show anything printed beyond it.
  const std::string type(32, 'T'), name(32, 'N');
  SSLP_Locate_Service_Instances(type.c_str(), nullptr, nullptr, nullptr);
  arrive_have(name.c_str(), 4226, "10.0.0.7", type.c_str());
  arrive_have(name.c_str(), 4226, "10.0.0.8", (std::string(32, 'U')).c_str());
  sslp_pump_activity();
  EXPECT_TRUE(logged("Found an instance!  " + type + ", " + name + ", a000007:4226"));
  EXPECT_TRUE(logged("wrong service type (" + std::string(32, 'U') + " != " + type + ")"));
  EXPECT_TRUE(logged("no 'found instance' callback registered"));
  // Stopping accepts a null type, and it has to come before locating again, which asserts that
  // locating is off.
  SSLP_Stop_Locating_Service_Instances(nullptr);
  // A type longer than 32 characters is located by its first 32.
  SSLP_Locate_Service_Instances((type + "more").c_str(), nullptr, nullptr, nullptr);
  arrive_have("x", 1, "10.0.0.7", type.c_str());
  sslp_pump_activity();
  EXPECT_EQ(sslp_found_instance_count(), 1);
}

TEST_F(ServiceLocationTest, HaveAndLostWhileNotLocating)
{
  // Allowing opens the socket, so the packets are really read, but with 0x01 unset neither of them
  // may have an effect.
  allow();
  arrive_have("Virive", 4226);
  arrive_have("Virive", 4226, "10.0.0.7", nullptr, SSLPP_MESSAGE_LOST);
  sslp_pump_activity();
  EXPECT_TRUE(logged("we are not currently locating instances"));
  EXPECT_FALSE(logged("Lost an instance"));
  EXPECT_TRUE(heard().empty());
}

TEST_F(ServiceLocationTest, ALostOfAKnownInstanceIsHandedOverAndForgotten)
{
  locate();
  arrive_have("Virive", 4226);
  arrive_have("Second", 4300);
  sslp_pump_activity();
  arrive_have("Virive", 4226, "10.0.0.7", "Another Game", SSLPP_MESSAGE_LOST); // another type: nothing
  arrive_have("Virive", 4999, "10.0.0.7", nullptr, SSLPP_MESSAGE_LOST);        // unknown port: nothing
  arrive_have("Virive", 4226, "10.0.0.7", nullptr, SSLPP_MESSAGE_LOST);
  sslp_pump_activity();
  ASSERT_EQ(heard().size(), 3u);
  EXPECT_EQ(heard()[2].kind, 'l');
  EXPECT_EQ(heard()[2].port, 4226);
  // The loss hands over the same pointer as the find did. Only its address is compared here, since
  // the instance is forgotten after the callback.
  EXPECT_EQ(heard()[2].instance, heard()[0].instance);
  EXPECT_EQ(sslp_found_instance_count(), 1);
  EXPECT_TRUE(logged("Lost an instance...  Corvane Veilpass V1, Virive, a000007:4226\n"));
  EXPECT_TRUE(logged("while processing an SSLP LOST message"));
  // Found again after the loss.
  arrive_have("Virive", 4226);
  sslp_pump_activity();
  ASSERT_EQ(heard().size(), 4u);
  EXPECT_EQ(heard()[3].kind, 'f');
}

TEST_F(ServiceLocationTest, InstancesHeardMoreThan20000MsBeforeAPeriodicSendAreDropped)
{
  struct age_case {
    uint32 base; // the last periodic send
    uint32 age;  // of the instance at the next periodic send
    bool kept;
  };
  // An age of exactly 20000 is kept and 20001 is dropped. The second base lies 16384 ms before the
  // clock wraps, so the same two ages are checked across the wrap as well, where base + 1 + 20000
  // reads 3617.
  const age_case cases[] = {{100000, 20000, true}, {100000, 20001, false}, {0xFFFFC000u, 20000, true},
                            {0xFFFFC000u, 20001, false}};
  for (const age_case& c : cases) {
    heard().clear();
    set_now(c.base);
    // Forgets the send of the case before, so that the first pump sends at base.
    sslp_reset_periodic_send_time();
    locate();
    sslp_pump_activity(); // the periodic send at base
    // Heard one millisecond after the periodic send, so that its age is counted from its own
    // packet and not from that send.
    set_now(c.base + 1);
    arrive_have("Virive", 4226);
    sslp_pump_activity();
    ASSERT_EQ(sslp_found_instance_count(), 1);
    // Both ages are far beyond 4999 ms, so this pump makes a periodic send, and with it the
    // removal of stale instances.
    set_now(c.base + 1 + c.age);
    sslp_pump_activity();
    EXPECT_EQ(sslp_found_instance_count(), c.kept ? 1 : 0) << c.base << " + " << c.age;
    EXPECT_EQ(heard().size(), c.kept ? 1u : 2u);
    if (!c.kept) {
      EXPECT_EQ(heard().back().kind, 'l');
    }
    // The next round locates again, which would fail its assertion if locating were still on.
    SSLP_Stop_Locating_Service_Instances(kGameType);
  }
  EXPECT_TRUE(logged("while removing stale SSLP service instances"));
}

TEST_F(ServiceLocationTest, AHaveKeepsAnInstanceFresh)
{
  // Without the HAVE at 115000 the instance would be 25001 ms old at 125001 and would be dropped
  // there.
  locate();
  sslp_pump_activity(); // periodic send at 100000
  arrive_have("Virive", 4226);
  sslp_pump_activity();
  set_now(115000);
  arrive_have("Virive", 4226);
  sslp_pump_activity(); // a periodic send; the refresh comes after it
  set_now(125001);
  sslp_pump_activity(); // heard 10001 ms ago
  EXPECT_EQ(sslp_found_instance_count(), 1);
  set_now(135001);
  sslp_pump_activity(); // 20001 ms ago
  EXPECT_EQ(sslp_found_instance_count(), 0);
}

TEST_F(ServiceLocationTest, StoppingDropsEveryInstanceWithoutLostCallbacks)
{
  locate();
  // Five ports of one host make five instances.
  for (uint16 port = 1; port <= 5; ++port)
    arrive_have("Virive", port);
  sslp_pump_activity();
  ASSERT_EQ(sslp_found_instance_count(), 5);
  heard().clear();
  SSLP_Stop_Locating_Service_Instances(kGameType);
  EXPECT_TRUE(heard().empty());
  EXPECT_EQ(sslp_found_instance_count(), 0);
  EXPECT_TRUE(logged("while ceasing attempts to locate SSLP service instances"));
  // Nothing is heard after stopping.
  arrive_have("Virive", 9);
  sslp_pump_activity();
  EXPECT_TRUE(heard().empty());
}

TEST_F(ServiceLocationTest, OnePumpTakesABoundedNumberOfDatagrams)
{
  locate();
  // The ports differ, so the number of instances tells how many datagrams were taken. The total
  // has to stay within SSLP_MAX_FOUND_INSTANCES, or the last count would fall short.
  for (int i = 0; i < SSLP_MAX_PACKETS_PER_PUMP + 8; ++i)
    arrive_have("Virive", uint16(1000 + i));
  sslp_pump_activity();
  EXPECT_EQ(sockets.receives, SSLP_MAX_PACKETS_PER_PUMP);
  EXPECT_EQ(sslp_found_instance_count(), SSLP_MAX_PACKETS_PER_PUMP);
  sslp_pump_activity();
  EXPECT_EQ(sslp_found_instance_count(), SSLP_MAX_PACKETS_PER_PUMP + 8);
  EXPECT_TRUE(sockets.incoming.empty());
}

TEST_F(ServiceLocationTest, TheFoundListHasACap)
{
  locate();
  for (int i = 0; i < SSLP_MAX_FOUND_INSTANCES + 6; ++i) {
    arrive_have("Virive", uint16(1000 + i));
    // Pumping after each arrival keeps the limit on datagrams per pump out of this test.
    sslp_pump_activity();
  }
  EXPECT_EQ(sslp_found_instance_count(), SSLP_MAX_FOUND_INSTANCES);
  EXPECT_EQ(heard().size(), size_t(SSLP_MAX_FOUND_INSTANCES));
  // Ports 1000 to 1063 fill the 64 places, so 1064 is the first one dropped. The text holds these
  // numbers, so a new cap needs a new line here.
  EXPECT_TRUE(logged("too many SSLP service instances found (64); dropping Virive at a000007:1064"));
  // Known ones are still refreshed and renamed at the cap.
  arrive_have("Renamed", 1000);
  sslp_pump_activity();
  ASSERT_EQ(heard().size(), size_t(SSLP_MAX_FOUND_INSTANCES) + 1);
  EXPECT_EQ(heard().back().kind, 'r');
  // A loss makes room again.
  arrive_have("Virive", 1001, "10.0.0.7", nullptr, SSLPP_MESSAGE_LOST);
  arrive_have("Newcomer", 5000);
  sslp_pump_activity();
  EXPECT_EQ(heard().back().kind, 'f');
  EXPECT_EQ(heard().back().name, "Newcomer");
}

TEST_F(ServiceLocationTest, HintsGoToTheirAddressWithEveryPeriodicSend)
{
  set_now(0);
  SSLP_ServiceInstance instance;
  std::memset(&instance, 0, sizeof instance);
  std::strncpy(instance.sslpsi_type, kGameType, 32);
  std::strncpy(instance.sslpsi_name, "Virive", 32);
  instance.sslpsi_address.port = SDL_SwapBE16(4226);
  // Port 0 stands for the service port, as the first hint below shows.
  IPaddress to = {sslp_host("10.5.0.1"), 0};
  SSLP_Hint_Service_Discovery(&instance, &to);
  // Hinting switches answering on along with itself: 0x02 and 0x04 together. That is why the usual
  // HAVE broadcast goes out first.
  EXPECT_EQ(sslp_behaviors_desired(), 0x06);
  EXPECT_EQ(sockets.sent.size(), 2u) << "the allowing broadcast";
  // The clock still stands at 0, so the hint itself has to wait for the periodic send at 5000.
  sslp_pump_activity();
  EXPECT_EQ(sockets.sent.size(), 2u);
  set_now(5000);
  sslp_pump_activity();
  ASSERT_EQ(sockets.sent.size(), 3u);
  EXPECT_EQ(destinations(sockets.sent)[2], "10.5.0.1:15367") << "the service port when the address has none";
  EXPECT_EQ(hex_of(sockets.sent[2].bytes), hex_of(sslp_packet_bytes(SSLPP_MESSAGE_HAVE, 4226, kGameType, "Virive")));
  // Hinting again moves the hint.
  to.port = SDL_SwapBE16(7000);
  // Unlike allowing twice, hinting twice is permitted. It sends nothing at once and does not
  // repeat the broadcast: the next send brings the total from three to four.
  SSLP_Hint_Service_Discovery(&instance, &to);
  set_now(10000);
  sslp_pump_activity();
  ASSERT_EQ(sockets.sent.size(), 4u);
  EXPECT_EQ(destinations(sockets.sent)[3], "10.5.0.1:7000");
  sockets.sent.clear();
  // The hinted address gets its LOST before the broadcast addresses do, and both bits are cleared
  // together.
  SSLP_Disallow_Service_Discovery(&instance);
  ASSERT_EQ(sockets.sent.size(), 3u);
  EXPECT_EQ(destinations(sockets.sent),
            (std::vector<std::string>{"10.5.0.1:7000", kBroadcasts[0], kBroadcasts[1]}));
  for (const sslp_datagram& datagram : sockets.sent)
    EXPECT_EQ(hex_of(datagram.bytes), hex_of(sslp_packet_bytes(SSLPP_MESSAGE_LOST, 4226, kGameType, "Virive")));
  EXPECT_EQ(sslp_behaviors_desired(), 0);
  EXPECT_TRUE(logged("while starting to hint SSLP service discovery"));
}

namespace {

// Tells the callback below whether to act, since it receives nothing but the instance. It outlives
// a test, so the test using it must leave it false.
bool stop_in_callback = false;
void stop_locating_when_told(const SSLP_ServiceInstance*)
{
  if (stop_in_callback)
    SSLP_Stop_Locating_Service_Instances(kGameType);
}

} // namespace

TEST_F(ServiceLocationTest, ACallbackMayStopLocating)
{
  // Found: the datagrams after it wait, the socket is gone.
  stop_in_callback = true;
  // The first datagram's callback closes the socket in the middle of the pump. The pump has to
  // notice this and stop reading, which leaves the second datagram in the queue.
  SSLP_Locate_Service_Instances(kGameType, stop_locating_when_told, nullptr, nullptr);
  arrive_have("Virive", 4226);
  arrive_have("Virive", 4227);
  sslp_pump_activity();
  EXPECT_EQ(sslp_behaviors_desired(), 0);
  EXPECT_EQ(sockets.incoming.size(), 1u);
  // Otherwise the datagram left over would be read by the pumps of the second half.
  sockets.incoming.clear();

  // Lost, while stale instances are removed.
  stop_in_callback = false;
  SSLP_Locate_Service_Instances(kGameType, nullptr, stop_locating_when_told, nullptr);
  set_now(200000);
  // Makes the periodic send at 200000 before the two instances arrive, so they are stale by the
  // one at 300000.
  sslp_pump_activity();
  arrive_have("Virive", 4226);
  arrive_have("Virive", 4227);
  sslp_pump_activity();
  stop_in_callback = true;
  set_now(300000);
  // Both instances are 100000 ms old. The callback for the first loss stops locating, which drops
  // the whole list while the removal is still walking it, so the walk must not go on with what it
  // remembered.
  sslp_pump_activity();
  EXPECT_EQ(sslp_behaviors_desired(), 0);
  stop_in_callback = false;
}

using ServiceLocationDeathTest = ServiceLocationTest;

TEST_F(ServiceLocationDeathTest, MisuseStopsTheProgramWithItsPrecondition)
{
  // In this style the child process runs the test program afresh up to the statement, instead of
  // going on from a bare fork.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  // The fixture starts with no behaviour on, so the first two calls break their precondition. The
  // patterns quote the asserted conditions, so rewording a condition in the module breaks this
  // test.
  EXPECT_DEATH(SSLP_Stop_Locating_Service_Instances(kGameType), "Assertion `sBehaviorsDesired & 0x01' failed");
  EXPECT_DEATH(SSLP_Disallow_Service_Discovery(nullptr), "Assertion `sBehaviorsDesired & 0x02' failed");
  EXPECT_DEATH(SSLP_Locate_Service_Instances(nullptr, nullptr, nullptr, nullptr), "Assertion `inServiceType' failed");
  EXPECT_DEATH(SSLP_Allow_Service_Discovery(nullptr), "Assertion `inServiceInstance != __null' failed");
  // The first locate() is proper and only the second one fails. Both run in the child, so the
  // parent still has no behaviour on for the next check. The pattern is a regular expression,
  // hence the escaped parentheses.
  EXPECT_DEATH(
      {
        locate();
        locate();
      },
      "Assertion `!\\(sBehaviorsDesired & 0x01\\)' failed");
  // The condition covers 0x04 too, so allowing is also refused while hinting is on.
  EXPECT_DEATH(
      {
        allow();
        allow();
      },
      "Assertion `!\\(sBehaviorsDesired & \\(0x02 \\| 0x04\\)\\)' failed");
}
