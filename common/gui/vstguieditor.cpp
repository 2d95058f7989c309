// SPDX-License-Identifier: GPL-3.0-or-later
#include "vstguieditor.hpp"
#include "toolkit/platform/iplatformframe.hpp"
#include "toolkit/platform/offscreen.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(_WIN32)
  #include <windows.h>

  #include <map>
#endif

namespace Steinberg {
namespace Vst {

namespace {
// The host's modifier bits of onKeyDown / onKeyUp.
constexpr int16 hostShift = 1 << 0;
constexpr int16 hostAlternate = 1 << 1;
constexpr int16 hostCommand = 1 << 2;
constexpr int16 hostControl = 1 << 3;
} // namespace

#if defined(_WIN32)
// A thread timer of the user-interface thread: it ticks in whatever message loop runs there
// (the host's, or the owner's for an offscreen view).
class VSTGUIEditor::Timer {
public:
  Timer(VSTGUIEditor &editor, int32 milliseconds) : editor(editor)
  {
    id = SetTimer(nullptr, 0, UINT(milliseconds), &Timer::tick);
    // The callback is given only the id, so the map leads from it back to the object. An id of 0
    // means SetTimer failed; nothing is entered then, and startTimer drops the object.
    if (id) timers()[id] = this;
  }
  ~Timer()
  {
    if (!id) return;
    KillTimer(nullptr, id);
    timers().erase(id);
  }
  Timer(const Timer &) = delete;
  Timer &operator=(const Timer &) = delete;
  bool running() const { return id != 0; }

private:
  static std::map<UINT_PTR, Timer *> &timers()
  {
    static std::map<UINT_PTR, Timer *> t;
    return t;
  }
  static void CALLBACK tick(HWND, UINT, UINT_PTR id, DWORD)
  {
    auto it = timers().find(id);
    if (it != timers().end()) it->second->editor.idle();
  }

  VSTGUIEditor &editor;
  UINT_PTR id = 0;
};
#else
class VSTGUIEditor::Timer : public Linux::ITimerHandler {
public:
  explicit Timer(VSTGUIEditor &editor) : editor(editor) {}
  tresult PLUGIN_API queryInterface(const TUID iid, void **obj) override
  {
    if (FUnknownPrivate::iidEqual(iid, Linux::ITimerHandler::iid)
        || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
      *obj = static_cast<Linux::ITimerHandler *>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  // Owned by the editor; the run loop only borrows it between register and unregister.
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
  void PLUGIN_API onTimer() override { editor.idle(); }

  VSTGUIEditor &editor;
  // The loop that accepted the timer, or null. stopTimer unregisters from this one, which stays
  // right even if config.runLoop has changed since.
  Linux::IRunLoop *loop = nullptr;
};
#endif

VSTGUIEditor::VSTGUIEditor(EditController *controller, ViewRect *size)
  : EditorView(controller, size)
{
}

VSTGUIEditor::~VSTGUIEditor()
{
  stopTimer();
  detachOffscreenTarget();
  // Leave the controller's list while this object is still whole: the controller drops its
  // toolkit reference here, which must not reach a half-destroyed editor from the SDK base's
  // destructor (that one calls again and finds nothing).
  if (controller) controller->editorDestroyed(this);
}

// Zero or less turns the timer off. A call before the view is attached does no harm: outside
// Windows there is no run loop to register with, and idle returns while there is no frame.
void VSTGUIEditor::setIdleRate(int32 milliseconds)
{
  idleRate = milliseconds > 0 ? milliseconds : 0;
  stopTimer();
  startTimer();
}

// Expects stopTimer to have run: outside Windows, replacing a registered timer would leave the run
// loop with a dangling pointer. If the timer is refused, the member is null again afterwards.
void VSTGUIEditor::startTimer()
{
#if defined(_WIN32)
  if (idleRate <= 0) return;
  timer = std::make_unique<Timer>(*this, idleRate);
  if (!timer->running()) timer.reset();
#else
  if (!config.runLoop || idleRate <= 0) return;
  timer = std::make_unique<Timer>(*this);
  if (config.runLoop->registerTimer(timer.get(), Linux::TimerInterval(idleRate)) == kResultOk)
    timer->loop = config.runLoop;
  else timer.reset();
#endif
}

// Unregisters before the object is freed, since its reference counting does not keep it alive for
// the run loop. May be called with no timer.
void VSTGUIEditor::stopTimer()
{
#if !defined(_WIN32)
  if (timer && timer->loop) timer->loop->unregisterTimer(timer.get());
#endif
  timer.reset();
}

// One timer step: the frame does its work first, then its picture is copied to the offscreen
// target, if there is one. frameCount rises only after a copy, so the target's owner can count
// them.
void VSTGUIEditor::idle()
{
  if (!frame) return;
  frame->idle();
  if (!offscreenTarget || !offscreenTarget->pixels) return;
  auto image = VSTGUI::getOffscreen(frame);
  if (!image) return;
  // The target's sizes are unsigned but readPixels is given ints: 3000000000 would turn negative,
  // so both are capped at 1073741824 first.
  image->readPixels(offscreenTarget->pixels, offscreenTarget->stride,
                    int(std::min<uint32>(offscreenTarget->width, 1u << 30)),
                    int(std::min<uint32>(offscreenTarget->height, 1u << 30)));
  ++offscreenTarget->frameCount;
}

// The tag is the parameter id in signed form, and the cast brings large ids back: -2 becomes
// 4294967294.
void VSTGUIEditor::beginEdit(int32_t index)
{
  if (controller) controller->beginEdit(ParamID(index));
}

void VSTGUIEditor::endEdit(int32_t index)
{
  if (controller) controller->endEdit(ParamID(index));
}

tresult PLUGIN_API VSTGUIEditor::isPlatformTypeSupported(FIDString type)
{
  if (!type) return kResultFalse;
#if defined(_WIN32)
  if (std::strcmp(type, kPlatformTypeHWND) == 0) return kResultTrue;
#elif defined(__linux__)
  if (std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0) return kResultTrue;
#endif
  if (std::strcmp(type, VSTGUI::kPlatformTypeOffscreen) == 0) return kResultTrue;
  return kResultFalse;
}

// The run loop is set before open because startTimer needs it. The target learns of the view only
// after open has succeeded, so a failed attempt leaves its view and pointer fields as they were.
// The type is known not to be null once isPlatformTypeSupported has accepted it.
tresult PLUGIN_API VSTGUIEditor::attached(void *parent, FIDString type)
{
  if (isPlatformTypeSupported(type) != kResultTrue) return kResultFalse;
  if (frame) return kResultFalse;
  bool offscreen = std::strcmp(type, VSTGUI::kPlatformTypeOffscreen) == 0;
  config.runLoop = nullptr;
#if !defined(_WIN32)
  if (plugFrame) {
    Linux::IRunLoop *loop = nullptr;
    if (plugFrame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void **>(&loop))
          == kResultOk
        && loop) {
      config.runLoop = loop;
      loop->release(); // the host's frame keeps it alive while we are attached
    }
  }
#endif
  // For an offscreen view the parent is an OffscreenTarget and not a window, so open gets null in
  // its place. A null target is accepted: the view opens and idle copies nothing.
  offscreenTarget = offscreen ? static_cast<OffscreenTarget *>(parent) : nullptr;
#if defined(_WIN32)
  constexpr auto nativeType = VSTGUI::PlatformType::kHWND;
#else
  constexpr auto nativeType = VSTGUI::PlatformType::kX11EmbedWindowID;
#endif
  auto platformType = offscreen ? VSTGUI::PlatformType::kOffscreen : nativeType;
  if (!open(offscreen ? nullptr : parent, platformType)) {
    stopTimer();
    offscreenTarget = nullptr;
    return kResultFalse;
  }
  if (offscreenTarget) {
    offscreenTarget->view = this;
    offscreenTarget->pointer = &VSTGUIEditor::offscreenPointer;
  }
  return EditorView::attached(parent, type);
}

// The timer stops before close, so that no tick comes in while the frame is taken down.
tresult PLUGIN_API VSTGUIEditor::removed()
{
  stopTimer();
  close();
  detachOffscreenTarget();
  config.runLoop = nullptr;
  return EditorView::removed();
}

// Clears the target's fields only if it still names this view, as it may have been given to
// another view since. With pointer null, its owner has no function left to call.
void VSTGUIEditor::detachOffscreenTarget()
{
  if (offscreenTarget && offscreenTarget->view == this) {
    offscreenTarget->pointer = nullptr;
    offscreenTarget->view = nullptr;
  }
  offscreenTarget = nullptr;
}

void VSTGUIEditor::setPanelSize(const ViewRect &size)
{
  panelSize = size;
  const double f = config.scaleFactor;
  setRect(ViewRect(0, 0, VSTGUI::scaledSize(size.getWidth(), f),
                   VSTGUI::scaledSize(size.getHeight(), f)));
}

tresult PLUGIN_API VSTGUIEditor::setContentScaleFactor(ScaleFactor factor)
{
  if (!std::isfinite(factor) || factor <= 0) return kInvalidArgument;
  // Clamped before the comparison, so a factor beyond the limit, sent twice, changes nothing the
  // second time. The new factor must be stored before setPanelSize, which reads it.
  const double f = std::clamp(double(factor), minScale, maxScale);
  if (f == config.scaleFactor) return kResultOk;
  config.scaleFactor = f;
  setPanelSize(panelSize);
  // Before the view is attached the host reads the size itself; only an open view asks.
  if (frame && frame->getPlatformFrame()) {
    frame->getPlatformFrame()->setScaleFactor(f);
    if (plugFrame) {
      ViewRect size = getRect();
      plugFrame->resizeView(this, &size);
    }
  }
  return kResultOk;
}

// Called through the target's function pointer, so it is static and finds the editor from the
// target. A target without a view, or one this editor no longer holds, gets false.
bool VSTGUIEditor::offscreenPointer(OffscreenTarget *target, int32 type, double x, double y,
                                    int32 buttons, int32 modifiers)
{
  if (!target || !target->view) return false;
  auto editor = static_cast<VSTGUIEditor *>(target->view);
  if (editor->offscreenTarget != target || !editor->frame) return false;
  VSTGUI::MouseEventButtonState state;
  if (buttons & 1) state.add(VSTGUI::MouseButton::Left);
  if (buttons & 2) state.add(VSTGUI::MouseButton::Middle);
  if (buttons & 4) state.add(VSTGUI::MouseButton::Right);
  VSTGUI::Modifiers keys;
  if (modifiers & hostShift) keys.add(VSTGUI::ModifierKey::Shift);
  if (modifiers & hostAlternate) keys.add(VSTGUI::ModifierKey::Alt);
  if (modifiers & hostControl) keys.add(VSTGUI::ModifierKey::Control);
  if (modifiers & hostCommand) keys.add(VSTGUI::ModifierKey::Super);
  // The target's pixels are device pixels; the panel's are larger by the scale factor.
  const double f = editor->config.scaleFactor;
  // At factor 1.5, x 300 in the target is 200 in the panel.
  const VSTGUI::CPoint where(x / f, y / f);
  switch (type) {
    case OffscreenTarget::pointerDown:
      return VSTGUI::Offscreen::mouseDown(*editor->frame, where, state, keys);
    case OffscreenTarget::pointerMove:
      return VSTGUI::Offscreen::mouseMove(*editor->frame, where, state, keys);
    case OffscreenTarget::pointerUp:
      return VSTGUI::Offscreen::mouseUp(*editor->frame, where, state, keys);
    default: return false; // unknown kinds are ignored, never guessed at
  }
}

// Capital letters are lowered, so 'A' arrives as 'a' and Shift only as a modifier. The result
// tells the host whether the frame used the key; without a frame it is false.
tresult VSTGUIEditor::keyEvent(VSTGUI::EventType type, char16 key, int16 modifiers)
{
  if (!frame) return kResultFalse;
  VSTGUI::KeyboardEvent event(type);
  char32_t c = char32_t(key);
  if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  event.character = c;
  if (modifiers & hostShift) event.modifiers.add(VSTGUI::ModifierKey::Shift);
  if (modifiers & hostAlternate) event.modifiers.add(VSTGUI::ModifierKey::Alt);
  if (modifiers & hostControl) event.modifiers.add(VSTGUI::ModifierKey::Control);
  if (modifiers & hostCommand) event.modifiers.add(VSTGUI::ModifierKey::Super);
  frame->platformOnEvent(event);
  return event.consumed ? kResultTrue : kResultFalse;
}

// The second argument is not passed on, so a key that comes without a character reaches the frame
// as character 0.
tresult PLUGIN_API VSTGUIEditor::onKeyDown(char16 key, int16, int16 modifiers)
{
  return keyEvent(VSTGUI::EventType::KeyDown, key, modifiers);
}

tresult PLUGIN_API VSTGUIEditor::onKeyUp(char16 key, int16, int16 modifiers)
{
  return keyEvent(VSTGUI::EventType::KeyUp, key, modifiers);
}

} // namespace Vst
} // namespace Steinberg
