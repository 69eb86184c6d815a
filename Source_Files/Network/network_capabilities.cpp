// The capability map.
#include "network_capabilities.h"

#include "csalerts.h"

const char* const Capabilities::kGameworld = "Gameworld";
const char* const Capabilities::kStar = "Star";
const char* const Capabilities::kRing = "Ring";
const char* const Capabilities::kLua = "Lua";
const char* const Capabilities::kSpeex = "Speex";
const char* const Capabilities::kGatherable = "Gatherable";

uint32& Capabilities::operator[](const std::string& k)
{
  // The limit is strict: a key of 1023 bytes passes and one of 1024 fails, before the map is
  // touched, so no over-long key is ever stored.
  vassert(k.length() < kMaxKeySize);
  return m_caps[k];
}

uint32 Capabilities::value_of(const std::string& k) const
{
  const auto found = m_caps.find(k);
  return found == m_caps.end() ? 0 : found->second;
}
