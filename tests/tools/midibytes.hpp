// SPDX-License-Identifier: GPL-3.0-or-later
// Standard MIDI File bytes made by hand, so a test can damage exactly one thing.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace VantrelTest {

// Builds the bytes as strings from the inside out: event and tempo put a delta time from quantity
// before their data, the caller joins such pieces with endOfTrack into a body, and chunk sets the
// type and the body's length in front. Arguments go out unchecked, and bits above a field's width
// are dropped.
inline std::string bigEndian(uint64_t value, int bytes)
{
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out.push_back(char((value >> (8 * i)) & 0xff));
  return out;
}

// A variable-length quantity.
inline std::string quantity(uint32_t value)
{
  // Seven bits to a byte, the last one without the top bit: 200 gives 0x81 0x48.
  std::string out(1, char(value & 0x7f));
  while (value >>= 7) out.insert(out.begin(), char(0x80 | (value & 0x7f)));
  return out;
}

inline std::string chunk(const std::string &type, const std::string &body)
{
  return type + bigEndian(uint32_t(body.size()), 4) + body;
}

inline std::string header(uint32_t format, uint32_t tracks, uint32_t division)
{
  return chunk("MThd", bigEndian(format, 2) + bigEndian(tracks, 2) + bigEndian(division, 2));
}

// The explicit length keeps the zero bytes, where a bare literal would end.
const std::string endOfTrack = std::string("\x00\xff\x2f\x00", 4);

inline std::string tempo(uint32_t delta, uint32_t microsecondsPerQuarter)
{
  return quantity(delta) + std::string("\xff\x51\x03", 3) + bigEndian(microsecondsPerQuarter, 3);
}

inline std::string event(uint32_t delta, std::initializer_list<int> bytes)
{
  std::string out = quantity(delta);
  for (int b : bytes) out.push_back(char(b));
  return out;
}

} // namespace VantrelTest
