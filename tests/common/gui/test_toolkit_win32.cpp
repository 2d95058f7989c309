// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows frame in a real window: input synthesized through the system's input queue.
#include "common/gui/toolkit/platform/win32frame.hpp"
#include "common/gui/toolkit/vstgui.hpp"
#include "tests/support/toolkitfakes.hpp"
#include "tests/support/win32session.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

using namespace VSTGUI;
using VantrelTest::EditLog;
using VantrelTest::ValueLog;

namespace {

// Writes down what reaches it and counts its drawings.
struct Recorder : CView {
  // The log is kept by reference, so it has to outlive the view. The fixture sees to that by
  // dropping the frame in TearDown.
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
  // Logging and consuming go together: an event that a handler leaves out of the log also stays
  // unconsumed, such as a move without the left button.
  void note(Event &e, std::string s)
  {
    log.push_back(std::move(s));
    e.consumed = true;
  }
  // The leading space lets the result follow a word directly, and fractions are cut off: "up" and
  // the point 30,40 give "up 30,40".
  static std::string at(const CPoint &p)
  {
    return " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
  }
  void onMouseDownEvent(MouseDownEvent &e) override
  {
    // A press with neither the left nor the middle button logs as "?", so it shows up in the
    // comparison instead of passing as one of them.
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
    // std::to_string writes six decimals, hence "wheel -1.000000" for one notch down.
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

// Synthesized input arrives through the message queue, so the handlers run only while messages are
// dispatched. The queue is emptied at least once, then again after each short sleep until the time
// is up.
void pump(int milliseconds = 50)
{
  // The loop tests the signed difference, which survives the tick count wrapping to zero: with an
  // end of 20 and a count of 0xFFFFFFF0 the difference is still 36.
  const DWORD end = GetTickCount() + DWORD(milliseconds);
  do {
    MSG m;
    // The null window takes the messages of all windows of this thread: the host, the frame and an
    // open list.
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
  VantrelTest::placePointer(window, x, y);
  pump();
}

// The handlers have had time to run when this returns, so a test can check results directly after
// it.
void send(std::initializer_list<INPUT> inputs)
{
  VantrelTest::sendInputs(inputs);
  pump();
}

using VantrelTest::keyInput;
using VantrelTest::mouseInput;

// The host's window, which the frame opens in.
struct HostWindow : VantrelTest::Win32HostWindow {
  HostWindow() : Win32HostWindow(50, 50, 300, 200) { pump(); }
};

struct Win32FrameFixture : ::testing::Test {
  HostWindow host;
  EditLog editor;
  SharedPointer<CFrame> frame = makeOwned<CFrame>(CRect(0, 0, 300, 200), &editor);
  std::vector<std::string> log;
  HWND window = nullptr;
  // A fatal failure here keeps the test body from running, so the tests can use `window` without
  // checking it.
  void SetUp() override
  {
    ASSERT_NE(host.hwnd, nullptr);
    ASSERT_TRUE(frame->open(host.hwnd, PlatformType::kHWND));
    window = static_cast<HWND>(Win32Frame::getWindow(frame->getPlatformFrame()));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetParent(window), host.hwnd);
  }
  // Members are destroyed in reverse order, so `log` would go before `frame`, while a Recorder in
  // the frame still refers to it. Dropping the frame here closes it while log, editor and host all
  // exist.
  void TearDown() override { frame = nullptr; }
};

TEST_F(Win32FrameFixture, PaintsAndTakesTheMouseTheWheelAndKeysFromTheSystem)
{
  auto view = new Recorder(CRect(10, 10, 110, 110), log);
  frame->addView(view);
  frame->idle();
  pump();
  EXPECT_GE(view->draws, 1);
  // The system may ask for paintings of its own, so the count reached so far is the base for the
  // next check.
  const int drawn = view->draws;
  view->invalid();
  // There is no pump here: idle itself has to paint what was marked invalid.
  frame->idle();
  EXPECT_GT(view->draws, drawn);

  // Positions are logged in the frame's coordinates, not the view's: the view starts at 10,10, yet
  // this press is logged at 20,20.
  moveTo(window, 20, 20);
  send({mouseInput(MOUSEEVENTF_LEFTDOWN)});
  moveTo(window, 200, 150); // captured: still the view's
  // The release ends the capture outside the view, so "exit" follows "up" and not the drag that
  // left the view's bounds.
  send({mouseInput(MOUSEEVENTF_LEFTUP)});
  moveTo(window, 30, 40);
  // Shift is released in the same batch, or the wheel and the first key would arrive with it held.
  send({keyInput(VK_SHIFT), mouseInput(MOUSEEVENTF_MIDDLEDOWN), mouseInput(MOUSEEVENTF_MIDDLEUP),
        keyInput(VK_SHIFT, true)});
  send({mouseInput(MOUSEEVENTF_WHEEL, DWORD(-WHEEL_DELTA))});
  frame->setFocusView(view);
  send({keyInput('E'), keyInput('E', true), keyInput(VK_SHIFT), keyInput('R'), keyInput('R', true),
        keyInput(VK_SHIFT, true), keyInput(VK_OEM_COMMA), keyInput(VK_OEM_COMMA, true)});
  std::vector<std::string> expected{
    "down left 20,20", "drag 200,150",    "up 200,150", "exit",        "down middle+shift 30,40",
    "up 30,40",        "wheel -1.000000", "key e",      "key r+shift", "key ,"};
  EXPECT_EQ(log, expected);
  // The pointer leaves the window: the view hears it.
  log.clear();
  moveTo(window, 20, 20);
  // Screen coordinates, unlike the points given to moveTo.
  POINT outside{500, 500};
  SetCursorPos(outside.x, outside.y);
  pump(1000); // the system notices a pointer that left within its hover time
  EXPECT_EQ(log, std::vector<std::string>{"exit"});
}

TEST_F(Win32FrameFixture, AClickOpensTheOptionListAndAClickOnAnEntryChoosesIt)
{
  ValueLog listener;
  auto menu = new COptionMenu(CRect(10, 10, 90, 30), &listener, 14, nullptr, nullptr, kCheckStyle);
  for (auto s : {"Sustain", "Always", "Reset to 0"}) menu->addEntry(s);
  menu->setFont(makeOwned<CFontDesc>("Tinos", 12));
  frame->addView(menu);
  frame->idle();

  moveTo(window, 20, 20);
  send({mouseInput(MOUSEEVENTF_LEFTDOWN), mouseInput(MOUSEEVENTF_LEFTUP)});
  HWND list = static_cast<HWND>(Win32Frame::getPopupWindow(frame->getPlatformFrame()));
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(IsWindowVisible(list));
  RECT r, f;
  GetWindowRect(list, &r);
  GetWindowRect(window, &f);
  // Both rectangles are in screen coordinates, so the differences are offsets within the frame: 10
  // is the menu's left edge and 30 its bottom.
  EXPECT_EQ(r.left - f.left, 10); // below the menu
  EXPECT_EQ(r.top - f.top, 30);
  // The third entry, then a click outside on the next opening.
  moveTo(list, 20, 50);
  send({mouseInput(MOUSEEVENTF_LEFTDOWN), mouseInput(MOUSEEVENTF_LEFTUP)});
  EXPECT_EQ(Win32Frame::getPopupWindow(frame->getPlatformFrame()), nullptr);
  EXPECT_EQ(menu->getCurrentIndex(), 2);
  // This menu sends the plain index as its value, 2 for the third entry.
  EXPECT_EQ(listener.values, std::vector<float>{2.0f});

  moveTo(window, 20, 20);
  send({mouseInput(MOUSEEVENTF_LEFTDOWN), mouseInput(MOUSEEVENTF_LEFTUP)});
  ASSERT_NE(Win32Frame::getPopupWindow(frame->getPlatformFrame()), nullptr);
  moveTo(window, 250, 150);
  send({mouseInput(MOUSEEVENTF_LEFTDOWN), mouseInput(MOUSEEVENTF_LEFTUP)});
  EXPECT_EQ(Win32Frame::getPopupWindow(frame->getPlatformFrame()), nullptr);
  EXPECT_EQ(menu->getCurrentIndex(), 2);
  // Closing the list by a click elsewhere sends no value, so the count stays at the one from the
  // earlier choice.
  EXPECT_EQ(listener.values.size(), 1u);

  // A list still open when the frame closes goes with it.
  moveTo(window, 20, 20);
  send({mouseInput(MOUSEEVENTF_LEFTDOWN), mouseInput(MOUSEEVENTF_LEFTUP)});
  list = static_cast<HWND>(Win32Frame::getPopupWindow(frame->getPlatformFrame()));
  ASSERT_NE(list, nullptr);
  frame = nullptr;
  EXPECT_FALSE(IsWindow(list));
}

TEST(Win32Frame, OpensAndClosesAHundredTimesAndSeveralAtOnce)
{
  HostWindow host;
  EditLog editor;
  for (int i = 0; i < 100; ++i) {
    // The frame goes out of scope at the end of each pass, so its window is closed before the next
    // one opens.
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
  // Exactly three also shows that the hundred frames before left no window behind.
  EXPECT_EQ(VantrelTest::childCount(host.hwnd), 3);
  frames.clear();
  // Nothing is pumped before this check: the windows have to be gone as soon as the frames are.
  EXPECT_EQ(GetWindow(host.hwnd, GW_CHILD), nullptr);
  // Not a window: refused.
  auto frame = makeOwned<CFrame>(CRect(0, 0, 100, 80), &editor);
  EXPECT_FALSE(frame->open(nullptr, PlatformType::kHWND));
}

} // namespace
