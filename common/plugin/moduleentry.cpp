// SPDX-License-Identifier: GPL-3.0-or-later
// Exported module entry points. Every pair (InitDll/ExitDll and the Linux hosts'
// ModuleEntry/ModuleExit) shares one reference count, so initialisers run once on the first
// entry and terminators once on the last exit, whichever pair the host uses.
#include "moduleentry.hpp"
#include "moduleinit.hpp"

#include "pluginterfaces/base/fplatform.h"

#if defined(_WIN32)
  #include <windows.h>
#else
  #include <climits>
  #include <cstdlib>
  #include <dlfcn.h>
#endif

namespace Steinberg {
namespace Plugin {

namespace {
void *gModuleHandle = nullptr;
int gModuleCount = 0; // entry points are called on the host's main thread

#if defined(_WIN32)
std::string findModuleFile()
{
  wchar_t path[MAX_PATH] = {};
  const auto length =
    GetModuleFileNameW(static_cast<HMODULE>(gModuleHandle), path, DWORD(MAX_PATH));
  if (length == 0 || length >= MAX_PATH) return {};
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  std::string utf8(size_t(bytes - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, path, -1, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}
constexpr char separators[] = "\\/";
#else
std::string findModuleFile()
{
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&findModuleFile), &info) == 0 || !info.dli_fname) return {};
  char resolved[PATH_MAX];
  if (realpath(info.dli_fname, resolved)) return resolved;
  return info.dli_fname;
}
constexpr char separators[] = "/";
#endif

bool enter()
{
  if (++gModuleCount != 1) return true;
  try {
    return runModuleInitializers();
  } catch (...) {
    return false;
  }
}

bool leave()
{
  // A surplus exit is refused and the count stays at zero, so a later entry still
  // runs the initialisers again.
  if (gModuleCount <= 0) {
    gModuleCount = 0;
    return false;
  }
  if (--gModuleCount == 0) {
    try {
      runModuleTerminators();
    } catch (...) {
    }
  }
  return true;
}
} // namespace

void *moduleHandle() { return gModuleHandle; }

const std::string &moduleFolder()
{
  static const std::string folder = [] {
    std::string file = findModuleFile();
    const auto cut = file.find_last_of(separators);
    return cut == std::string::npos ? std::string() : file.substr(0, cut + 1);
  }();
  return folder;
}

std::string resourcesFolder()
{
  const auto &folder = moduleFolder();
  if (folder.empty()) return {};
#if defined(_WIN32)
  return folder + "..\\Resources\\";
#else
  return folder + "../Resources/";
#endif
}

int moduleReferenceCount() { return gModuleCount; }

} // namespace Plugin
} // namespace Steinberg

extern "C" {

SMTG_EXPORT_SYMBOL bool InitDll() { return Steinberg::Plugin::enter(); }
SMTG_EXPORT_SYMBOL bool ExitDll() { return Steinberg::Plugin::leave(); }

#if !defined(_WIN32)
SMTG_EXPORT_SYMBOL bool ModuleEntry(void *sharedLibraryHandle)
{
  if (sharedLibraryHandle) Steinberg::Plugin::gModuleHandle = sharedLibraryHandle;
  return Steinberg::Plugin::enter();
}
SMTG_EXPORT_SYMBOL bool ModuleExit() { return Steinberg::Plugin::leave(); }
#endif

} // extern "C"

#if defined(_WIN32)
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
  if (reason == DLL_PROCESS_ATTACH) {
    Steinberg::Plugin::gModuleHandle = instance;
    Steinberg::Plugin::moduleFolder();
  }
  return TRUE;
}
#endif
