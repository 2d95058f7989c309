// SPDX-License-Identifier: GPL-3.0-or-later
// How many sockets the process holds open (Linux): an X connection a panel left open is one.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <string>

namespace VantrelTest {

inline int openSockets()
{
  int count = 0;
  DIR *dir = ::opendir("/proc/self/fd");
  if (!dir) return -1;
  while (const dirent *entry = ::readdir(dir)) {
    struct stat st;
    const std::string path = std::string("/proc/self/fd/") + entry->d_name;
    if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ++count;
  }
  ::closedir(dir);
  return count;
}

} // namespace VantrelTest
