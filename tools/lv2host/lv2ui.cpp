// SPDX-License-Identifier: GPL-3.0-or-later
#include "lv2ui.hpp"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <dlfcn.h>

namespace Vantrel {
namespace Lv2Host {

// Finds a plug-in's X11 UI through lilv, loads its binary and opens it, then carries traffic both
// ways through the descriptor. The UI reaches the host by callbacks given at opening, which get
// this object back as their handle and append to the log or update the resize fields. The host
// reaches the UI through the descriptor's port_event and the idle interface. The UI holds pointers
// into this object and into the World's URID map, so both have to outlive it.
std::unique_ptr<UiInstance> UiInstance::create(World &world, const LilvPlugin *plugin,
                                               uintptr_t parentWindow, std::string &error,
                                               float scaleFactor)
{
  LilvWorld *lilv = world.world();
  LilvUIs *uis = lilv_plugin_get_uis(plugin);
  LilvNode *x11 = lilv_new_uri(lilv, LV2_UI__X11UI);
  std::string binary, bundle, uri;
  // Stops at the first X11 UI. Its strings are copied because the nodes they come from belong to
  // `uis`, freed right after the loop.
  LILV_FOREACH(uis, i, uis)
  {
    const LilvUI *ui = lilv_uis_get(uis, i);
    if (!lilv_ui_is_a(ui, x11)) continue;
    char *path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
    char *folder = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui)), nullptr);
    binary = path ? path : "";
    bundle = folder ? folder : "";
    uri = lilv_node_as_uri(lilv_ui_get_uri(ui));
    lilv_free(path);
    lilv_free(folder);
    break;
  }
  lilv_node_free(x11);
  lilv_uis_free(uis);
  if (binary.empty()) {
    error = "the plug-in has no X11 UI";
    return nullptr;
  }

  std::unique_ptr<UiInstance> self(new UiInstance());
  // RTLD_NOW makes an unresolved symbol fail here, with a dlerror text, instead of in the middle
  // of a later call.
  self->library = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!self->library) {
    error = std::string("cannot load ") + binary + ": " + dlerror();
    return nullptr;
  }
  using Entry = const LV2UI_Descriptor *(*)(uint32_t);
  auto entry = reinterpret_cast<Entry>(dlsym(self->library, "lv2ui_descriptor"));
  // A binary without the entry point skips the loop and ends in the same error as one that lacks
  // the URI.
  for (uint32_t i = 0; entry; ++i) {
    const LV2UI_Descriptor *d = entry(i);
    if (!d) break;
    if (d->URI && uri == d->URI) self->descriptor = d;
  }
  if (!self->descriptor) {
    error = binary + " has no UI " + uri;
    return nullptr;
  }

  UridMap &urids = world.urids();
  self->eventTransferType = urids.map(LV2_ATOM__eventTransfer);
  self->scale = scaleFactor;
  // The value is passed by address, so `scale` is set first; the zeroed entry ends the list.
  self->options = {
    {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_UI__scaleFactor), sizeof(float),
     urids.map(LV2_ATOM__Float), &self->scale},
    {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
  };
  self->resize.handle = self.get();
  self->resize.ui_resize = [](LV2UI_Feature_Handle h, int width, int height) {
    auto *ui = static_cast<UiInstance *>(h);
    ui->resizeWidth = width;
    ui->resizeHeight = height;
    ++ui->resizeCount;
    return 0;
  };
  self->touch.handle = self.get();
  self->touch.touch = [](LV2UI_Feature_Handle h, uint32_t port, bool grabbed) {
    using Kind = Record::Kind;
    static_cast<UiInstance *>(h)->log.push_back({grabbed ? Kind::grab : Kind::release, port, 0});
  };
  self->featureStore = {
    {LV2_UI__parent, reinterpret_cast<void *>(parentWindow)}, // NOLINT(performance-no-int-to-ptr)
    {LV2_URID__map, const_cast<void *>(urids.mapFeatureData())},
    {LV2_URID__unmap, const_cast<void *>(urids.unmapFeatureData())},
    {LV2_UI__idleInterface, nullptr},
    {LV2_UI__resize, &self->resize},
    {LV2_UI__touch, &self->touch},
    {LV2_OPTIONS__options, self->options.data()},
  };
  // These point into featureStore, which must not grow afterwards, or they would dangle.
  for (auto &f : self->featureStore) self->features.push_back(&f);
  self->features.push_back(nullptr);

  LV2UI_Write_Function write = [](LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t format,
                                  const void *buffer) {
    // Format 0 is a plain float; writes in another format, such as atoms, leave no record.
    if (format != 0 || size != sizeof(float)) return;
    float value;
    std::memcpy(&value, buffer, sizeof(value));
    static_cast<UiInstance *>(c)->log.push_back({Record::Kind::write, port, value});
  };
  LV2UI_Widget widget = nullptr;
  // The UI may call back before this returns, so features and callbacks are complete by now.
  self->handle = self->descriptor->instantiate(
    self->descriptor, lilv_node_as_uri(lilv_plugin_get_uri(plugin)), bundle.c_str(), write,
    self.get(), &widget, self->features.data());
  if (!self->handle) {
    error = "the UI refused to open";
    return nullptr;
  }
  self->uiWidget = reinterpret_cast<uintptr_t>(widget);
  if (self->descriptor->extension_data)
    self->idleInterface = static_cast<const LV2UI_Idle_Interface *>(
      self->descriptor->extension_data(LV2_UI__idleInterface));
  return self;
}

UiInstance::~UiInstance()
{
  // Cleanup comes before dlclose, since its code lives in the library. After a failed create,
  // either may be null.
  if (handle) descriptor->cleanup(handle);
  // The UI binary asks to stay loaded; the close is the host's part all the same.
  if (library) dlclose(library);
}

// A UI without the idle interface counts as still open.
bool UiInstance::idle() { return !idleInterface || idleInterface->idle(handle) == 0; }

void UiInstance::portEvent(uint32_t port, float value)
{
  if (descriptor->port_event) descriptor->port_event(handle, port, sizeof(float), 0, &value);
}

void UiInstance::forward(uint32_t port, const LV2_Atom_Sequence &events)
{
  if (!descriptor->port_event) return;
  LV2_ATOM_SEQUENCE_FOREACH(&events, ev)
  {
    // The size is the 8-byte atom header plus the body, without time stamp or padding: a 3-byte
    // MIDI message is sent as 11 bytes.
    descriptor->port_event(handle, port, uint32_t(sizeof(LV2_Atom)) + ev->body.size,
                           eventTransferType, &ev->body);
  }
}

void UiInstance::rawEvent(uint32_t port, uint32_t size, uint32_t format, const void *buffer)
{
  if (descriptor->port_event) descriptor->port_event(handle, port, size, format, buffer);
}

} // namespace Lv2Host
} // namespace Vantrel
