// SPDX-License-Identifier: GPL-3.0-or-later
// Input events. Mouse positions are in frame coordinates (the window's top-left is 0, 0);
// a view that wants its own coordinates subtracts its rectangle's top-left corner.
#pragma once

#include "cpoint.hpp"

#include <cstdint>

namespace VSTGUI {

// Describes input as a small class hierarchy, where each concrete event sets its own type tag on
// construction. Receivers switch on that tag and cast to the matching class, so tag and class have
// to agree. Held keys and buttons travel as bit masks wrapped in small value types. A handler
// marks an event as used through the consumed flag in the base. The order of these enumerators
// matters, because isMouseEvent tests a range of them.
enum class EventType {
  Unknown,
  MouseDown,
  MouseMove,
  MouseUp,
  MouseCancel,
  MouseEnter,
  MouseExit,
  MouseWheel,
  KeyDown,
  KeyUp,
};

// One bit for each key, so several fit in one mask: Shift and Control together are 1 + 4 = 5.
enum class ModifierKey : uint32_t {
  None = 0,
  Shift = 1 << 0,
  Alt = 1 << 1,
  Control = 1 << 2,
  Super = 1 << 3,
};

struct Modifiers {
  uint32_t data = 0;

  constexpr Modifiers() = default;
  constexpr Modifiers(ModifierKey key) : data(static_cast<uint32_t>(key)) {}
  // True even when other keys are held too: a mask of 5 has Shift, though is(Shift) is false for
  // it. Asking for None gives false, as no bit can match.
  constexpr bool has(ModifierKey key) const { return (data & static_cast<uint32_t>(key)) != 0; }
  // True when `key` is held and nothing else.
  constexpr bool is(ModifierKey key) const { return data == static_cast<uint32_t>(key); }
  constexpr bool empty() const { return data == 0; }
  Modifiers &add(ModifierKey key)
  {
    data |= static_cast<uint32_t>(key);
    return *this;
  }
  Modifiers &remove(ModifierKey key)
  {
    data &= ~static_cast<uint32_t>(key);
    return *this;
  }
  void clear() { data = 0; }
  constexpr bool operator==(const Modifiers &o) const { return data == o.data; }
};
// Joins two plain keys into a mask. The result is a Modifiers, which this operator does not take,
// so a third key goes in through add.
constexpr Modifiers operator|(ModifierKey a, ModifierKey b)
{
  Modifiers m;
  m.data = static_cast<uint32_t>(a) | static_cast<uint32_t>(b);
  return m;
}

// Button bits start at 1 << 1, so Left is 2 and not 1; convert through the enumerators rather than
// from a button index.
enum class MouseButton : uint32_t {
  None = 0,
  Left = 1 << 1,
  Middle = 1 << 2,
  Right = 1 << 3,
  Fourth = 1 << 4,
  Fifth = 1 << 5,
};

struct MouseEventButtonState {
  uint32_t data = 0;

  constexpr MouseEventButtonState() = default;
  // Implicit, so a single MouseButton can be passed wherever a button state is expected.
  constexpr MouseEventButtonState(MouseButton b) : data(static_cast<uint32_t>(b)) {}
  // Exactly this button and no other.
  constexpr bool isLeft() const { return data == static_cast<uint32_t>(MouseButton::Left); }
  constexpr bool isMiddle() const { return data == static_cast<uint32_t>(MouseButton::Middle); }
  constexpr bool isRight() const { return data == static_cast<uint32_t>(MouseButton::Right); }
  constexpr bool has(MouseButton b) const { return (data & static_cast<uint32_t>(b)) != 0; }
  constexpr bool empty() const { return data == 0; }
  MouseEventButtonState &add(MouseButton b)
  {
    data |= static_cast<uint32_t>(b);
    return *this;
  }
  MouseEventButtonState &remove(MouseButton b)
  {
    data &= ~static_cast<uint32_t>(b);
    return *this;
  }
  void clear() { data = 0; }
  constexpr bool operator==(const MouseEventButtonState &o) const { return data == o.data; }
};

struct Event {
  explicit Event(EventType type) : type(type) {}
  // Virtual because events are handled through references to their bases.
  virtual ~Event() = default;
  EventType type;
  uint64_t timestamp = 0;
  bool consumed = false;
};

struct MousePositionEvent : Event {
  using Event::Event;
  CPoint mousePosition;
  Modifiers modifiers;
};

struct MouseEvent : MousePositionEvent {
  using MousePositionEvent::MousePositionEvent;
  MouseEventButtonState buttonState;
};

struct MouseDownUpMoveEvent : MouseEvent {
  using MouseEvent::MouseEvent;
  // Starts at 1, so a plain event counts as a single click unless its sender sets more.
  uint32_t clickCount = 1;
};

struct MouseDownEvent : MouseDownUpMoveEvent {
  MouseDownEvent() : MouseDownUpMoveEvent(EventType::MouseDown) {}
  // Delegates to the default constructor so that the type tag is set in one place; the fields are
  // filled in afterwards.
  MouseDownEvent(const CPoint &pos, MouseEventButtonState buttons, Modifiers mods = {})
    : MouseDownEvent()
  {
    mousePosition = pos;
    buttonState = buttons;
    modifiers = mods;
  }
};
struct MouseMoveEvent : MouseDownUpMoveEvent {
  MouseMoveEvent() : MouseDownUpMoveEvent(EventType::MouseMove) {}
  // Buttons may be left out here, unlike for down and up: a move with an empty state is one with
  // no button held.
  MouseMoveEvent(const CPoint &pos, MouseEventButtonState buttons = {}, Modifiers mods = {})
    : MouseMoveEvent()
  {
    mousePosition = pos;
    buttonState = buttons;
    modifiers = mods;
  }
};
struct MouseUpEvent : MouseDownUpMoveEvent {
  MouseUpEvent() : MouseDownUpMoveEvent(EventType::MouseUp) {}
  MouseUpEvent(const CPoint &pos, MouseEventButtonState buttons, Modifiers mods = {})
    : MouseUpEvent()
  {
    mousePosition = pos;
    buttonState = buttons;
    modifiers = mods;
  }
};
struct MouseEnterEvent : MouseEvent {
  MouseEnterEvent() : MouseEvent(EventType::MouseEnter) {}
};
struct MouseExitEvent : MouseEvent {
  MouseExitEvent() : MouseEvent(EventType::MouseExit) {}
};
// Derives from Event directly, so it carries no position, modifiers or buttons. It still counts in
// isMouseEvent, so a true result there does not permit a cast to MouseEvent.
struct MouseCancelEvent : Event {
  MouseCancelEvent() : Event(EventType::MouseCancel) {}
};

// One notch of a wheel is a distance of 1; positive deltaY is away from the user.
struct MouseWheelEvent : MousePositionEvent {
  // Has a position and modifiers but no button state, as it skips MouseEvent.
  MouseWheelEvent() : MousePositionEvent(EventType::MouseWheel) {}
  double deltaX = 0;
  double deltaY = 0;
};

enum class VirtualKey : uint32_t {
  None = 0,
  Back,
  Tab,
  Return,
  Escape,
  Space,
  End,
  Home,
  Left,
  Up,
  Right,
  Down,
  PageUp,
  PageDown,
  Insert,
  Delete,
};

// `character` is what the key types without Shift: letters arrive in lower case whether or
// not Shift is held; Shift is in `modifiers`.
struct KeyboardEvent : Event {
  // Both key directions share this class; pass KeyUp for a release, since the default is a press.
  explicit KeyboardEvent(EventType type = EventType::KeyDown) : Event(type) {}
  char32_t character = 0;
  VirtualKey virt = VirtualKey::None;
  Modifiers modifiers;
  bool isRepeat = false;
};

inline bool isMouseEvent(const Event &e)
{
  // Relies on the mouse types standing together in EventType, from MouseDown to MouseWheel. A new
  // mouse type must go between these two, and a type of another kind must not.
  return e.type >= EventType::MouseDown && e.type <= EventType::MouseWheel;
}

} // namespace VSTGUI
