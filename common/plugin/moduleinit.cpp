// SPDX-License-Identifier: GPL-3.0-or-later
#include "moduleinit.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace Steinberg {
namespace Plugin {

namespace {
struct Entry {
  int priority;
  ModuleFunction function;
};

// Function-local statics: registration happens during static initialisation of other
// translation units, whose order relative to this one is unspecified.
std::vector<Entry> &initializers()
{
  static std::vector<Entry> list;
  return list;
}

std::vector<Entry> &terminators()
{
  static std::vector<Entry> list;
  return list;
}

void add(std::vector<Entry> &list, int priority, ModuleFunction function)
{
  auto it = std::upper_bound(list.begin(), list.end(), priority,
                             [](int p, const Entry &e) { return p < e.priority; });
  list.insert(it, Entry{priority, std::move(function)});
}

void runAll(const std::vector<Entry> &list)
{
  for (const auto &e : list)
    if (e.function) e.function();
}
} // namespace

ModuleInitializer::ModuleInitializer(int priority, ModuleFunction function)
{
  add(initializers(), priority, std::move(function));
}

ModuleTerminator::ModuleTerminator(int priority, ModuleFunction function)
{
  add(terminators(), priority, std::move(function));
}

bool runModuleInitializers()
{
  runAll(initializers());
  return true;
}

void runModuleTerminators() { runAll(terminators()); }

} // namespace Plugin
} // namespace Steinberg
