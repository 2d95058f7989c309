// SPDX-License-Identifier: GPL-3.0-or-later
#include "pluginmodule.hpp"

#include <filesystem>

#if defined(_WIN32)
  #include <windows.h>
#else
  #include <dlfcn.h>
#endif

namespace Vantrel {
namespace Host {

namespace fs = std::filesystem;

namespace {
#if defined(_WIN32)
constexpr const char *archFolder = "x86_64-win";
constexpr const char *libraryExtension = ".vst3";
constexpr const char *entryName = "InitDll";
constexpr const char *exitName = "ExitDll";
using EntryFunction = bool (*)();

// Takes `path` as UTF-8 and widens it, so a name outside the ANSI code page still opens.
void *openLibrary(const std::string &path, std::string &error)
{
  auto *h = LoadLibraryW(fs::u8path(path).wstring().c_str());
  if (!h) error = "cannot load " + path;
  return reinterpret_cast<void *>(h);
}
void *findSymbol(void *h, const char *name)
{
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(h), name));
}
void closeLibrary(void *h) { FreeLibrary(static_cast<HMODULE>(h)); }
// The entry point takes no argument here. The handle parameter is there so that `callEntry` can
// make the same call on both platforms.
bool callEntryFunction(void *f, void *) { return reinterpret_cast<EntryFunction>(f)(); }
#else
constexpr const char *archFolder = "x86_64-linux";
constexpr const char *libraryExtension = ".so";
constexpr const char *entryName = "ModuleEntry";
constexpr const char *exitName = "ModuleExit";
using EntryFunction = bool (*)(void *);

void *openLibrary(const std::string &path, std::string &error)
{
  // RTLD_NOW resolves undefined functions at load, so an unresolved one fails here and not in the
  // middle of a later call. RTLD_LOCAL keeps the module's symbols from resolving those of
  // libraries loaded afterwards.
  void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char *message = dlerror();
    error = message ? message : ("cannot load " + path);
  }
  return h;
}
void *findSymbol(void *h, const char *name) { return dlsym(h, name); }
void closeLibrary(void *h) { dlclose(h); }
bool callEntryFunction(void *f, void *h) { return reinterpret_cast<EntryFunction>(f)(h); }
#endif

using ExitFunction = bool (*)();
using GetFactoryFunction = Steinberg::IPluginFactory *(PLUGIN_API *)();
} // namespace

// On Linux "/x/Name.vst3" becomes "/x/Name.vst3/Contents/x86_64-linux/Name.so". Whatever is not a
// folder, a missing path included, comes back unchanged, and `load` reports it.
std::string resolveModulePath(const std::string &path)
{
  std::error_code ec;
  const fs::path p = fs::u8path(path);
  if (!fs::is_directory(p, ec)) return path;
  // A trailing separator leaves an empty file name, so for "/x/Name.vst3/" the stem comes from the
  // parent path "/x/Name.vst3".
  auto name = p.filename().empty() ? p.parent_path().stem() : p.stem();
  return (p / "Contents" / archFolder / (name.string() + libraryExtension)).u8string();
}

std::unique_ptr<PluginModule> PluginModule::load(const std::string &path, std::string &error)
{
  // Owned from the start, so each early return below runs the destructor, which undoes just the
  // steps that were reached.
  std::unique_ptr<PluginModule> module(new PluginModule());
  module->library = resolveModulePath(path);
  std::error_code ec;
  if (!fs::is_regular_file(fs::u8path(module->library), ec)) {
    error = "no plug-in module at " + module->library;
    return nullptr;
  }
  module->handle = openLibrary(module->library, error);
  if (!module->handle) return nullptr;

  // Looked up before the entry point runs, so a library without a factory is closed again with
  // none of its module code called. The factory itself is asked for only after the entry has
  // succeeded.
  auto getFactory = reinterpret_cast<GetFactoryFunction>(module->symbol("GetPluginFactory"));
  if (!getFactory) {
    error = module->library + " exports no GetPluginFactory";
    return nullptr;
  }
  if (!module->callEntry()) {
    error = module->library + ": module entry failed";
    return nullptr;
  }
  // Set only after a successful entry: the destructor must not call the exit function for an entry
  // that failed.
  module->entered = true;
  module->pluginFactory = getFactory();
  if (!module->pluginFactory) {
    error = module->library + ": GetPluginFactory returned nothing";
    return nullptr;
  }
  return module;
}

PluginModule::~PluginModule()
{
  // The order matters: the factory's code and the exit function both live in the library, so the
  // release comes first, then the exit, and the unloading last.
  if (pluginFactory) pluginFactory->release();
  if (entered) callExit();
  if (handle) closeLibrary(handle);
}

void *PluginModule::symbol(const char *name) const
{
  return handle ? findSymbol(handle, name) : nullptr;
}

// Leaves `entered` alone. The destructor makes one exit call, for the entry made in `load`, so a
// caller who adds an entry balances it with `callExit`.
bool PluginModule::callEntry()
{
  void *f = symbol(entryName);
  return f ? callEntryFunction(f, handle) : true; // the entry point is optional
}

bool PluginModule::callExit()
{
  void *f = symbol(exitName);
  return f ? reinterpret_cast<ExitFunction>(f)() : true;
}

} // namespace Host
} // namespace Vantrel
