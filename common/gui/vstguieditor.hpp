// SPDX-License-Identifier: GPL-3.0-or-later
// The plug-in view that carries a toolkit frame: opened when the host attaches it to a parent
// window, closed when removed, and idled on a timer of the host's run loop.
#pragma once

#include "toolkit/cbaseobject.hpp"
#include "toolkit/cframe.hpp"
#include "toolkit/vstguieditorinterface.hpp"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

#include <memory>

namespace Steinberg {
namespace Vst {

// In-memory target of the offscreen platform type, passed as the `parent` of `attached`.
// The view copies its image there after each redraw: 32-bit pixels, premultiplied ARGB in
// native byte order, `stride` bytes per row. The caller owns the buffer.
struct OffscreenTarget {
  uint32 width = 0;
  uint32 height = 0;
  uint32 stride = 0;
  unsigned char *pixels = nullptr;
  uint32 frameCount = 0; // incremented at each copy

  // Pointer input from whoever owns the target, as a window system would deliver it. Filled
  // in by the view while attached, null otherwise. `type`: 0 press, 1 move, 2 release;
  // `buttons`: bit 0 left, 1 middle, 2 right; `modifiers`: the host bits of onKeyDown.
  // Positions are in view pixels. Returns whether a widget took the event.
  enum PointerType : int32 { pointerDown = 0, pointerMove = 1, pointerUp = 2 };
  bool (*pointer)(OffscreenTarget *target, int32 type, double x, double y, int32 buttons,
                  int32 modifiers) = nullptr;
  void *view = nullptr; // the view's own, for `pointer`
};

class VSTGUIEditor : public EditorView,
                     public IPlugViewContentScaleSupport,
                     public VSTGUI::VSTGUIEditorInterface,
                     public VSTGUI::CBaseObject {
public:
  VSTGUIEditor(EditController *controller, ViewRect *size = nullptr);
  ~VSTGUIEditor() override;

  virtual bool open(void *parent, const VSTGUI::PlatformType &platformType) = 0;
  virtual void close() = 0;

  // Idles the frame every `milliseconds` on the host's run loop (when it offers one).
  void setIdleRate(int32 milliseconds);
  int32 getIdleRate() const { return idleRate; }
  // One idle step: redraws what is invalid. The timer calls it; without a run loop (offscreen)
  // the owner calls it.
  virtual void idle();

  void beginEdit(int32_t index) override;
  void endEdit(int32_t index) override;

  tresult PLUGIN_API isPlatformTypeSupported(FIDString type) SMTG_OVERRIDE;
  tresult PLUGIN_API attached(void *parent, FIDString type) SMTG_OVERRIDE;
  tresult PLUGIN_API removed() SMTG_OVERRIDE;
  tresult PLUGIN_API onKeyDown(char16 key, int16 keyCode, int16 modifiers) SMTG_OVERRIDE;
  tresult PLUGIN_API onKeyUp(char16 key, int16 keyCode, int16 modifiers) SMTG_OVERRIDE;

  // The host's scale factor (device pixels per panel pixel), limited to `minScale` to
  // `maxScale`; the view's size becomes the panel's times the factor and the panel is redrawn
  // at it. An attached view asks the host for the new size through its frame's resizeView.
  // Refused when not finite or not positive.
  tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) SMTG_OVERRIDE;
  double getContentScaleFactor() const { return config.scaleFactor; }
  static constexpr double minScale = 0.5;
  static constexpr double maxScale = 4;

  // The toolkit's count on an editor is kept apart from the host's: an editor's life is the
  // host's reference (the controller and the editor's own widgets only borrow it, so neither
  // can keep the other alive in a cycle).
  void remember() override { ++toolkitReferences; }
  void forget() override { --toolkitReferences; }
  int32_t getNbReference() const override { return toolkitReferences; }

  OBJ_METHODS(VSTGUIEditor, EditorView)
  DEFINE_INTERFACES
  DEF_INTERFACE(IPlugViewContentScaleSupport)
  END_DEFINE_INTERFACES(EditorView)
  REFCOUNT_METHODS(EditorView)

protected:
  const VSTGUI::PlatformFrameConfig *platformConfig() const { return &config; }
  // The panel's own size, before scaling.
  void setPanelSize(const ViewRect &size);
  Linux::IRunLoop *runLoop() const { return config.runLoop; }

private:
  class Timer;
  void startTimer();
  void stopTimer();
  tresult keyEvent(VSTGUI::EventType type, char16 key, int16 modifiers);
  static bool offscreenPointer(OffscreenTarget *target, int32 type, double x, double y,
                               int32 buttons, int32 modifiers);
  void detachOffscreenTarget();

  VSTGUI::PlatformFrameConfig config;
  ViewRect panelSize;
  OffscreenTarget *offscreenTarget = nullptr;
  int32 idleRate = 0;
  std::unique_ptr<Timer> timer;
  int32_t toolkitReferences = 1;
};

} // namespace Vst
} // namespace Steinberg
