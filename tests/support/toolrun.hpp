// SPDX-License-Identifier: GPL-3.0-or-later
// Running a command-line tool as a user does, for the tools' tests (POSIX only): a scratch
// folder per test, the tool's exit code and what it wrote to its two streams.
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace VantrelTest {

namespace fs = std::filesystem;

// An empty folder of the running test's own, under `base`.
inline fs::path scratchFolder(const fs::path &base)
{
  const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = base / (std::string(info->test_suite_name()) + "." + info->name());
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

inline std::string fileBytes(const fs::path &path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const fs::path &path, const std::string &bytes)
{
  std::ofstream(path, std::ios::binary) << bytes;
}

// The .vstpreset files of a folder, by name: the tests take what the build made, whatever the
// factory set holds.
inline std::vector<fs::path> presetFiles(const fs::path &folder)
{
  std::vector<fs::path> files;
  for (const auto &e : fs::directory_iterator(folder))
    if (e.path().extension() == ".vstpreset") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

inline long lineCount(const std::string &text)
{
  return long(std::count(text.begin(), text.end(), '\n'));
}

// "'text'", quoted for the shell.
inline std::string quoted(const std::string &text)
{
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct ToolRun {
  int exitCode; // -1 when the tool died of a signal
  std::string out;
  std::string err;
};

// The sanitizer options for a tool that a test starts: the run's own, and the files that list
// the third-party reports to drop (VANTREL_LSAN_SUPPRESSIONS, VANTREL_TSAN_SUPPRESSIONS).
inline std::string thirdPartySuppressions()
{
  std::string environment;
#ifdef VANTREL_LSAN_SUPPRESSIONS
  environment += "LSAN_OPTIONS=\"${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0:suppressions="
    + std::string(VANTREL_LSAN_SUPPRESSIONS) + "\" ";
#endif
#ifdef VANTREL_TSAN_SUPPRESSIONS
  environment += "TSAN_OPTIONS=\"${TSAN_OPTIONS:+$TSAN_OPTIONS:}suppressions="
    + std::string(VANTREL_TSAN_SUPPRESSIONS) + "\" ";
#endif
  return environment;
}

// Runs `command` through the shell, after the variable settings in `environment`. Its two
// streams come back through pipes and are also left in `dir` (stdout.txt, stderr.txt). A
// `fileSizeLimit` (bytes) makes every write to a file past it fail the way a full disk does
// (EFBIG instead of ENOSPC), without privileges or a special mount; pipes are no files, so the
// tool can still say what went wrong.
inline ToolRun runTool(const std::string &command, const fs::path &dir, rlim_t fileSizeLimit = 0,
                       const std::string &environment = thirdPartySuppressions())
{
  const std::string line = environment + command;
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0) return {-1, "", "cannot run the tool"};
  if (pipe(errPipe) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return {-1, "", "cannot run the tool"};
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
    if (fileSizeLimit) {
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
      signal(SIGXFSZ, SIG_IGN); // an ignored signal stays ignored across exec
    }
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  ToolRun run{-1, "", ""};
  pollfd streams[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string *texts[2] = {&run.out, &run.err};
  int openStreams = child > 0 ? 2 : 0;
  while (openStreams > 0) {
    if (poll(streams, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (streams[i].fd < 0 || !(streams[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t got = read(streams[i].fd, buffer, sizeof(buffer));
      if (got > 0) {
        texts[i]->append(buffer, size_t(got));
      } else if (got == 0 || errno != EINTR) {
        streams[i].fd = -1; // poll skips it from now on
        --openStreams;
      }
    }
  }
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return {-1, run.out, "cannot run the tool"};
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  writeBytes(dir / "stdout.txt", run.out);
  writeBytes(dir / "stderr.txt", run.err);
  return run;
}

} // namespace VantrelTest
