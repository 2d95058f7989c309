// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes into the preset source reader. Besides the sanitizers: a refused source gives one
// short line of plain UTF-8, "fuzz.txt:N: ...", N a line of the input; an accepted one gives a
// description, one setting per parameter with its normalized value in 0..1, the 3540-byte blob,
// and what it says of the sound within the reader's ranges. A byte order mark in front changes
// nothing.
#include "fuzzsupport.hpp"
#include "preset/presetsource.hpp"

#include "common/text/utf.hpp"
#include "source/parametertable.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

namespace {

// A failed check does not return, because finding aborts, so each later line may rely on the
// checks before it.
void check(bool condition, const char *what, long detail = 0)
{
  if (!condition) VantrelFuzz::finding(what, detail);
}

void checkRefusal(const std::string &text, const std::string &error)
{
  const std::string where = "fuzz.txt:";
  check(error.rfind(where, 0) == 0, "no file name in front");
  // The offset stays inside the message only because the prefix was checked first. strtol stops at
  // the first character after the digits and gives 0 when there are none, which the next check
  // refuses.
  const long line = std::strtol(error.c_str() + where.size(), nullptr, 10);
  check(line >= 1 && line <= long(std::count(text.begin(), text.end(), '\n')) + 1,
        "a line the input does not have", line);
  check(error.size() < 512, "a long message", long(error.size()));
  // A line end is 0x0a, so this also proves the message is one line. Without the cast, UTF-8 bytes
  // from 0x80 up would be negative where char is signed, and would fail.
  for (const char c : error)
    check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f, "a control character in the message",
          static_cast<unsigned char>(c));
  check(Utf::toUtf8(Utf::toUtf16(error)) == error, "a message that is not UTF-8");
}

void checkSource(const Vantrel::Preset::Source &source)
{
  check(!source.description.empty(), "no description");
  std::set<uint32_t> ids;
  for (const auto &s : source.settings) {
    check(s.id < Steinberg::Synth::parameterCount, "a parameter that is not there", long(s.id));
    // insert gives false in second when the id is already in the set.
    check(ids.insert(s.id).second, "a parameter set twice", long(s.id));
    check(s.normalized >= 0.0 && s.normalized <= 1.0, "a normalized value out of 0..1", long(s.id));
  }
  check(Vantrel::Preset::stateBlob(source).size() == Steinberg::Synth::stateBlobBytes,
        "a blob of another size");
  const auto &info = source.info;
  check(info.referenceNote >= -1 && info.referenceNote <= 127, "reference note",
        info.referenceNote);
  // Either both ends are negative, meaning no range, or neither is: -1 and -1 pass, 40 and -1
  // fail, as do 60 and 40.
  check((info.lowestNote < 0) == (info.highestNote < 0) && info.lowestNote <= info.highestNote
          && info.highestNote <= 127,
        "range", info.lowestNote);
  std::set<int> notes;
  for (const auto &f : info.figures) {
    check(f.note >= 0 && f.note <= 127 && notes.insert(f.note).second, "figures' note", f.note);
    // Infinity would pass the comparison alone, hence isfinite; the same holds for minus infinity
    // in the loudness check.
    check(std::isfinite(f.t60Second) && f.t60Second > 0, "T60", f.note);
    check(std::isfinite(f.centroidHz) && f.centroidHz > 0, "centroid", f.note);
    // The sum may exceed 1 by up to 0.0005: 0.4 and 0.6004 pass, 0.4 and 0.601 fail. A NaN share
    // fails every comparison.
    check(f.lowShare >= 0 && f.highShare >= 0 && f.lowShare + f.highShare <= 1.0005, "shares",
          f.note);
    check(std::isfinite(f.loudnessLufs) && f.loudnessLufs <= 0, "loudness", f.note);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const std::string text(reinterpret_cast<const char *>(data), size);
  Vantrel::Preset::Source source;
  std::string error;
  const bool accepted = Vantrel::Preset::parse(text, "fuzz.txt", source, error);
  if (accepted) checkSource(source);
  else checkRefusal(text, error);

  const std::string bom = "\xEF\xBB\xBF";
  // An input that already starts with the mark is left out, since another in front would make two.
  // An input shorter than the mark never equals it, so it is parsed again.
  if (text.compare(0, bom.size(), bom) != 0) {
    Vantrel::Preset::Source again;
    std::string againError;
    check(Vantrel::Preset::parse(bom + text, "fuzz.txt", again, againError) == accepted,
          "a byte order mark changes the verdict");
    // The refusal must match to the letter, line number included; an accepted source must leave
    // the message empty.
    check(againError == (accepted ? std::string() : error),
          "a byte order mark changes the message");
    // This runs after a refusal too, so both parses must then leave the same description and
    // number of settings.
    check(again.description == source.description
            && again.settings.size() == source.settings.size(),
          "a byte order mark changes the source");
  }
  return 0;
}
