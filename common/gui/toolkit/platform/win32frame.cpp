// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32frame.hpp"
#include "d2ddevice.hpp"
#include "drawregion.hpp"
#include "popupdraw.hpp"
#include "../coptionmenu.hpp"

#include <windowsx.h>

#include <algorithm>
#include <cmath>

namespace VSTGUI {

namespace {

using Platform::ComPtr;

const wchar_t *frameClass = L"VantrelEditorFrame";
const wchar_t *popupClass = L"VantrelEditorPopup";

// Finds the module that holds this very function, which in a plug-in is the library and not the
// host's program. The reference count stays unchanged, so the handle needs no `FreeLibrary`.
HINSTANCE moduleInstance()
{
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS
                       | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&moduleInstance), &module);
  return module;
}

// Per-monitor DPI awareness for the windows made while it lives, where the system has it
// (Windows 10 1607 and later); the panel then keeps its pixels sharp instead of being
// stretched by the system.
class DpiAwareScope {
public:
  DpiAwareScope()
  {
    using Set = DPI_AWARENESS_CONTEXT(WINAPI *)(DPI_AWARENESS_CONTEXT);
    // Looked up at run time because a direct import would keep the module from loading on systems
    // without the function. `set` then stays null and the scope does nothing.
    set = reinterpret_cast<Set>(reinterpret_cast<void *>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
    if (set) previous = set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    // A null result means the system refused the newer context, so the older per-monitor one is
    // tried. If that is refused too, `previous` stays null and the destructor restores nothing.
    if (set && !previous) previous = set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
  }
  ~DpiAwareScope()
  {
    if (set && previous) set(previous);
  }

private:
  DPI_AWARENESS_CONTEXT(WINAPI *set)(DPI_AWARENESS_CONTEXT) = nullptr;
  DPI_AWARENESS_CONTEXT previous = nullptr;
};

// For messages that carry no key flags. `GetKeyState` sets the high bit of a held key, which makes
// its result negative, and it tells the state as of the message being handled, not of this
// instant.
Modifiers currentModifiers()
{
  Modifiers m;
  if (GetKeyState(VK_SHIFT) < 0) m.add(ModifierKey::Shift);
  if (GetKeyState(VK_CONTROL) < 0) m.add(ModifierKey::Control);
  if (GetKeyState(VK_MENU) < 0) m.add(ModifierKey::Alt);
  if (GetKeyState(VK_LWIN) < 0 || GetKeyState(VK_RWIN) < 0) m.add(ModifierKey::Super);
  return m;
}

// The buttons of a mouse message's key flags; Shift and Control from the same flags.
MouseEventButtonState buttonsOf(WPARAM keys)
{
  MouseEventButtonState b;
  if (keys & MK_LBUTTON) b.add(MouseButton::Left);
  if (keys & MK_MBUTTON) b.add(MouseButton::Middle);
  if (keys & MK_RBUTTON) b.add(MouseButton::Right);
  return b;
}

// The mouse flags have no bit for Alt, so that one is asked of the keyboard state.
Modifiers modifiersOf(WPARAM keys)
{
  Modifiers m;
  if (keys & MK_SHIFT) m.add(ModifierKey::Shift);
  if (keys & MK_CONTROL) m.add(ModifierKey::Control);
  if (GetKeyState(VK_MENU) < 0) m.add(ModifierKey::Alt);
  return m;
}

// What the key types without Shift: letters in lower case, as the other back ends report.
char32_t characterOf(WPARAM virtualKey)
{
  // The mask drops the top bit, which marks a dead key, and leaves its plain character. Keys
  // without a character give 0, as do control characters such as those of Enter and Escape.
  UINT c = MapVirtualKeyW(UINT(virtualKey), MAPVK_VK_TO_CHAR) & 0x7fffffff;
  if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  if (c < 0x20 || c == 0x7f) return 0;
  return char32_t(c);
}

// A window drawn with its own Direct2D target, made again when the device is lost.
class Surface {
public:
  // `width` x `height` device pixels; `scale` device pixels per frame unit.
  std::unique_ptr<Platform::IDrawDevice> begin(HWND hwnd, int width, int height, double scale)
  {
    if (!target) {
      ID2D1Factory *factory = Platform::d2dFactory();
      if (!factory) return nullptr;
      // The target's units are frame units: 96 DPI at scale 1, whatever the monitor's own.
      const float dpi = float(96 * scale);
      const auto props = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_DEFAULT,
        D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE), dpi, dpi);
      const auto hwndProps = D2D1::HwndRenderTargetProperties(
        hwnd, D2D1::SizeU(UINT32(width), UINT32(height)), D2D1_PRESENT_OPTIONS_NONE);
      // Size and DPI are fixed here and ignored while the target lives, so a change of either
      // needs `reset` first.
      if (FAILED(factory->CreateHwndRenderTarget(props, hwndProps, &target))) return nullptr;
    }
    // The device gets a bare pointer to the target and a callback that captures this object, so it
    // must not outlive the surface. A lost target is only dropped in the callback; the next
    // `begin` makes the new one.
    return std::make_unique<Platform::D2DDevice>(target.Get(), [this](HRESULT hr) {
      if (hr == HRESULT(D2DERR_RECREATE_TARGET)) target.Reset();
    });
  }
  void reset() { target.Reset(); }

private:
  ComPtr<ID2D1HwndRenderTarget> target;
};

class Frame;

// The window of one open list. A `Frame` owns it and it reports back through `Frame::finishPopup`,
// which destroys it, so its message handler must not touch a member after that call. It keeps its
// own copy of the list and the scale.
class Popup {
public:
  Popup(Frame &owner, const PopupList &list, double scale) : owner(owner), list(list), scale(scale)
  {
  }
  ~Popup()
  {
    if (hwnd) {
      // Cut the link to this object first: releasing the capture and destroying the window send
      // messages at once, and with the user data at 0 they go to the default handler instead of
      // back into `finishPopup`.
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      if (GetCapture() == hwnd) ReleaseCapture();
      DestroyWindow(hwnd);
    }
  }
  bool open(HWND frameWindow);
  static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  Frame &owner;
  PopupList list;
  double scale;
  HWND hwnd = nullptr;
  int width = 0; // device pixels
  int height = 0;
  // Row under the pointer, or -1 for none.
  int hover = -1;
  Surface surface;

private:
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  int rowAt(LPARAM lParam) const;
};

// The panel's child window. Window messages come in through `proc`, are turned into toolkit events
// in frame units by `handle` and go to `callback`; `invalidRect` and `paint` bring the picture the
// other way. Sizes and rectangles are kept in frame units and multiplied by `scale` only where
// they meet the system.
class Frame : public IPlatformFrame {
public:
  Frame(IPlatformFrameCallback *callback, const CRect &size, double scale)
    : callback(callback), width(int(size.getWidth())), height(int(size.getHeight())), scale(scale)
  {
  }
  ~Frame() override
  {
    // The list goes first, as it refers to this frame, and its `onResult` is not called. The user
    // data is cleared before the window is destroyed so that the last messages do not reach a
    // half-destroyed object.
    popup.reset();
    if (hwnd) {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      DestroyWindow(hwnd);
    }
  }

  bool init(HWND parent);

  PlatformType getType() const override { return PlatformType::kHWND; }
  void invalidRect(const CRect &rect) override
  {
    CRect r = rect;
    r.makeIntegral().bound(CRect(0, 0, width, height));
    if (r.isEmpty()) return;
    // Kept in frame units beside the system's own update region, so that `idle` can tell whether
    // anything waits to be drawn.
    invalidRegion.unite(r);
    // Rounded outwards so that partly covered pixels are drawn too: at scale 1.5 the span 1 to 3
    // is 1.5 to 4.5 in device pixels and becomes 1 to 5.
    RECT w{LONG(std::floor(r.left * scale)), LONG(std::floor(r.top * scale)),
           LONG(std::ceil(r.right * scale)), LONG(std::ceil(r.bottom * scale))};
    InvalidateRect(hwnd, &w, FALSE);
  }
  void idle() override
  {
    // `UpdateWindow` sends WM_PAINT straight to `handle` instead of leaving it until the message
    // queue is empty, so a busy host does not hold up the drawing.
    if (!invalidRegion.isEmpty()) UpdateWindow(hwnd);
  }
  bool showPopup(const PopupList &list) override;
  void closePopup() override { finishPopup(-1); }
  void setScaleFactor(double newScale) override
  {
    // An open list has the old scale in its own copy and in its window size, so it is closed, with
    // result -1, before the change.
    finishPopup(-1);
    scale = newScale;
    SetWindowPos(hwnd, nullptr, 0, 0, scaledSize(width, scale), scaledSize(height, scale),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The old target has the former size and DPI; the next paint makes one that fits.
    surface.reset();
    invalidRect(CRect(0, 0, width, height));
  }
  // A position of a mouse message in frame units.
  CPoint framePoint(int x, int y) const { return CPoint(x / scale, y / scale); }

  // The single way to end a list with a result; -1 means nothing was chosen. Without an open list
  // it does nothing.
  void finishPopup(int32_t index)
  {
    if (!popup) return;
    // `popup` is emptied before anything else happens, so a nested call finds no list and the
    // result is reported once. The list is copied because its window dies before `onResult` runs,
    // which lets that callback open another list.
    auto done = std::move(popup);
    PopupList list = done->list;
    done.reset();
    // The window height is rounded to whole pixels, so its last pixel row can count as one row
    // past the end. That gives -1 as well.
    if (index >= int32_t(list.entries.size())) index = -1;
    if (list.onResult) list.onResult(index);
  }

  static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  HWND hwnd = nullptr;
  std::unique_ptr<Popup> popup;

private:
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void paint();
  void mouseDown(MouseButton button, WPARAM wParam, LPARAM lParam);
  void mouseUp(MouseButton button, WPARAM wParam, LPARAM lParam);

  IPlatformFrameCallback *callback;
  int width; // frame units
  int height;
  double scale; // device pixels per frame unit
  CRect invalidRegion;
  Surface surface;
  bool trackingLeave = false;
  // True while this code itself gives up the capture, so that WM_CAPTURECHANGED is not taken for
  // an interrupted drag.
  bool releasingCapture = false;
  // Last pointer position in frame units; also the place of the release that `showPopup` reports.
  CPoint lastPointer;
};

void registerClasses()
{
  // Runs its body once per loaded module. The result of `RegisterClassExW` is not looked at:
  // without the class, making the window fails and `init` or `open` returns false.
  static bool done = false;
  if (done) return;
  WNDCLASSEXW c = {};
  c.cbSize = sizeof c;
  c.hInstance = moduleInstance();
  c.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  c.lpfnWndProc = &Frame::proc;
  c.lpszClassName = frameClass;
  // A class of the same name left by a module of ours that was unloaded is replaced.
  UnregisterClassW(frameClass, c.hInstance);
  RegisterClassExW(&c);
  c.lpfnWndProc = &Popup::proc;
  c.lpszClassName = popupClass;
  c.style = CS_DROPSHADOW;
  UnregisterClassW(popupClass, c.hInstance);
  RegisterClassExW(&c);
  done = true;
}

bool Frame::init(HWND parent)
{
  registerClasses();
  // A window keeps the DPI awareness its thread had when it was made, so the scope is needed only
  // around the creation.
  DpiAwareScope dpi;
  hwnd = CreateWindowExW(0, frameClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                         scaledSize(width, scale), scaledSize(height, scale), parent, nullptr,
                         moduleInstance(), nullptr);
  if (!hwnd) return false;
  // Messages sent during the creation find the user data still 0 and get the default handling from
  // `proc`.
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  invalidRect(CRect(0, 0, width, height));
  return true;
}

LRESULT CALLBACK Frame::proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
  // The window keeps its owner in its user data, as an integer.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  auto frame = reinterpret_cast<Frame *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!frame) return DefWindowProcW(hwnd, message, wParam, lParam);
  return frame->handle(message, wParam, lParam);
}

void Frame::paint()
{
  PAINTSTRUCT ps;
  // The begin and end pair marks the window as painted even when no target could be made; without
  // it the system would send WM_PAINT again and again.
  BeginPaint(hwnd, &ps);
  // The target keeps no earlier picture: each paint draws the whole window.
  invalidRegion = CRect(0, 0, width, height);
  drawInvalidRegion(
    callback,
    [this] {
      return surface.begin(hwnd, scaledSize(width, scale), scaledSize(height, scale), scale);
    },
    width, height, invalidRegion);
  EndPaint(hwnd, &ps);
}

void Frame::mouseDown(MouseButton button, WPARAM wParam, LPARAM lParam)
{
  // Set before the callback runs, because a handler may open a list from inside it and `showPopup`
  // then reads this position.
  lastPointer = framePoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  SetFocus(hwnd);
  // Moves and releases keep coming here while the button is held, even outside the window.
  SetCapture(hwnd);
  MouseDownEvent down(lastPointer, buttonsOf(wParam), modifiersOf(wParam));
  down.buttonState.add(button);
  down.timestamp = uint64_t(GetMessageTime());
  callback->platformOnEvent(down);
}

void Frame::mouseUp(MouseButton button, WPARAM wParam, LPARAM lParam)
{
  lastPointer = framePoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  // The flags of a release no longer hold the released button, so 0 means that the last one is up.
  // With left and right held, letting go of left leaves MK_RBUTTON set and the capture stays.
  if ((wParam & (MK_LBUTTON | MK_MBUTTON | MK_RBUTTON)) == 0 && GetCapture() == hwnd) {
    // `ReleaseCapture` sends WM_CAPTURECHANGED before it returns; the flag covers just that time.
    releasingCapture = true;
    ReleaseCapture();
    releasingCapture = false;
  }
  MouseUpEvent up(lastPointer, MouseEventButtonState(button), modifiersOf(wParam));
  up.timestamp = uint64_t(GetMessageTime());
  callback->platformOnEvent(up);
}

LRESULT Frame::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
  switch (message) {
    case WM_PAINT: paint(); return 0;
    case WM_ERASEBKGND: return 1; // the paint covers every pixel
    case WM_LBUTTONDOWN: mouseDown(MouseButton::Left, wParam, lParam); return 0;
    case WM_MBUTTONDOWN: mouseDown(MouseButton::Middle, wParam, lParam); return 0;
    case WM_RBUTTONDOWN: mouseDown(MouseButton::Right, wParam, lParam); return 0;
    case WM_LBUTTONUP: mouseUp(MouseButton::Left, wParam, lParam); return 0;
    case WM_MBUTTONUP: mouseUp(MouseButton::Middle, wParam, lParam); return 0;
    case WM_RBUTTONUP: mouseUp(MouseButton::Right, wParam, lParam); return 0;
    case WM_MOUSEMOVE: {
      // The system reports a leave once per request, so it is asked for again on the first move
      // after each one.
      if (!trackingLeave) {
        TRACKMOUSEEVENT t = {sizeof t, TME_LEAVE, hwnd, 0};
        trackingLeave = TrackMouseEvent(&t) != FALSE;
      }
      const CPoint where = framePoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      // Windows also sends moves when the pointer has not moved, for instance after windows change
      // under it. These are dropped unless a button is held.
      if (where == lastPointer && !(wParam & (MK_LBUTTON | MK_MBUTTON | MK_RBUTTON))) return 0;
      lastPointer = where;
      MouseMoveEvent move(where, buttonsOf(wParam), modifiersOf(wParam));
      move.timestamp = uint64_t(GetMessageTime());
      callback->platformOnEvent(move);
      return 0;
    }
    case WM_MOUSELEAVE:
      trackingLeave = false;
      // A place outside the window, so that a pointer coming back to the spot it left still counts
      // as moved.
      lastPointer = CPoint(-1, -1);
      // With the capture held a drag is going on and its moves still arrive, so the leave is not
      // passed on.
      if (GetCapture() != hwnd) callback->platformOnMouseLeave();
      return 0;
    case WM_CAPTURECHANGED:
      // Taken by someone else in the middle of a drag: the drag ends as if the pointer left.
      // The message names the window that took it in its integer argument.
      // NOLINTNEXTLINE(performance-no-int-to-ptr)
      if (!releasingCapture && HWND(lParam) != hwnd) callback->platformOnMouseLeave();
      return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ScreenToClient(hwnd, &p); // wheel positions are on the screen
      MouseWheelEvent w;
      w.mousePosition = framePoint(p.x, p.y);
      w.modifiers = modifiersOf(GET_KEYSTATE_WPARAM(wParam));
      // One notch (WHEEL_DELTA) is a distance of 1; finer wheels send fractions.
      const double distance = double(GET_WHEEL_DELTA_WPARAM(wParam)) / WHEEL_DELTA;
      if (message == WM_MOUSEWHEEL) w.deltaY = distance;
      else w.deltaX = distance;
      callback->platformOnEvent(w);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
      const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
      KeyboardEvent key(down ? EventType::KeyDown : EventType::KeyUp);
      key.character = characterOf(wParam);
      key.modifiers = currentModifiers();
      // Bit 30 tells that the key was already down before this message, which is how auto-repeat
      // shows itself.
      key.isRepeat = down && (lParam & (1 << 30)) != 0;
      key.timestamp = uint64_t(GetMessageTime());
      callback->platformOnEvent(key);
      if (key.consumed) return 0;
      break; // the host's window may want what the panel does not take
    }
    // Without this answer a dialog as host would keep Tab, Enter and the arrow keys for its own
    // navigation.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    case WM_MOUSEACTIVATE: return MA_ACTIVATE;
    default: break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// False, with nothing opened, when a list is already open, when there are no entries or when the
// window cannot be made. Otherwise it returns at once and the choice arrives later through the
// list's `onResult`.
bool Frame::showPopup(const PopupList &list)
{
  if (popup || list.entries.empty()) return false;
  popup = std::make_unique<Popup>(*this, list, scale);
  if (!popup->open(hwnd)) {
    popup.reset();
    return false;
  }
  // The press that opened the list is released on the list: end it on the frame now.
  releasingCapture = true;
  if (GetCapture() == hwnd) ReleaseCapture();
  releasingCapture = false;
  MouseUpEvent up(lastPointer, MouseEventButtonState(MouseButton::Left));
  callback->platformOnEvent(up);
  return true;
}

bool Popup::open(HWND frameWindow)
{
  width = scaledSize(std::max(1.0, list.width), scale);
  // At least one frame unit each way, so a list with no width or row height still gets a valid
  // window.
  height = scaledSize(std::max(1.0, list.entryHeight * double(list.entries.size())), scale);
  POINT p{LONG(std::lround(list.position.x * scale)), LONG(std::lround(list.position.y * scale))};
  ClientToScreen(frameWindow, &p);
  // Keep the list on the monitor that shows the frame.
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(MonitorFromWindow(frameWindow, MONITOR_DEFAULTTONEAREST), &info)) {
    const RECT &m = info.rcWork;
    // A list that would pass the bottom of the work area moves up by its own height, but not above
    // the top: with bottom 1040, a top edge at 1000 and height 100 it opens at 900. Sideways it is
    // pushed in just far enough.
    if (p.y + height > m.bottom) p.y = std::max<LONG>(m.top, p.y - height);
    if (p.x + width > m.right) p.x = std::max<LONG>(m.left, m.right - width);
  }
  DpiAwareScope dpi;
  // Owned by the host's top-level window, so it stays above it. The no-activate style, together
  // with the way it is shown and the answer to WM_MOUSEACTIVATE, leaves the keyboard focus where
  // it was.
  hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, popupClass, L"",
                         WS_POPUP, p.x, p.y, width, height, GetAncestor(frameWindow, GA_ROOT),
                         nullptr, moduleInstance(), nullptr);
  if (!hwnd) return false;
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  // The list takes the pointer: a press outside it dismisses it.
  SetCapture(hwnd);
  return true;
}

LRESULT CALLBACK Popup::proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
  // NOLINTNEXTLINE(performance-no-int-to-ptr): as the frame's window
  auto popup = reinterpret_cast<Popup *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!popup) return DefWindowProcW(hwnd, message, wParam, lParam);
  return popup->handle(message, wParam, lParam);
}

// -1 outside the window, which happens because the capture also brings presses from elsewhere. At
// scale 1.5 with rows of 20 units, y = 70 is 46.7 units and falls in row 2.
int Popup::rowAt(LPARAM lParam) const
{
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  if (x < 0 || x >= width || y < 0 || y >= height) return -1;
  return int(y / scale / list.entryHeight);
}

LRESULT Popup::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      // The context and the device end with this block, before `EndPaint`. Without a target the
      // list is just not drawn this time.
      if (auto device = surface.begin(hwnd, width, height, scale)) {
        const CRect bounds(0, 0, width / scale, height / scale); // frame units
        CDrawContext context(device.get(), bounds);
        drawPopupList(context, list, hover, bounds.getWidth(), bounds.getHeight());
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEMOVE: {
      const int row = rowAt(lParam);
      // Redraws only when another row is reached, not for each pixel moved.
      if (row != hover) {
        hover = row;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
      owner.finishPopup(rowAt(lParam)); // destroys this object
      return 0;
    case WM_KEYDOWN:
      owner.finishPopup(-1); // any key closes the list
      return 0;
    case WM_CAPTURECHANGED:
      // The capture went to another window, so presses outside would no longer arrive here; the
      // list closes without a choice.
      if (HWND(lParam) != hwnd) owner.finishPopup(-1); // NOLINT(performance-no-int-to-ptr)
      return 0;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    default: break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

std::unique_ptr<IPlatformFrame> Win32Frame::create(IPlatformFrameCallback *callback,
                                                   const CRect &size, void *parent, double scale)
{
  HWND window = static_cast<HWND>(parent);
  if (!window || !IsWindow(window)) return nullptr;
  auto frame = std::make_unique<Frame>(callback, size, scale);
  // A frame whose window could not be made is destroyed here; its handle is still null, so the
  // destructor leaves the system alone.
  if (!frame->init(window)) return nullptr;
  return frame;
}

void *Win32Frame::getWindow(const IPlatformFrame *frame)
{
  // The cast gives null for a null frame and for a frame of another back end, so both kinds of
  // caller get null back.
  auto f = dynamic_cast<const Frame *>(frame);
  return f ? f->hwnd : nullptr;
}

void *Win32Frame::getPopupWindow(const IPlatformFrame *frame)
{
  auto f = dynamic_cast<const Frame *>(frame);
  return f && f->popup ? f->popup->hwnd : nullptr;
}

} // namespace VSTGUI
