// SPDX-License-Identifier: GPL-3.0-or-later
// The module's class factory: describes the classes the module offers and creates them.
#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <atomic>
#include <vector>

namespace Steinberg {

// Creates one object and returns its FUnknown with one reference, or null.
using CreateInstanceFunction = FUnknown *(*)(void *context);

class CPluginFactory : public IPluginFactory3 {
public:
  explicit CPluginFactory(const PFactoryInfo &info);
  virtual ~CPluginFactory();

  // Registration happens once, right after construction; the vector grows only then.
  bool registerClass(const PClassInfo2 &info, CreateInstanceFunction create,
                     void *context = nullptr);
  bool isClassRegistered(const FUID &cid) const;

  // IPluginFactory
  tresult PLUGIN_API getFactoryInfo(PFactoryInfo *info) SMTG_OVERRIDE;
  int32 PLUGIN_API countClasses() SMTG_OVERRIDE;
  tresult PLUGIN_API getClassInfo(int32 index, PClassInfo *info) SMTG_OVERRIDE;
  tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void **obj) SMTG_OVERRIDE;
  // IPluginFactory2
  tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2 *info) SMTG_OVERRIDE;
  // IPluginFactory3
  tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW *info) SMTG_OVERRIDE;
  tresult PLUGIN_API setHostContext(FUnknown *context) SMTG_OVERRIDE;

  tresult PLUGIN_API queryInterface(const TUID iid, void **obj) SMTG_OVERRIDE;
  uint32 PLUGIN_API addRef() SMTG_OVERRIDE;
  uint32 PLUGIN_API release() SMTG_OVERRIDE;

private:
  struct ClassEntry {
    PClassInfo2 info;
    CreateInstanceFunction create;
    void *context;
  };

  PFactoryInfo factoryInfo;
  std::vector<ClassEntry> classes;
  FUnknown *hostContext = nullptr;
  std::atomic<uint32> refCount{1};
};

// The module's single factory: built on the first request (factory info, then the classes in
// registration order), shared with one more reference on every later request, and rebuilt
// only after the last holder has released it.
IPluginFactory *sharedPluginFactory(const PFactoryInfo &info,
                                    void (*registerClasses)(CPluginFactory &factory));

} // namespace Steinberg
