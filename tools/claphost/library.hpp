// SPDX-License-Identifier: GPL-3.0-or-later
// The one platform seam of the CLAP host: a shared library opened by its path (dlopen on
// Linux, LoadLibraryW on Windows), a symbol looked up in it, and closed again.
#pragma once

#include <memory>
#include <string>

namespace Vantrel {
namespace ClapHost {

class SharedLibrary {
public:
  // Null and one line in `error` when the file is no library this system loads.
  static std::unique_ptr<SharedLibrary> open(const std::string &path, std::string &error);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary &) = delete;
  SharedLibrary &operator=(const SharedLibrary &) = delete;

  // An exported symbol, or null.
  void *symbol(const char *name) const;
  // The platform's handle (a dlopen handle or an HMODULE).
  void *nativeHandle() const { return handle; }

private:
  SharedLibrary() = default;
  void *handle = nullptr;
};

} // namespace ClapHost
} // namespace Vantrel
