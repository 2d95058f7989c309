// SPDX-License-Identifier: GPL-3.0-or-later
#include "fileio.hpp"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#if !defined(_WIN32)
  #include <sys/types.h>
#endif

namespace Vantrel {
namespace Files {

namespace {

namespace fs = std::filesystem;

// 64-bit file positions: the one platform difference here.
int seekFile(std::FILE *f, int64_t offset, int whence)
{
#if defined(_WIN32)
  // Plain fseek takes a long, which is 32 bits on Windows and would stop at 2 GiB.
  return _fseeki64(f, offset, whence);
#else
  return fseeko(f, off_t(offset), whence);
#endif
}

int64_t tellFile(std::FILE *f)
{
#if defined(_WIN32)
  return _ftelli64(f);
#else
  return int64_t(ftello(f));
#endif
}

std::string systemError(int code) { return std::generic_category().message(code); }

// Declared ahead because freeNameBeside calls it before its definition below.
std::string randomSuffix();

// A name beside `target` that is not taken yet.
std::string freeNameBeside(const std::string &target)
{
  std::error_code ec;
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Staying in the target's directory keeps the later rename within one file system. The name
    // looks like `out.wav.0123456789abcdef.part`. After eight names already taken the result is
    // empty, which callers must treat as failure.
    std::string name = target + "." + randomSuffix() + ".part";
    if (!fs::exists(name, ec)) return name;
  }
  return {};
}

// Where a write to `target` lands: through every link to the file it names, so a link stays a
// link and the file it points to gets the new content (also a link to a file not made yet).
// A loop of links, or one too deep, is left to the open to refuse.
std::string finalTarget(const std::string &target)
{
  fs::path at = fs::u8path(target);
  std::error_code ec;
  for (int depth = 0; depth < 40 && fs::is_symlink(fs::symlink_status(at, ec)); ++depth) {
    const fs::path link = fs::read_symlink(at, ec);
    if (ec) break;
    at = link.is_absolute() ? link : at.parent_path() / link;
  }
  return at.u8string();
}

// std::rename does not replace an existing file on Windows; the file system library does.
bool replace(const std::string &temporary, const std::string &written, const std::string &target,
             std::string &error)
{
  std::error_code ec;
  fs::rename(temporary, written, ec);
  if (!ec) return true;
  error = "cannot write " + target + ": " + ec.message();
  fs::remove(temporary, ec);
  return false;
}

std::string randomSuffix()
{
  uint64_t seed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
  try {
    std::random_device device;
    seed ^= (uint64_t(device()) << 32) ^ device();
  } catch (...) {
    // The clock alone still makes a clash unlikely; the existence check below catches the rest.
  }
  // Two calls that read the same clock value, with no random device to help, still get different
  // seeds.
  static uint64_t counter = 0;
  std::mt19937_64 generator(seed + ++counter);
  // Sixteen hex digits and the terminating zero.
  char text[17];
  std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(generator()));
  return text;
}

} // namespace

bool readWholeFile(const std::string &path, size_t maxBytes, std::vector<char> &bytes,
                   std::string &error)
{
  // Emptied before any check, so each false return leaves `bytes` empty.
  bytes.clear();
  std::error_code ec;
  // Asked first because on some systems fopen opens a directory for reading and only the read
  // fails.
  if (fs::is_directory(path, ec)) {
    error = path + " is a directory";
    return false;
  }
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot open " + path + ": " + systemError(errno);
    return false;
  }
  // Read in pieces up to one byte past the limit: works for pipes and devices too, and a
  // file that grows while being read is still bounded.
  char piece[1 << 16];
  bool ok = true;
  while (true) {
    const size_t got = std::fread(piece, 1, sizeof(piece), f);
    if (got > 0) {
      // Tested before the piece is added, so `bytes` never exceeds the limit; a file of exactly
      // `maxBytes` passes. With a limit of 100000, a first piece of 65536 is kept and a second
      // full one is refused.
      if (bytes.size() + got > maxBytes) {
        error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
        ok = false;
        break;
      }
      bytes.insert(bytes.end(), piece, piece + got);
    }
    // A short count means the end or an error, and ferror tells which. A file of exactly 65536
    // bytes takes a second read, which returns 0.
    if (got < sizeof(piece)) {
      if (std::ferror(f)) {
        error = "cannot read " + path + ": " + systemError(errno);
        ok = false;
      }
      break;
    }
  }
  std::fclose(f);
  if (!ok) bytes.clear();
  return ok;
}

ReplacingFile::~ReplacingFile() { discard(); }

bool ReplacingFile::open(const std::string &path, std::string &error)
{
  discard();
  target = path;
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    error = "cannot write " + path + ": it is a directory";
    return false;
  }
  written = finalTarget(path);
  temporary = freeNameBeside(written);
  if (temporary.empty()) {
    error = "cannot write " + path + ": no free temporary name beside it";
    return false;
  }
  file = std::fopen(temporary.c_str(), "w+b");
  if (!file) {
    error = "cannot write " + path + ": " + systemError(errno);
    temporary.clear();
    return false;
  }
  firstError.clear();
  return true;
}

void ReplacingFile::noteFailure()
{
  // The first reason is kept, as later failures often just follow from it. Callers zero errno
  // beforehand so that a stale code is not reported.
  if (firstError.empty()) firstError = errno ? systemError(errno) : "write failed";
}

bool ReplacingFile::write(const void *data, size_t size)
{
  if (!file) return false;
  errno = 0;
  if (size > 0 && std::fwrite(data, 1, size, file) != size) {
    noteFailure();
    return false;
  }
  return true;
}

size_t ReplacingFile::read(void *data, size_t size)
{
  if (!file) return 0;
  errno = 0;
  const size_t got = std::fread(data, 1, size, file);
  // A short read at the end of the file is no failure; a stream error is, and makes `commit`
  // refuse.
  if (got < size && std::ferror(file)) noteFailure();
  return got;
}

bool ReplacingFile::seek(int64_t offset, int whence)
{
  if (!file) return false;
  errno = 0;
  if (seekFile(file, offset, whence) != 0) {
    noteFailure();
    return false;
  }
  return true;
}

int64_t ReplacingFile::tell()
{
  if (!file) return -1;
  const int64_t at = tellFile(file);
  if (at < 0) noteFailure();
  return at;
}

int64_t ReplacingFile::length()
{
  // Measured by seeking to the end and back, so the caller's position is kept on success. A failed
  // seek is remembered like any other and blocks `commit`.
  const int64_t at = tell();
  if (at < 0 || !seek(0, SEEK_END)) return -1;
  const int64_t end = tell();
  if (!seek(at, SEEK_SET)) return -1;
  return end;
}

bool ReplacingFile::commit(std::string &error)
{
  if (!file) {
    error = "cannot write " + target + ": not open";
    return false;
  }
  errno = 0;
  if (std::fflush(file) != 0 || std::ferror(file)) noteFailure();
  std::FILE *closing = file;
  file = nullptr;
  errno = 0;
  if (std::fclose(closing) != 0) noteFailure();
  if (failed()) {
    error = failureMessage();
    discard();
    return false;
  }
  const bool renamed = replace(temporary, written, target, error);
  temporary.clear();
  return renamed;
}

void ReplacingFile::discard()
{
  if (file) {
    std::fclose(file);
    file = nullptr;
  }
  if (!temporary.empty()) {
    std::error_code ec;
    fs::remove(temporary, ec);
    temporary.clear();
  }
}

bool writeWholeFile(const std::string &target, const void *bytes, size_t size, std::string &error)
{
  ReplacingFile file;
  if (!file.open(target, error)) return false;
  // The result can be ignored because a failed write is remembered and `commit` reports it.
  file.write(bytes, size);
  return file.commit(error);
}

bool writeThrough(const std::string &target,
                  const std::function<bool(const std::string &temporary)> &writer,
                  std::string &error)
{
  std::error_code ec;
  if (fs::is_directory(target, ec)) {
    error = "cannot write " + target + ": it is a directory";
    return false;
  }
  const std::string written = finalTarget(target);
  const std::string temporary = freeNameBeside(written);
  if (temporary.empty()) {
    error = "cannot write " + target + ": no free temporary name beside it";
    return false;
  }
  if (!writer(temporary)) {
    fs::remove(temporary, ec);
    error = "writing " + target + " failed";
    return false;
  }
  return replace(temporary, written, target, error);
}

} // namespace Files
} // namespace Vantrel
