// SPDX-License-Identifier: GPL-3.0-or-later
// The host's side of a window session on Windows: its window, and input that goes through
// the system's input queue, as a user's would.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <vector>

namespace VantrelTest {

// A host's top-level window, shown and brought to the front; destroyed with the object.
class Win32HostWindow {
public:
  Win32HostWindow(int x, int y, int width, int height)
  {
    WNDCLASSW c = {};
    c.lpfnWndProc = proc;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = L"VantrelTestHost";
    RegisterClassW(&c); // fails harmlessly when an earlier window registered it
    hwnd = CreateWindowExW(0, c.lpszClassName, L"host", WS_POPUP | WS_VISIBLE, x, y, width, height,
                           nullptr, nullptr, c.hInstance, nullptr);
    SetForegroundWindow(hwnd);
  }
  ~Win32HostWindow() { DestroyWindow(hwnd); }
  Win32HostWindow(const Win32HostWindow &) = delete;
  Win32HostWindow &operator=(const Win32HostWindow &) = delete;

  HWND hwnd = nullptr;

private:
  static LRESULT CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l)
  {
    return DefWindowProcW(h, m, w, l);
  }
};

inline int childCount(HWND parent)
{
  int n = 0;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++n;
  return n;
}

// Moves the system's pointer to (x, y) of `window`'s client area.
inline void placePointer(HWND window, int x, int y)
{
  POINT p{x, y};
  ClientToScreen(window, &p);
  SetCursorPos(p.x, p.y);
}

inline INPUT mouseInput(DWORD flags, DWORD data = 0)
{
  INPUT i = {};
  i.type = INPUT_MOUSE;
  i.mi.dwFlags = flags;
  i.mi.mouseData = data;
  return i;
}

inline INPUT keyInput(WORD vk, bool up = false)
{
  INPUT i = {};
  i.type = INPUT_KEYBOARD;
  i.ki.wVk = vk;
  i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return i;
}

inline void sendInputs(std::initializer_list<INPUT> inputs)
{
  std::vector<INPUT> list(inputs);
  SendInput(UINT(list.size()), list.data(), sizeof(INPUT));
}

} // namespace VantrelTest
