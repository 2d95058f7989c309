// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's panel as an LV2 X11 UI: the same editor as the VST 3 face, on the same edit
// controller, which here talks to the LV2 host instead of a VST 3 one. An edit writes its port
// through the host's write function (bracketed by ui:touch when the host offers it); a port the
// host changes reaches the panel through port_event, and so does what the plug-in tells on its
// notify port (the values it took in, all of them after a restore), for hosts that change the
// plug-in without telling the panel. The host's idle calls drive the window.
#include "feature.hpp"
#include "portvalue.hpp"
#include "uris.hpp"

#include "common/dsp/floatbits.hpp"
#include "common/gui/toolkit/init.hpp"
#include "common/gui/toolkit/platform/x11frame.hpp"
#include "source/vst3/controller.hpp"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace Steinberg {
namespace Synth {
namespace Lv2 {
namespace {

// The toolkit starts with the first panel and ends with the last (the binary stays loaded).
int openPanels = 0;

class Ui : public Vst::IComponentHandler {
public:
  static LV2UI_Handle instantiate(const LV2UI_Descriptor *, const char *pluginUri,
                                  const char *bundlePath, LV2UI_Write_Function write,
                                  LV2UI_Controller host, LV2UI_Widget *widget,
                                  const LV2_Feature *const *features);
  virtual ~Ui();

  void portEvent(uint32_t port, uint32_t size, uint32_t format, const void *buffer);
  int idle();

  // The controller's edits go to the host.
  tresult PLUGIN_API beginEdit(Vst::ParamID id) override;
  tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue normalized) override;
  tresult PLUGIN_API endEdit(Vst::ParamID id) override;
  tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }

  // Owned by the UI; the controller only borrows it.
  tresult PLUGIN_API queryInterface(const TUID iid, void **obj) override
  {
    if (FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler::iid)
        || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
      *obj = static_cast<Vst::IComponentHandler *>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }

private:
  Ui(LV2UI_Write_Function write, LV2UI_Controller host) : write(write), host(host) {}
  bool open(void *parent, double scale, LV2UI_Widget *widget);
  void mapUris(const LV2_URID_Map &map);
  void show(uint32_t port, float value);
  void portValues(uint32_t size, const void *buffer);
  const uint8_t *vectorOf(const LV2_Atom &atom, uint32_t childType, uint32_t &count) const;

  LV2UI_Write_Function write;
  LV2UI_Controller host;
  const LV2UI_Resize *resize = nullptr;
  const LV2UI_Touch *touch = nullptr;
  Controller *controller = nullptr;
  IPlugView *view = nullptr;
  Vst::VSTGUIEditor *editor = nullptr;
  bool toolkitStarted = false;

  struct Urids {
    uint32_t eventTransfer = 0, object = 0, vector = 0, integer = 0, real = 0;
    uint32_t portValues = 0, portIndicesKey = 0, portValuesKey = 0;
  } urid;

  // What the panel wrote last per port, so that the host's echo of it changes nothing, and
  // the ports the user is moving now, which the host's older values must not pull back.
  std::array<uint32_t, controlPortCount> writtenBits{};
  std::array<bool, controlPortCount> written{};
  std::array<bool, controlPortCount> editing{};
};

LV2UI_Handle Ui::instantiate(const LV2UI_Descriptor *, const char *pluginUri,
                             const char *bundlePath, LV2UI_Write_Function write,
                             LV2UI_Controller host, LV2UI_Widget *widget,
                             const LV2_Feature *const *features)
{
  if (!pluginUri || std::strcmp(pluginUri, Lv2::pluginUri) != 0 || !write || !widget)
    return nullptr;
  void *parent = const_cast<void *>(feature(features, LV2_UI__parent));
  auto *map = static_cast<const LV2_URID_Map *>(feature(features, LV2_URID__map));
  if (!parent || !map) return nullptr;

  // The host's scale factor, when it gives one.
  double scale = 1.0;
  const uint32_t scaleKey = map->map(map->handle, LV2_UI__scaleFactor);
  const uint32_t floatType = map->map(map->handle, LV2_ATOM__Float);
  const uint32_t doubleType = map->map(map->handle, LV2_ATOM__Double);
  for (auto *o = static_cast<const LV2_Options_Option *>(feature(features, LV2_OPTIONS__options));
       o && o->key; ++o) {
    if (o->key != scaleKey || !o->value) continue;
    if (o->type == floatType && o->size == sizeof(float))
      scale = double(*static_cast<const float *>(o->value));
    else if (o->type == doubleType && o->size == sizeof(double))
      scale = *static_cast<const double *>(o->value);
  }

  std::unique_ptr<Ui> ui(new (std::nothrow) Ui(write, host));
  if (!ui) return nullptr;
  ui->resize = static_cast<const LV2UI_Resize *>(feature(features, LV2_UI__resize));
  ui->touch = static_cast<const LV2UI_Touch *>(feature(features, LV2_UI__touch));
  ui->mapUris(*map);
  if (openPanels++ == 0) VSTGUI::init(nullptr, bundlePath ? bundlePath : "");
  ui->toolkitStarted = true;
  try {
    if (!ui->open(parent, scale, widget)) return nullptr;
  } catch (...) {
    return nullptr;
  }
  return ui.release();
}

bool Ui::open(void *parent, double scale, LV2UI_Widget *widget)
{
  controller = new Controller();
  if (controller->initialize(nullptr) != kResultOk) return false;
  controller->setComponentHandler(this);
  view = controller->createView(Vst::ViewType::kEditor);
  if (!view) return false;
  editor = dynamic_cast<Vst::VSTGUIEditor *>(view);
  if (!editor) return false;
  // Set before the window exists, so it is made at its size.
  if (scale != 1.0) editor->setContentScaleFactor(IPlugViewContentScaleSupport::ScaleFactor(scale));
  if (view->attached(parent, kPlatformTypeX11EmbedWindowID) != kResultOk) return false;
  auto *frame = editor->getFrame();
  const uint32_t window = frame ? VSTGUI::X11Frame::getWindowId(frame->getPlatformFrame()) : 0;
  if (window == 0) return false;
  // The host takes the X window id in the widget pointer.
  *widget = reinterpret_cast<LV2UI_Widget>(uintptr_t(window)); // NOLINT(performance-no-int-to-ptr)
  ViewRect size;
  view->getSize(&size);
  if (resize && resize->ui_resize)
    resize->ui_resize(resize->handle, size.getWidth(), size.getHeight());
  return true;
}

Ui::~Ui()
{
  if (view) {
    view->removed();
    view->release(); // the editor leaves the controller's list
  }
  if (controller) {
    controller->setComponentHandler(nullptr);
    controller->terminate();
    controller->release();
  }
  if (toolkitStarted && --openPanels == 0) VSTGUI::exit();
}

void Ui::mapUris(const LV2_URID_Map &map)
{
  auto id = [&](const char *uri) { return map.map(map.handle, uri); };
  urid.eventTransfer = id(LV2_ATOM__eventTransfer);
  urid.object = id(LV2_ATOM__Object);
  urid.vector = id(LV2_ATOM__Vector);
  urid.integer = id(LV2_ATOM__Int);
  urid.real = id(LV2_ATOM__Float);
  urid.portValues = id(portValuesUri);
  urid.portIndicesKey = id(portIndicesKeyUri);
  urid.portValuesKey = id(portValuesKeyUri);
}

void Ui::portEvent(uint32_t port, uint32_t size, uint32_t format, const void *buffer)
{
  if (!buffer || !controller) return;
  if (port == notifyPort && format == urid.eventTransfer && format != 0) {
    portValues(size, buffer);
    return;
  }
  if (port >= controlPortCount || format != 0 || size != sizeof(float)) return;
  float value;
  std::memcpy(&value, buffer, sizeof(value));
  show(port, value);
}

// The elements of a vector atom of 4-byte `childType` children, or null.
const uint8_t *Ui::vectorOf(const LV2_Atom &atom, uint32_t childType, uint32_t &count) const
{
  if (atom.type != urid.vector || atom.size < sizeof(LV2_Atom_Vector_Body)) return nullptr;
  const auto &body = reinterpret_cast<const LV2_Atom_Vector &>(atom).body;
  if (body.child_type != childType || body.child_size != 4) return nullptr;
  count = (atom.size - uint32_t(sizeof(LV2_Atom_Vector_Body))) / 4;
  return reinterpret_cast<const uint8_t *>(&body + 1);
}

// A message of the notify port. Anything cut short, of another kind or out of range is left
// alone; a message never reads past the size the host gave.
void Ui::portValues(uint32_t size, const void *buffer)
{
  if (size < sizeof(LV2_Atom_Object)) return;
  const auto &object = *static_cast<const LV2_Atom_Object *>(buffer);
  if (object.atom.type != urid.object || object.atom.size > size - sizeof(LV2_Atom)
      || object.atom.size < sizeof(LV2_Atom_Object_Body) || object.body.otype != urid.portValues)
    return;
  const auto *at = reinterpret_cast<const uint8_t *>(&object.body + 1);
  const auto *end = reinterpret_cast<const uint8_t *>(&object.body) + object.atom.size;
  const uint8_t *indices = nullptr, *values = nullptr;
  uint32_t indexCount = 0, valueCount = 0;
  while (size_t(end - at) >= sizeof(LV2_Atom_Property_Body)) {
    const auto &property = *reinterpret_cast<const LV2_Atom_Property_Body *>(at);
    const size_t rest = size_t(end - at) - sizeof(LV2_Atom_Property_Body);
    if (property.value.size > rest) return;
    if (property.key == urid.portIndicesKey)
      indices = vectorOf(property.value, urid.integer, indexCount);
    else if (property.key == urid.portValuesKey)
      values = vectorOf(property.value, urid.real, valueCount);
    const size_t step = (size_t(property.value.size) + 7) & ~size_t(7); // atoms end on 8 bytes
    if (step > rest) break;
    at += sizeof(LV2_Atom_Property_Body) + step;
  }
  if (!indices || !values) return;
  for (uint32_t i = 0; i < std::min(indexCount, valueCount); ++i) {
    int32_t port;
    float value;
    std::memcpy(&port, indices + size_t(i) * 4, sizeof(port));
    std::memcpy(&value, values + size_t(i) * 4, sizeof(value));
    if (port >= 0 && uint32_t(port) < controlPortCount) show(uint32_t(port), value);
  }
}

void Ui::show(uint32_t port, float value)
{
  if (editing[port]) return;
  if (written[port] && writtenBits[port] == SomeDSP::bitsOf(value)) return;
  written[port] = false;
  controller->setParamNormalized(port, PortValue::normalizedOf(port, double(value)));
}

int Ui::idle()
{
  if (editor) editor->idle();
  return 0;
}

tresult PLUGIN_API Ui::beginEdit(Vst::ParamID id)
{
  if (id >= controlPortCount) return kInvalidArgument;
  editing[id] = true;
  if (touch && touch->touch) touch->touch(touch->handle, id, true);
  return kResultOk;
}

tresult PLUGIN_API Ui::performEdit(Vst::ParamID id, Vst::ParamValue normalized)
{
  if (id >= controlPortCount) return kInvalidArgument;
  const float value = float(PortValue::ofNormalized(id, normalized));
  written[id] = true;
  writtenBits[id] = SomeDSP::bitsOf(value);
  write(host, id, sizeof(float), 0, &value);
  return kResultOk;
}

tresult PLUGIN_API Ui::endEdit(Vst::ParamID id)
{
  if (id >= controlPortCount) return kInvalidArgument;
  editing[id] = false;
  if (touch && touch->touch) touch->touch(touch->handle, id, false);
  return kResultOk;
}

Ui &self(LV2UI_Handle h) { return *static_cast<Ui *>(h); }

const LV2UI_Idle_Interface idleInterface = {[](LV2UI_Handle h) { return self(h).idle(); }};

const void *extensionData(const char *uri)
{
  if (uri && std::strcmp(uri, LV2_UI__idleInterface) == 0) return &idleInterface;
  return nullptr;
}

const LV2UI_Descriptor descriptor = {
  uiUri,
  Ui::instantiate,
  [](LV2UI_Handle h) { delete &self(h); },
  [](LV2UI_Handle h, uint32_t port, uint32_t size, uint32_t format, const void *buffer) {
    self(h).portEvent(port, size, format, buffer);
  },
  extensionData,
};

} // namespace
} // namespace Lv2
} // namespace Synth
} // namespace Steinberg

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor *lv2ui_descriptor(uint32_t index)
{
  return index == 0 ? &Steinberg::Synth::Lv2::descriptor : nullptr;
}
