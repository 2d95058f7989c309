// SPDX-License-Identifier: GPL-3.0-or-later
#include "moduleinit.hpp"

#include <type_traits>

namespace Steinberg {
namespace Plugin {

namespace {
struct Entry {
  int priority;
  ModuleFunction function;
};

struct List {
  Entry entries[maxModuleFunctions];
  int count;
  bool overflow;
};

// Constant-initialised and trivially destructible, so both lists exist before any dynamic
// initialiser registers into them and still exist when a host calls the module exit from its
// own static destructor, after this module's statics have been destroyed.
static_assert(std::is_trivially_destructible_v<List>);
List initializerList{};
List terminatorList{};

void add(List &list, int priority, ModuleFunction function)
{
  if (list.count >= maxModuleFunctions) {
    list.overflow = true;
    return;
  }
  int at = list.count;
  while (at > 0 && list.entries[at - 1].priority > priority) {
    list.entries[at] = list.entries[at - 1];
    --at;
  }
  list.entries[at] = Entry{priority, function};
  ++list.count;
}

void runAll(const List &list)
{
  for (int i = 0; i < list.count; ++i)
    if (list.entries[i].function) list.entries[i].function();
}
} // namespace

ModuleInitializer::ModuleInitializer(int priority, ModuleFunction function)
{
  add(initializerList, priority, function);
}

ModuleTerminator::ModuleTerminator(int priority, ModuleFunction function)
{
  add(terminatorList, priority, function);
}

bool runModuleInitializers()
{
  runAll(initializerList);
  return !initializerList.overflow && !terminatorList.overflow;
}

void runModuleTerminators() { runAll(terminatorList); }

} // namespace Plugin
} // namespace Steinberg
