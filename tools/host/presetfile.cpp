// SPDX-License-Identifier: GPL-3.0-or-later
#include "presetfile.hpp"

#include "files/fileio.hpp"

#include <cctype>
#include <cstdint>
#include <cstring>

using namespace Steinberg;

namespace Vantrel {
namespace Host {

namespace {

constexpr size_t classIdSize = 32;
// 48 bytes: the class ID starts at byte 8 and the list offset at byte 40.
constexpr size_t headerSize = 4 + 4 + classIdSize + 8;
constexpr size_t listHeaderSize = 4 + 4;
constexpr size_t entrySize = 4 + 8 + 8;
constexpr int64_t maxEntries = 128; // as many as the SDK's reader keeps

// Starts at the last, most significant byte, so the result does not depend on the machine's byte
// order. The bytes 30 01 (hex) give 0x01, then 0x01 << 8 | 0x30 = 0x130. `bytes` may be 8 at most.
uint64_t littleEndian(const unsigned char *p, size_t bytes)
{
  uint64_t value = 0;
  for (size_t i = bytes; i-- > 0;) value = value << 8 | p[i];
  return value;
}

// Reads four bytes unchecked, so the caller must have made sure that they are there.
bool isId(const unsigned char *p, const char *id) { return std::memcmp(p, id, 4) == 0; }

std::string upper(std::string s)
{
  // The cast matters: std::toupper is undefined for a negative char other than EOF.
  for (auto &c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

} // namespace

bool parsePresetFile(const unsigned char *data, size_t size, PresetContents &contents,
                     std::string &error)
{
  contents = PresetContents{};
  // Clears `contents` again, so a refusal halfway through the chunks leaves no partial result
  // behind.
  auto refuse = [&](const std::string &why) {
    error = why;
    contents = PresetContents{};
    return false;
  };
  if (size < headerSize) return refuse("too short for a preset's header");
  if (!isId(data, "VST3")) return refuse("not a VST 3 preset");
  for (size_t i = 0; i < classIdSize; ++i)
    if (!std::isxdigit(data[8 + i])) return refuse("the class ID is not 32 hex digits");
  contents.classId.assign(reinterpret_cast<const char *>(data + 8), classIdSize);

  // Offsets and sizes are signed 64-bit numbers: each is checked against what is left.
  const int64_t listOffset = int64_t(littleEndian(data + 40, 8));
  // The signed comparison comes first and catches negative offsets before the conversion to
  // unsigned. `size` is at least 48 here, so the subtraction cannot wrap. With 100 bytes the last
  // offset accepted is 92, which leaves just the 8 bytes of the list's header.
  if (listOffset < int64_t(headerSize) || uint64_t(listOffset) > size - listHeaderSize)
    return refuse("the chunk list lies outside the file");
  const unsigned char *list = data + listOffset;
  if (!isId(list, "List")) return refuse("no chunk list where the header says");
  // Read as signed, so FF FF FF FF counts as -1 and is refused below.
  const int64_t count = int32_t(uint32_t(littleEndian(list + 4, 4)));
  if (count < 1 || count > maxEntries)
    return refuse("the chunk list counts " + std::to_string(count) + " chunks");
  // The count is at most 128, so the product stays within 2560, and the check above keeps the
  // right side from wrapping. Two entries need 40 bytes after the list's header.
  if (uint64_t(count) * entrySize > size - uint64_t(listOffset) - listHeaderSize)
    return refuse("the chunk list runs past the end of the file");

  bool hasComponent = false;
  for (int64_t i = 0; i < count; ++i) {
    const unsigned char *entry = list + listHeaderSize + size_t(i) * entrySize;
    const int64_t offset = int64_t(littleEndian(entry + 4, 8));
    const int64_t length = int64_t(littleEndian(entry + 12, 8));
    // Compares the length with what is left, since offset + length could overflow. With 100 bytes
    // and offset 60 the length may be up to 40; an empty chunk at offset 100 passes. Entries of
    // kinds that are not used are checked too.
    if (offset < 0 || length < 0 || uint64_t(offset) > size
        || uint64_t(length) > size - uint64_t(offset))
      return refuse("chunk " + std::to_string(i + 1) + " lies outside the file");
    const char *begin = reinterpret_cast<const char *>(data + offset);
    // The first of a kind counts, as in the SDK's reader.
    if (isId(entry, "Comp") && !hasComponent) {
      contents.componentState.assign(begin, begin + length);
      hasComponent = true;
    } else if (isId(entry, "Cont") && !contents.hasControllerState) {
      // The flag is kept apart from the bytes, so an empty chunk still counts as present.
      contents.controllerState.assign(begin, begin + length);
      contents.hasControllerState = true;
    }
  }
  if (!hasComponent) return refuse("no component state in it");
  return true;
}

bool readPresetFile(const std::string &path, PresetContents &contents, std::string &error)
{
  std::vector<char> bytes;
  if (!Files::readWholeFile(path, maxPresetFileBytes, bytes, error)) return false;
  if (!parsePresetFile(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                       contents, error)) {
    error = "damaged preset file " + path + ": " + error;
    return false;
  }
  return true;
}

bool readPresetFileOf(const FUID &classId, const std::string &path, PresetContents &contents,
                      std::string &error)
{
  if (!readPresetFile(path, contents, error)) return false;
  // 32 hex digits and the terminating zero.
  char wanted[33] = {};
  classId.toString(wanted);
  // Hex digits may come in either case, so both sides are folded before comparing.
  if (upper(contents.classId) != upper(wanted)) {
    error = path + " is a preset of another plug-in";
    return false;
  }
  return true;
}

bool loadPresetFile(PluginInstance &instance, const FUID &classId, const std::string &path,
                    std::string &error)
{
  PresetContents contents;
  if (!readPresetFileOf(classId, path, contents, error)) return false;
  // The component state goes first, to the controller as well; the controller's own state follows
  // on top of it.
  if (instance.setState(contents.componentState) != kResultOk) {
    error = path + " does not hold a Vantrel state";
    return false;
  }
  if (contents.hasControllerState) {
    auto stream = makeStream(contents.controllerState);
    // By now the component state has been handed over, so false from here on does not mean that
    // the instance is unchanged.
    if (instance.controller()->setState(stream) != kResultOk) {
      error = path + " holds a controller state that the plug-in refuses";
      return false;
    }
  }
  return true;
}

} // namespace Host
} // namespace Vantrel
