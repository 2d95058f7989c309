// SPDX-License-Identifier: GPL-3.0-or-later
// What every fuzz target shares: a finding prints one line and aborts, which libFuzzer
// reports with the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace VantrelFuzz {

[[noreturn]] inline void finding(const char *what, long detail = 0)
{
  std::fprintf(stderr, "finding: %s (%ld)\n", what, detail);
  std::abort();
}

} // namespace VantrelFuzz
