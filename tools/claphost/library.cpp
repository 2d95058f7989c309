// SPDX-License-Identifier: GPL-3.0-or-later
#include "library.hpp"

#include <filesystem>

#if defined(_WIN32)
  #include <windows.h>
#else
  #include <dlfcn.h>
#endif

namespace Vantrel {
namespace ClapHost {

#if defined(_WIN32)
std::unique_ptr<SharedLibrary> SharedLibrary::open(const std::string &path, std::string &error)
{
  // No error box for a DLL that cannot load: the caller tells the user.
  const UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // The path is read as UTF-8 and widened, so names outside the ANSI code page still load.
  HMODULE h = LoadLibraryW(std::filesystem::u8path(path).wstring().c_str());
  // The error mode belongs to the whole process, so it is put back on success and failure alike.
  SetErrorMode(mode);
  if (!h) {
    error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  // The constructor is private, which rules out std::make_unique here.
  std::unique_ptr<SharedLibrary> library(new SharedLibrary());
  library->handle = reinterpret_cast<void *>(h);
  return library;
}

SharedLibrary::~SharedLibrary()
{
  if (handle) FreeLibrary(static_cast<HMODULE>(handle));
}

void *SharedLibrary::symbol(const char *name) const
{
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
#else
std::unique_ptr<SharedLibrary> SharedLibrary::open(const std::string &path, std::string &error)
{
  // RTLD_NOW makes an unresolved function fail here, not at its first call; RTLD_LOCAL keeps the
  // library's symbols from resolving those of libraries loaded later.
  void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    // dlerror clears its message when read, so one call's result is kept and tested.
    const char *message = dlerror();
    error = message ? message : "cannot load " + path;
    return nullptr;
  }
  std::unique_ptr<SharedLibrary> library(new SharedLibrary());
  library->handle = h;
  return library;
}

SharedLibrary::~SharedLibrary()
{
  // Pointers got from symbol() must not be used after this.
  if (handle) dlclose(handle);
}

void *SharedLibrary::symbol(const char *name) const { return dlsym(handle, name); }
#endif

} // namespace ClapHost
} // namespace Vantrel
