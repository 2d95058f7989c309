// SPDX-License-Identifier: GPL-3.0-or-later
// The tools' file access: bounded whole-file reads, and writes that replace the target only once
// every byte is safely written, so a failed write (a full disk included) never leaves a partial
// file under the name asked for, nor damages an earlier file of that name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace Vantrel {
namespace Files {

// The whole of `path` into `bytes`. False and one line in `error` when it cannot be opened, is a
// directory, fails to read, or holds more than `maxBytes` (reading stops there, so a device or a
// pipe is bounded too).
bool readWholeFile(const std::string &path, size_t maxBytes, std::vector<char> &bytes,
                   std::string &error);

// A new file written under a temporary name in the target's directory and renamed over the
// target by `commit`. Any failed write, seek or close is remembered; `commit` then refuses and
// the temporary file is removed, as it is when the object dies uncommitted. A target that is a
// symbolic link is written through it: the file the link leads to is replaced and the link
// stays.
class ReplacingFile {
public:
  ReplacingFile() = default;
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile &) = delete;
  ReplacingFile &operator=(const ReplacingFile &) = delete;

  bool open(const std::string &target, std::string &error);

  bool write(const void *data, size_t size);
  size_t read(void *data, size_t size);
  bool seek(int64_t offset, int whence);
  int64_t tell();
  int64_t length();
  bool failed() const { return !firstError.empty(); }
  // "writing TARGET failed: REASON" for the first failure.
  std::string failureMessage() const { return "writing " + target + " failed: " + firstError; }

  // Flushes, closes and renames over the target; false and one line in `error` on any failure
  // so far or now.
  bool commit(std::string &error);

private:
  void noteFailure();
  void discard();

  std::string target;  // as asked for, for the messages
  std::string written; // the file replaced: the target with its links followed
  std::string temporary;
  std::FILE *file = nullptr;
  std::string firstError;
};

// `bytes` as the whole new content of `target`, through a ReplacingFile.
bool writeWholeFile(const std::string &target, const void *bytes, size_t size, std::string &error);

// For a library that writes only by file name: `writer` is given a free name beside `target`
// and says whether it wrote the whole file there; only then is that file renamed over `target`.
// Whatever `writer` left there is removed otherwise. False and one line in `error`.
bool writeThrough(const std::string &target,
                  const std::function<bool(const std::string &temporary)> &writer,
                  std::string &error);

} // namespace Files
} // namespace Vantrel
