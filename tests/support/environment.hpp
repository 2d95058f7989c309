// SPDX-License-Identifier: GPL-3.0-or-later
// Sets a variable of the test process's environment, on every platform.
#pragma once

#include <cstdlib>

namespace VantrelTest {

inline void setEnvironment(const char *name, const char *value)
{
#if defined(_WIN32)
  _putenv_s(name, value);
#else
  ::setenv(name, value, 1);
#endif
}

} // namespace VantrelTest
