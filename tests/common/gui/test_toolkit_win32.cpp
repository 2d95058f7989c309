// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows frame in a real window: input synthesized through the system's input queue.
#include "common/gui/toolkit/platform/win32frame.hpp"
#include "common/gui/toolkit/vstgui.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

using namespace VSTGUI;

namespace {

struct NoEditor : VSTGUIEditorInterface {
  void beginEdit(int32_t) override {}
  void endEdit(int32_t) override {}
};

// Writes down what reaches it and counts its drawings.
struct Recorder : CView {
  Recorder(const CRect &r, std::vector<std::string> &log) : CView(r), log(log)
  {
    setWantsFocus(true);
  }
  void draw(CDrawContext *c) override
  {
    ++draws;
    c->setFillColor(CColor(0, 128, 255));
    c->drawRect(CRect(0, 0, getWidth(), getHeight()), kDrawFilled);
    setDirty(false);
  }
  void note(Event &e, std::string s)
  {
    log.push_back(std::move(s));
    e.consumed = true;
  }
  static std::string at(const CPoint &p)
  {
    return " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
  }
  void onMouseDownEvent(MouseDownEvent &e) override
  {
    std::string b = e.buttonState.isLeft() ? "left" : e.buttonState.isMiddle() ? "middle" : "?";
    if (e.modifiers.has(ModifierKey::Shift)) b += "+shift";
    note(e, "down " + b + at(e.mousePosition));
  }
  void onMouseMoveEvent(MouseMoveEvent &e) override
  {
    if (e.buttonState.isLeft()) note(e, "drag" + at(e.mousePosition));
  }
  void onMouseUpEvent(MouseUpEvent &e) override { note(e, "up" + at(e.mousePosition)); }
  void onMouseExitEvent(MouseExitEvent &e) override { note(e, "exit"); }
  void onMouseWheelEvent(MouseWheelEvent &e) override
  {
    note(e, "wheel " + std::to_string(e.deltaY));
  }
  void onKeyboardEvent(KeyboardEvent &e) override
  {
    if (e.type != EventType::KeyDown || e.character == 0) return; // Shift alone types nothing
    std::string s = "key " + std::string(1, char(e.character));
    if (e.modifiers.has(ModifierKey::Shift)) s += "+shift";
    note(e, s);
  }
  std::vector<std::string> &log;
  int draws = 0;
};

struct Listener : IControlListener {
  std::vector<float> values;
  void valueChanged(CControl *c) override { values.push_back(c->getValue()); }
};

void pump(int milliseconds = 50)
{
  const DWORD end = GetTickCount() + DWORD(milliseconds);
  do {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    Sleep(1);
  } while (int(end - GetTickCount()) > 0);
}

// Real input: the pointer moves to a point of `window` and the buttons and keys go through
// the system, as a user's would.
void moveTo(HWND window, int x, int y)
{
  POINT p{x, y};
  ClientToScreen(window, &p);
  SetCursorPos(p.x, p.y);
  pump();
}

void send(std::initializer_list<INPUT> inputs)
{
  std::vector<INPUT> list(inputs);
  SendInput(UINT(list.size()), list.data(), sizeof(INPUT));
  pump();
}

INPUT mouse(DWORD flags, DWORD data = 0)
{
  INPUT i = {};
  i.type = INPUT_MOUSE;
  i.mi.dwFlags = flags;
  i.mi.mouseData = data;
  return i;
}

INPUT key(WORD vk, bool up = false)
{
  INPUT i = {};
  i.type = INPUT_KEYBOARD;
  i.ki.wVk = vk;
  i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return i;
}

LRESULT CALLBACK hostProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// The host's window, which the frame opens in.
struct HostWindow {
  HWND hwnd = nullptr;
  HostWindow()
  {
    WNDCLASSW c = {};
    c.lpfnWndProc = hostProc;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = L"VantrelTestHost";
    RegisterClassW(&c);
    hwnd = CreateWindowExW(0, c.lpszClassName, L"host", WS_POPUP | WS_VISIBLE, 50, 50, 300, 200,
                           nullptr, nullptr, c.hInstance, nullptr);
    SetForegroundWindow(hwnd);
    pump();
  }
  ~HostWindow() { DestroyWindow(hwnd); }
};

struct Win32FrameFixture : ::testing::Test {
  HostWindow host;
  NoEditor editor;
  SharedPointer<CFrame> frame = makeOwned<CFrame>(CRect(0, 0, 300, 200), &editor);
  std::vector<std::string> log;
  HWND window = nullptr;
  void SetUp() override
  {
    ASSERT_NE(host.hwnd, nullptr);
    ASSERT_TRUE(frame->open(host.hwnd, PlatformType::kHWND));
    window = static_cast<HWND>(Win32Frame::getWindow(frame->getPlatformFrame()));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetParent(window), host.hwnd);
  }
  void TearDown() override { frame = nullptr; }
};

TEST_F(Win32FrameFixture, PaintsAndTakesTheMouseTheWheelAndKeysFromTheSystem)
{
  auto view = new Recorder(CRect(10, 10, 110, 110), log);
  frame->addView(view);
  frame->idle();
  pump();
  EXPECT_GE(view->draws, 1);
  const int drawn = view->draws;
  view->invalid();
  frame->idle();
  EXPECT_GT(view->draws, drawn);

  moveTo(window, 20, 20);
  send({mouse(MOUSEEVENTF_LEFTDOWN)});
  moveTo(window, 200, 150); // captured: still the view's
  send({mouse(MOUSEEVENTF_LEFTUP)});
  moveTo(window, 30, 40);
  send({key(VK_SHIFT), mouse(MOUSEEVENTF_MIDDLEDOWN), mouse(MOUSEEVENTF_MIDDLEUP),
        key(VK_SHIFT, true)});
  send({mouse(MOUSEEVENTF_WHEEL, DWORD(-WHEEL_DELTA))});
  frame->setFocusView(view);
  send({key('E'), key('E', true), key(VK_SHIFT), key('R'), key('R', true), key(VK_SHIFT, true),
        key(VK_OEM_COMMA), key(VK_OEM_COMMA, true)});
  std::vector<std::string> expected{
    "down left 20,20", "drag 200,150", "up 200,150", "exit", "down middle+shift 30,40",
    "up 30,40", "wheel -1.000000", "key e", "key r+shift", "key ,"};
  EXPECT_EQ(log, expected);
  // The pointer leaves the window: the view hears it.
  log.clear();
  moveTo(window, 20, 20);
  POINT outside{500, 500};
  SetCursorPos(outside.x, outside.y);
  pump(1000); // the system notices a pointer that left within its hover time
  EXPECT_EQ(log, std::vector<std::string>{"exit"});
}

TEST_F(Win32FrameFixture, AClickOpensTheOptionListAndAClickOnAnEntryChoosesIt)
{
  Listener listener;
  auto menu = new COptionMenu(CRect(10, 10, 90, 30), &listener, 14, nullptr, nullptr, kCheckStyle);
  for (auto s : {"Sustain", "Always", "Reset to 0"}) menu->addEntry(s);
  menu->setFont(makeOwned<CFontDesc>("Tinos", 12));
  frame->addView(menu);
  frame->idle();

  moveTo(window, 20, 20);
  send({mouse(MOUSEEVENTF_LEFTDOWN), mouse(MOUSEEVENTF_LEFTUP)});
  HWND list = static_cast<HWND>(Win32Frame::getPopupWindow(frame->getPlatformFrame()));
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(IsWindowVisible(list));
  RECT r, f;
  GetWindowRect(list, &r);
  GetWindowRect(window, &f);
  EXPECT_EQ(r.left - f.left, 10); // below the menu
  EXPECT_EQ(r.top - f.top, 30);
  // The third entry, then a click outside on the next opening.
  POINT third{20, 50};
  ClientToScreen(list, &third);
  SetCursorPos(third.x, third.y);
  pump();
  send({mouse(MOUSEEVENTF_LEFTDOWN), mouse(MOUSEEVENTF_LEFTUP)});
  EXPECT_EQ(Win32Frame::getPopupWindow(frame->getPlatformFrame()), nullptr);
  EXPECT_EQ(menu->getCurrentIndex(), 2);
  EXPECT_EQ(listener.values, std::vector<float>{2.0f});

  moveTo(window, 20, 20);
  send({mouse(MOUSEEVENTF_LEFTDOWN), mouse(MOUSEEVENTF_LEFTUP)});
  ASSERT_NE(Win32Frame::getPopupWindow(frame->getPlatformFrame()), nullptr);
  moveTo(window, 250, 150);
  send({mouse(MOUSEEVENTF_LEFTDOWN), mouse(MOUSEEVENTF_LEFTUP)});
  EXPECT_EQ(Win32Frame::getPopupWindow(frame->getPlatformFrame()), nullptr);
  EXPECT_EQ(menu->getCurrentIndex(), 2);
  EXPECT_EQ(listener.values.size(), 1u);

  // A list still open when the frame closes goes with it.
  moveTo(window, 20, 20);
  send({mouse(MOUSEEVENTF_LEFTDOWN), mouse(MOUSEEVENTF_LEFTUP)});
  list = static_cast<HWND>(Win32Frame::getPopupWindow(frame->getPlatformFrame()));
  ASSERT_NE(list, nullptr);
  frame = nullptr;
  EXPECT_FALSE(IsWindow(list));
}

TEST(Win32Frame, OpensAndClosesAHundredTimesAndSeveralAtOnce)
{
  HostWindow host;
  NoEditor editor;
  for (int i = 0; i < 100; ++i) {
    auto frame = makeOwned<CFrame>(CRect(0, 0, 100, 80), &editor);
    ASSERT_TRUE(frame->open(host.hwnd, PlatformType::kHWND)) << i;
    frame->idle();
  }
  std::vector<SharedPointer<CFrame>> frames;
  for (int i = 0; i < 3; ++i) {
    frames.push_back(makeOwned<CFrame>(CRect(0, 0, 100, 80), &editor));
    ASSERT_TRUE(frames.back()->open(host.hwnd, PlatformType::kHWND));
  }
  pump();
  HWND child = GetWindow(host.hwnd, GW_CHILD);
  int children = 0;
  for (; child; child = GetWindow(child, GW_HWNDNEXT)) ++children;
  EXPECT_EQ(children, 3);
  frames.clear();
  EXPECT_EQ(GetWindow(host.hwnd, GW_CHILD), nullptr);
  // Not a window: refused.
  auto frame = makeOwned<CFrame>(CRect(0, 0, 100, 80), &editor);
  EXPECT_FALSE(frame->open(nullptr, PlatformType::kHWND));
}

} // namespace
