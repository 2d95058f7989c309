// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged preset files: the one reader of .vstpreset files refuses them with one line before it
// takes a byte from outside the file, and so does every tool that reads presets.
#include "host/presetfile.hpp"
#include "source/parametertable.hpp"
#include "tests/support/toolrun.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

namespace {

using namespace VantrelTest;
using Vantrel::Host::PresetContents;

// A factory preset is read into a string, single fields of it are overwritten, and the result goes
// to parsePresetFile or, through a file on disk, to the command-line tools. The small helpers read
// and write the little-endian fields of the layout: a 48-byte header with the list's offset at
// byte 40, then the chunks, then a list of 20-byte entries. The damages are kept as named
// functions in one table, which the reader's test runs through in full and the tools' test picks
// from by name. Every damage is applied to a fresh copy, since the helpers find their way by the
// very fields being damaged.
constexpr size_t blobBytes = Steinberg::Synth::stateBlobBytes;
fs::path factoryPreset() { return presetFiles(VANTREL_PRESET_DIR).at(0); }

// The layout of a preset file, as fields to damage.
int64_t int64At(const std::string &bytes, size_t at)
{
  // Bytes are taken from the highest down, and each passes through uint8_t so that a signed char
  // cannot spread its sign over the bits already gathered. The bytes F0 FF FF FF FF FF FF FF come
  // out as -16.
  uint64_t v = 0;
  for (size_t i = 8; i-- > 0;) v = v << 8 | uint8_t(bytes[at + i]);
  return int64_t(v);
}
void putInt64(std::string &bytes, size_t at, int64_t value)
{
  // Low byte first, overwriting in place: the string must already reach 8 bytes past the position.
  // Going through an unsigned value writes negative numbers in two's complement.
  for (size_t i = 0; i < 8; ++i) bytes[at + i] = char(uint64_t(value) >> (8 * i));
}
void putInt32(std::string &bytes, size_t at, int32_t value)
{
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = char(uint32_t(value) >> (8 * i));
}
size_t listAt(const std::string &bytes) { return size_t(int64At(bytes, 40)); }
// The entry of chunk `id` in the list.
size_t entryOf(const std::string &bytes, const char *id)
{
  const size_t list = listAt(bytes);
  // Entries begin after the list's 4-byte mark and 4-byte count, and each holds an id, an 8-byte
  // offset at +4 and an 8-byte size at +12. The walk is bounded by the file's end and not by the
  // count. The damages add to the result directly, so they need a file that has the entry.
  for (size_t entry = list + 8; entry + 20 <= bytes.size(); entry += 20)
    if (bytes.compare(entry, 4, id) == 0) return entry;
  return std::string::npos;
}

bool parse(const std::string &bytes, PresetContents &contents, std::string &error)
{
  return Vantrel::Host::parsePresetFile(reinterpret_cast<const unsigned char *>(bytes.data()),
                                        bytes.size(), contents, error);
}

// The name is more than a label: the test of the tools looks damages up by it, so renaming one
// here means renaming it there.
struct Damage {
  const char *name;
  std::function<void(std::string &)> apply;
};

std::vector<Damage> damages()
{
  // Offsets this close to the limit pass 2^63 - 1 once a length is added, so a bounds check that
  // forms the sum would overflow instead of refusing.
  constexpr int64_t top = std::numeric_limits<int64_t>::max();
  constexpr int64_t bottom = std::numeric_limits<int64_t>::min();
  // These makers return functions that run after the maker has returned, hence the capture of the
  // value by copy.
  auto compOffset = [](int64_t v) {
    return [v](std::string &b) { putInt64(b, entryOf(b, "Comp") + 4, v); };
  };
  // Past the end by `v`: the chunk's last byte `v` bytes beyond the file's.
  auto compPastTheEnd = [](int64_t v) {
    return [v](std::string &b) {
      // With v = 0 the state would end exactly at the file's end, so 1 is the smallest overrun.
      // With 4 GiB, which is 2^32, an offset cut to 32 bits would land back on that fitting
      // position and hide the damage.
      putInt64(b, entryOf(b, "Comp") + 4, int64_t(b.size()) - int64_t(blobBytes) + v);
    };
  };
  auto compSize = [](int64_t v) {
    return [v](std::string &b) { putInt64(b, entryOf(b, "Comp") + 12, v); };
  };
  auto listOffset = [](int64_t v) { return [v](std::string &b) { putInt64(b, 40, v); }; };
  auto count = [](int32_t v) { return [v](std::string &b) { putInt32(b, listAt(b) + 4, v); }; };
  // The last cut keeps the list's 8-byte head and 12 bytes of the first entry, which loses its
  // size field. A header of 40 bytes ends just before the list's offset.
  return {
    {"component state at -16", compOffset(-16)},
    {"component state at -4096", compOffset(-4096)},
    {"component state at -1 MiB", compOffset(-(int64_t(1) << 20))},
    {"component state at -2^63", compOffset(bottom)},
    {"component state near 2^63", compOffset(top - 16)},
    {"component state 4 GiB past the end", compPastTheEnd(int64_t(4) << 30)},
    {"component state one byte past the end", compPastTheEnd(1)},
    {"component state longer than the file", compSize(4000)},
    {"component state of negative size", compSize(-1)},
    {"component state of size 2^63 - 1", compSize(top)},
    {"chunk list at -8", listOffset(-8)},
    {"chunk list inside the header", listOffset(8)},
    {"chunk list at the end", [](std::string &b) { putInt64(b, 40, int64_t(b.size())); }},
    {"chunk list near 2^63", listOffset(top - 4)},
    {"no chunk list where the header says",
     [](std::string &b) { b.replace(listAt(b), 4, "Lost"); }},
    {"no chunks", count(0)},
    {"a negative count", count(-1)},
    {"129 chunks", count(129)},
    {"more chunks than the file holds", count(100)},
    {"no component state", [](std::string &b) { b.replace(entryOf(b, "Comp"), 4, "Conp"); }},
    {"not a VST 3 preset", [](std::string &b) { b.replace(0, 4, "RIFF"); }},
    {"class ID not hex", [](std::string &b) { b[20] = 'x'; }},
    {"header cut short", [](std::string &b) { b.resize(40); }},
    {"empty", [](std::string &b) { b.clear(); }},
    {"cut inside the chunk list", [](std::string &b) { b.resize(listAt(b) + 20); }},
  };
}

TEST(PresetFile, TheReaderRefusesEveryDamageWithOneLine)
{
  const std::string original = fileBytes(factoryPreset());
  ASSERT_GT(original.size(), blobBytes);
  PresetContents contents;
  std::string error;
  // The undamaged file has to pass first; otherwise the refusals below would say nothing about the
  // damages.
  ASSERT_TRUE(parse(original, contents, error)) << error;
  EXPECT_EQ(contents.componentState.size(), blobBytes);
  EXPECT_EQ(std::string(contents.componentState.begin(), contents.componentState.end()),
            original.substr(48, blobBytes));
  EXPECT_FALSE(contents.hasControllerState);

  for (const auto &d : damages()) {
    SCOPED_TRACE(d.name);
    std::string bytes = original;
    d.apply(bytes);
    EXPECT_FALSE(parse(bytes, contents, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // The same contents object held a good state after the first parse, so it is empty here only
    // if a refusal clears what was there.
    EXPECT_TRUE(contents.componentState.empty());
  }
}

TEST(PresetFile, TheReaderTakesWhatTheFormatAllows)
{
  const std::string original = fileBytes(factoryPreset());
  const std::string state = original.substr(48, blobBytes);
  struct Case {
    const char *name;
    std::function<void(std::string &)> apply;
    bool hasController;
  };
  // The added entries work because the list stands at the end of the file: with the count raised
  // to 3, the 20 bytes appended become the third entry.
  const Case cases[] = {
    // A third chunk, "Cont", pointing at the meta information: taken as the controller's state.
    {"a controller state",
     [](std::string &b) {
       const size_t list = listAt(b);
       putInt32(b, list + 4, 3);
       b += "Cont";
       // The field needs its full 16 bytes beforehand, as putInt64 only overwrites: the offset
       // goes into the first 8 and the size into the last 8.
       std::string field(16, '\0');
       putInt64(field, 0, 3588);
       putInt64(field, 8, 100);
       b += field;
     },
     true},
    {"a chunk of an unknown kind",
     [](std::string &b) {
       putInt32(b, listAt(b) + 4, 3);
       b += "Xtra" + std::string(16, '\0');
     },
     false},
    {"upper- and lower-case class ID",
     [](std::string &b) {
       // Bytes 8 to 39 hold the class ID as 32 hex digits. The cast matters because tolower is
       // undefined for negative values other than EOF.
       for (size_t i = 8; i < 40; ++i) b[i] = char(std::tolower(uint8_t(b[i])));
     },
     false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = original;
    c.apply(bytes);
    PresetContents contents;
    std::string error;
    ASSERT_TRUE(parse(bytes, contents, error)) << error;
    EXPECT_EQ(std::string(contents.componentState.begin(), contents.componentState.end()), state);
    EXPECT_EQ(contents.hasControllerState, c.hasController);
  }
}

// Every tool that reads presets goes through the reader: one error line and exit 1, and no
// sound written.
TEST(PresetFile, EveryToolRefusesADamagedPreset)
{
  const fs::path dir = scratchFolder(VANTREL_SCRATCH_DIR);
  const std::string original = fileBytes(factoryPreset());
  // The demo plays from a copy of the factory folder where every preset is damaged.
  const fs::path folder = dir / "presets";
  fs::create_directories(folder);

  for (const char *name : {"component state at -16", "component state at -2^63",
                           "component state 4 GiB past the end", "chunk list near 2^63"}) {
    SCOPED_TRACE(name);
    std::string bytes = original;
    for (const auto &d : damages())
      if (std::string(d.name) == name) d.apply(bytes);
    // A name that matches no damage would leave the bytes as they were, and the tools would then
    // rightly accept the file.
    ASSERT_NE(bytes, original);
    const fs::path damaged = dir / "damaged.vstpreset";
    writeBytes(damaged, bytes);
    // The same damaged bytes go under every factory name, so whichever preset the demo opens first
    // is a damaged one.
    for (const auto &preset : presetFiles(VANTREL_PRESET_DIR))
      writeBytes(folder / preset.filename(), bytes);
    const fs::path out = dir / "out.wav";
    const struct {
      const char *tool;
      std::string command;
    } runs[] = {
      {"vantrel-render",
       quoted(VANTREL_RENDER_PATH) + " -q --note 60 --length 0.05 -t 0 -l "
         + quoted(damaged.string()) + " -o " + quoted(out.string())},
      {"vantrel-measure", quoted(VANTREL_MEASURE_PATH) + " " + quoted(damaged.string())},
      {"vantrel-demo",
       quoted(VANTREL_DEMO_PATH) + " --presets " + quoted(folder.string()) + " -o "
         + quoted(out.string())},
    };
    for (const auto &r : runs) {
      SCOPED_TRACE(r.tool);
      const auto run = runTool(r.command, dir, 0);
      EXPECT_EQ(run.exitCode, 1) << run.err;
      const std::string prefix = std::string(r.tool) + ": error: damaged preset file ";
      EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
      EXPECT_EQ(lineCount(run.err), 1) << run.err;
      // The renderer and the demo share this path and nothing removes it between runs, so one
      // wrongly written file also fails the checks that follow.
      EXPECT_FALSE(fs::exists(out));
    }
  }
}

} // namespace
