// SPDX-License-Identifier: GPL-3.0-or-later
#include "pluginfactory.hpp"

#include <cstring>

namespace Steinberg {

namespace {
// Lists a module's plug-in classes for the host and creates instances of them by class id. Each
// class is registered with its info, a create function and a context that is handed back to that
// function. This pointer names the shared factory but holds no reference: sharedPluginFactory sets
// it and the destructor clears it. After the last release, the next request therefore builds and
// registers a new factory.
CPluginFactory *gFactory = nullptr;
}

CPluginFactory::CPluginFactory(const PFactoryInfo &info) : factoryInfo(info) {}

CPluginFactory::~CPluginFactory()
{
  // A factory that was never shared must not clear the pointer to the one that is.
  if (gFactory == this) gFactory = nullptr;
  if (hostContext) hostContext->release();
}

bool CPluginFactory::registerClass(const PClassInfo2 &info, CreateInstanceFunction create,
                                   void *context)
{
  // An id can be registered once only, since createInstance stops at the first match and would
  // never reach a second entry.
  if (!create || isClassRegistered(FUID::fromTUID(info.cid))) return false;
  classes.push_back(ClassEntry{info, create, context});
  return true;
}

bool CPluginFactory::isClassRegistered(const FUID &cid) const
{
  for (const auto &c : classes)
    if (FUID::fromTUID(c.info.cid) == cid) return true;
  return false;
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo(PFactoryInfo *info)
{
  if (!info) return kInvalidArgument;
  std::memcpy(info, &factoryInfo, sizeof(PFactoryInfo));
  return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses() { return int32(classes.size()); }

tresult PLUGIN_API CPluginFactory::getClassInfo(int32 index, PClassInfo *info)
{
  if (!info || index < 0 || index >= countClasses()) return kInvalidArgument;
  const auto &c = classes[size_t(index)].info;
  *info = PClassInfo();
  // The older, smaller record takes only the fields it shares with the stored PClassInfo2.
  std::memcpy(info->cid, c.cid, sizeof(TUID));
  info->cardinality = c.cardinality;
  std::memcpy(info->category, c.category, sizeof(info->category));
  std::memcpy(info->name, c.name, sizeof(info->name));
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2(int32 index, PClassInfo2 *info)
{
  if (!info || index < 0 || index >= countClasses()) return kInvalidArgument;
  std::memcpy(info, &classes[size_t(index)].info, sizeof(PClassInfo2));
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW *info)
{
  if (!info || index < 0 || index >= countClasses()) return kInvalidArgument;
  *info = PClassInfoW();
  info->fromAscii(classes[size_t(index)].info);
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::createInstance(FIDString cid, FIDString iid, void **obj)
{
  if (!obj) return kInvalidArgument;
  *obj = nullptr;
  if (!cid || !iid) return kInvalidArgument;
  for (const auto &c : classes) {
    // The id is 16 raw bytes, not text, and may contain zeros, hence memcmp and not a string
    // comparison.
    if (std::memcmp(c.info.cid, cid, sizeof(TUID)) != 0) continue;
    FUnknown *instance = nullptr;
    try {
      instance = c.create(c.context);
    } catch (...) {
      instance = nullptr;
    }
    // Covers both a create function that returned null and one that threw, so no exception crosses
    // into the host.
    if (!instance) return kOutOfMemory;
    const tresult result = instance->queryInterface(iid, obj);
    // Drops the reference the create function handed over. After a successful query the caller's
    // reference keeps the object alive; after a refused one nothing here holds it any more.
    instance->release();
    if (result != kResultOk) *obj = nullptr;
    return result == kResultOk ? kResultOk : kNoInterface;
  }
  return kNoInterface;
}

tresult PLUGIN_API CPluginFactory::setHostContext(FUnknown *context)
{
  // Adding before releasing matters when the same context is set again: a count of 1 goes to 2 and
  // back to 1, where the reverse order would destroy it at 0. Null just drops the old context.
  if (context) context->addRef();
  if (hostContext) hostContext->release();
  hostContext = context;
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::queryInterface(const TUID iid, void **obj)
{
  if (!obj) return kInvalidArgument;
  if (FUnknownPrivate::iidEqual(iid, IPluginFactory3::iid)
      || FUnknownPrivate::iidEqual(iid, IPluginFactory2::iid)
      || FUnknownPrivate::iidEqual(iid, IPluginFactory::iid)
      || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
    addRef();
    *obj = static_cast<IPluginFactory3 *>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 PLUGIN_API CPluginFactory::addRef() { return ++refCount; }

uint32 PLUGIN_API CPluginFactory::release()
{
  // The count is kept in a local because members may not be read after the delete.
  const uint32 left = --refCount;
  if (left == 0) delete this;
  return left;
}

IPluginFactory *sharedPluginFactory(const PFactoryInfo &info,
                                    void (*registerClasses)(CPluginFactory &factory))
{
  if (gFactory) {
    // The caller gets a reference of its own to release; info and registerClasses are ignored
    // here.
    gFactory->addRef();
    return gFactory;
  }
  CPluginFactory *factory = nullptr;
  try {
    factory = new CPluginFactory(info);
    if (registerClasses) registerClasses(*factory);
  } catch (...) {
    if (factory) factory->release();
    return nullptr;
  }
  // Set only once registration has finished, so a throw above leaves nothing shared and a later
  // call can try again.
  gFactory = factory;
  return factory;
}

} // namespace Steinberg
