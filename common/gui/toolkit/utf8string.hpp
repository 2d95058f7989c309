// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 text as the toolkit passes it around.
#pragma once

#include <string>

namespace VSTGUI {

// Wraps a std::string and passes its bytes on unchanged, without checking that they are valid
// UTF-8. A null pointer becomes an empty string, and length counts bytes, not characters: an e
// with an acute accent counts 2.
class UTF8String {
public:
  UTF8String() = default;
  UTF8String(const char *s) : str(s ? s : "") {}
  UTF8String(std::string s) : str(std::move(s)) {}

  const std::string &getString() const { return str; }
  const char *data() const { return str.c_str(); }
  const char *get() const { return str.c_str(); }
  bool empty() const { return str.empty(); }
  size_t length() const { return str.size(); }
  operator const std::string &() const { return str; }

  bool operator==(const UTF8String &o) const { return str == o.str; }
  bool operator!=(const UTF8String &o) const { return str != o.str; }

private:
  std::string str;
};

} // namespace VSTGUI
