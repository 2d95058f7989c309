// SPDX-License-Identifier: GPL-3.0-or-later
// Loads a VST 3 module the way a host does: open the library, call its entry point, take its
// factory; and undoes it in reverse order.
#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <memory>
#include <string>

namespace Vantrel {
namespace Host {

class PluginModule {
public:
  // `path` is a bundle folder (…/Name.vst3) or the library inside it. On failure returns null
  // and puts one line into `error`.
  static std::unique_ptr<PluginModule> load(const std::string &path, std::string &error);

  ~PluginModule();
  PluginModule(const PluginModule &) = delete;
  PluginModule &operator=(const PluginModule &) = delete;

  Steinberg::IPluginFactory *factory() const { return pluginFactory; }
  const std::string &libraryPath() const { return library; }

  // The module's own entry points, for tests of the module reference count.
  bool callEntry();
  bool callExit();

  // Looks up an exported symbol (null if missing).
  void *symbol(const char *name) const;

private:
  PluginModule() = default;

  std::string library;
  void *handle = nullptr;
  Steinberg::IPluginFactory *pluginFactory = nullptr;
  bool entered = false;
};

// The library file inside a bundle folder for this platform (the input itself if it is a file).
std::string resolveModulePath(const std::string &path);

} // namespace Host
} // namespace Vantrel
