// What a machine of a network game can do, as its gathering messages carry
// it: an ordered map from a key to a 32-bit value.
#ifndef CORVANE_NETWORK_CAPABILITIES_H
#define CORVANE_NETWORK_CAPABILITIES_H

#include <cstddef>
#include <map>
#include <string>

#include "cstypes.h"

class Capabilities {
public:
  typedef std::map<std::string, uint32> map_type;
  typedef map_type::const_iterator const_iterator;

  // Keys shorter than this; a longer key is a fatal check.
  static const size_t kMaxKeySize = 1024;

  // The keys this system knows.
  static const char* const kGameworld;
  static const char* const kStar;
  static const char* const kRing;
  static const char* const kLua;
  static const char* const kSpeex;
  static const char* const kGatherable;

  // The key's value; a missing key is created with 0.
  uint32& operator[](const std::string& k);
  // The key's value, or 0 when it is missing (nothing is created).
  uint32 value_of(const std::string& k) const;
  bool has(const std::string& k) const { return m_caps.find(k) != m_caps.end(); }

  void clear() { m_caps.clear(); }
  size_t size() const { return m_caps.size(); }
  bool empty() const { return m_caps.empty(); }
  // In ascending byte order of the keys.
  const_iterator begin() const { return m_caps.begin(); }
  const_iterator end() const { return m_caps.end(); }

  bool operator==(const Capabilities& other) const { return m_caps == other.m_caps; }

private:
  map_type m_caps;
};

#endif
