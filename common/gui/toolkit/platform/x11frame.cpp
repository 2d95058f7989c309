// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11frame.hpp"
#include "cairodevice.hpp"
#include "popupdraw.hpp"
#include "../cdrawcontext.hpp"
#include "../coptionmenu.hpp"

#include "pluginterfaces/gui/iplugview.h"

#include <cairo-xcb.h>
#include <cairo.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace VSTGUI {

namespace {

using namespace Steinberg;

// Runs an editor as a child window on an X display: xcb carries windows and input, cairo draws,
// and frames on the same display share one Connection. Connection::dispatch reads the events,
// started by the host's run loop or a frame's idle step, finds the frame through the routes table
// and lets it turn them into toolkit events for the callback. Areas marked through invalidRect are
// painted by redraw into a backing image and copied to the window. An open pop-up list is a second
// window of the same frame and takes its input until finishPopup. A frame is usable only after
// init has succeeded.
xcb_visualtype_t *findVisual(xcb_screen_t *screen, xcb_visualid_t id, uint8_t *depthOut)
{
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
      if (v.data->visual_id == id) {
        *depthOut = d.data->depth;
        return v.data;
      }
    }
  }
  return nullptr;
}

Modifiers modifiersFromState(uint16_t state)
{
  Modifiers m;
  if (state & XCB_MOD_MASK_SHIFT) m.add(ModifierKey::Shift);
  if (state & XCB_MOD_MASK_CONTROL) m.add(ModifierKey::Control);
  if (state & XCB_MOD_MASK_1) m.add(ModifierKey::Alt);
  if (state & XCB_MOD_MASK_4) m.add(ModifierKey::Super);
  return m;
}

// X gives the state from before the event, so a press does not include its own button and a
// release still does. handle therefore adds the pressed button itself and builds the release from
// the detail alone.
MouseEventButtonState buttonsFromState(uint16_t state)
{
  MouseEventButtonState b;
  if (state & XCB_BUTTON_MASK_1) b.add(MouseButton::Left);
  if (state & XCB_BUTTON_MASK_2) b.add(MouseButton::Middle);
  if (state & XCB_BUTTON_MASK_3) b.add(MouseButton::Right);
  return b;
}

MouseButton buttonFromDetail(uint8_t detail)
{
  switch (detail) {
    case 1: return MouseButton::Left;
    case 2: return MouseButton::Middle;
    case 3: return MouseButton::Right;
    default: return MouseButton::None;
  }
}

class Frame;

// One X connection per process, shared by every frame on the same display and closed with
// the last of them. cairo keeps a device per xcb connection, keyed by its address; the device
// is finished before the connection closes, or a later connection at the same address would
// meet the stale one (and its screens) and abort.
class Connection : public std::enable_shared_from_this<Connection>,
                   public Linux::IEventHandler {
public:
  static std::shared_ptr<Connection> acquire();
  ~Connection();
  Connection(const Connection &) = delete;
  Connection &operator=(const Connection &) = delete;

  xcb_connection_t *get() const { return conn; }
  xcb_screen_t *getScreen() const { return screen; }
  xkb_keymap *getKeymap() const { return keymap; }
  bool broken() const { return !conn || xcb_connection_has_error(conn); }

  // Keeps the cairo device of the connection (taken from its first surface) for the close.
  void adoptDevice(cairo_surface_t *surface);
  // Which frame gets the events of `window` (its own window and its pop-up list).
  void route(xcb_window_t window, Frame *frame);
  void unroute(Frame *frame);
  void unroute(xcb_window_t window);
  // Reads every waiting event and hands each to the frame of its window.
  void dispatch();
  // The connection's descriptor is watched once per host run loop, however many frames
  // share it (a run loop may refuse a descriptor twice).
  void watch(Linux::IRunLoop *loop);
  void unwatch(Linux::IRunLoop *loop);

  // Owned by its frames; the run loops only borrow it.
  tresult PLUGIN_API queryInterface(const TUID iid, void **obj) override
  {
    if (FUnknownPrivate::iidEqual(iid, Linux::IEventHandler::iid)
        || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
      *obj = static_cast<Linux::IEventHandler *>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
  void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override;

private:
  Connection() = default;
  bool open();

  xcb_connection_t *conn = nullptr;
  xcb_screen_t *screen = nullptr;
  std::string display;
  cairo_device_t *device = nullptr;
  xkb_context *xkbContext = nullptr;
  xkb_keymap *keymap = nullptr;
  // A frame has one entry for its window and a second while its pop-up list is open. The frames
  // are not owned: ~Frame must remove its entries, or dispatch would call a dead frame.
  std::vector<std::pair<xcb_window_t, Frame *>> routes;
  struct Watch {
    Linux::IRunLoop *loop;
    int frames;
    bool registered;
  };
  std::vector<Watch> watches;
};

class Frame : public IPlatformFrame {
public:
  Frame(IPlatformFrameCallback *callback, Linux::IRunLoop *runLoop, double scale)
    : callback(callback), runLoop(runLoop), scale(scale)
  {
  }
  ~Frame() override;

  bool init(const CRect &size, xcb_window_t parent);

  PlatformType getType() const override { return PlatformType::kX11EmbedWindowID; }
  void invalidRect(const CRect &rect) override;
  void idle() override;
  bool showPopup(const PopupList &list) override;
  void closePopup() override { finishPopup(-1); }
  void setScaleFactor(double scale) override;

  xcb_window_t window = 0;

private:
  // width and height are in pixels, while the list's own measures are in frame units; hover is the
  // entry under the pointer, or -1 for none.
  struct Popup {
    xcb_window_t window = 0;
    cairo_surface_t *surface = nullptr;
    PopupList list;
    int hover = -1;
    int width = 0;
    int height = 0;
  };

  friend class Connection;
  void processEvents();
  void handle(xcb_generic_event_t *event);
  void handlePopup(xcb_generic_event_t *event);
  void redraw();
  void drawPopup();
  void finishPopup(int32_t index);
  char32_t characterOf(xcb_keycode_t code) const;
  // A window position in frame units.
  CPoint toFrame(int x, int y) const { return CPoint(x / scale, y / scale); }

  IPlatformFrameCallback *callback;
  Linux::IRunLoop *runLoop;
  // Shared ownership keeps conn and screen below valid, as both belong to the connection. Being a
  // member, it is released after the body of ~Frame, once the surfaces on it are gone.
  std::shared_ptr<Connection> connection;
  xcb_connection_t *conn = nullptr; // connection's, for short
  xcb_screen_t *screen = nullptr;
  xcb_visualtype_t *visual = nullptr;
  uint8_t depth = 0;
  double scale;
  int width = 0; // frame units; the window has width and height times the scale in pixels
  int height = 0;
  std::unique_ptr<ScaledImage> backing;
  cairo_surface_t *windowSurface = nullptr;
  CRect invalidRegion;
  CPoint lastPointer;
  bool watching = false;
  std::unique_ptr<Popup> popup;
};

// The order matters: the parent's visual is needed to create the window, the window to make its
// cairo surface, and the surface to obtain the device the connection keeps. A false return may
// leave the object half set up; the destructor tests each part before it frees it.
bool Frame::init(const CRect &size, xcb_window_t parent)
{
  width = std::max(1, int(size.getWidth()));
  height = std::max(1, int(size.getHeight()));
  connection = Connection::acquire();
  if (!connection) return false;
  conn = connection->get();
  screen = connection->getScreen();

  // The child takes the parent's visual, so that any depth of parent works.
  auto attrs =
    xcb_get_window_attributes_reply(conn, xcb_get_window_attributes(conn, parent), nullptr);
  if (!attrs) return false;
  xcb_visualid_t visualId = attrs->visual;
  std::free(attrs);
  visual = findVisual(screen, visualId, &depth);
  if (!visual) return false;

  window = xcb_generate_id(conn);
  // The values below must follow the order of the mask's bits, lowest first. With no background
  // pixmap the server does not clear exposed areas before they are redrawn, which would flicker.
  uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK;
  uint32_t values[] = {
    XCB_BACK_PIXMAP_NONE,
    0,
    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE
      | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW
      | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_STRUCTURE_NOTIFY,
  };
  backing = std::make_unique<ScaledImage>(CAIRO_FORMAT_RGB24, width, height, scale);
  auto cookie = xcb_create_window_checked(
    conn, depth, window, parent, 0, 0, uint16_t(backing->pixelWidth),
    uint16_t(backing->pixelHeight), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visualId, mask, values);
  if (auto error = xcb_request_check(conn, cookie)) {
    std::free(error);
    window = 0;
    return false;
  }
  connection->route(window, this);

  windowSurface =
    cairo_xcb_surface_create(conn, window, visual, backing->pixelWidth, backing->pixelHeight);
  connection->adoptDevice(windowSurface);

  xcb_map_window(conn, window);
  xcb_flush(conn);
  invalidRegion = CRect(0, 0, width, height);
  if (runLoop) {
    connection->watch(runLoop);
    watching = true;
  }
  return true;
}

// The list goes first, while the window and routes still exist, then the watch, then the cairo
// surface before the X window it draws on. A list still open is told -1, so its onResult can run
// during destruction.
Frame::~Frame()
{
  finishPopup(-1);
  if (watching) connection->unwatch(runLoop);
  if (windowSurface) cairo_surface_destroy(windowSurface);
  backing.reset();
  if (connection) {
    connection->unroute(this);
    if (window) xcb_destroy_window(conn, window);
    xcb_flush(conn);
  }
  // The last frame's release closes the connection.
}

// The weak pointer lets the connection die with its last frame while later frames can still find
// it. A broken connection or a changed DISPLAY leads to a new one; frames on the old one keep it
// until they go. An unset DISPLAY is compared as an empty name. Returns null when opening fails.
std::shared_ptr<Connection> Connection::acquire()
{
  static std::weak_ptr<Connection> shared;
  const char *name = std::getenv("DISPLAY");
  auto existing = shared.lock();
  if (existing && !existing->broken() && existing->display == (name ? name : "")) return existing;
  std::shared_ptr<Connection> fresh(new Connection());
  fresh->display = name ? name : "";
  if (!fresh->open()) return nullptr;
  shared = fresh;
  return fresh;
}

// False when there is no server or no such screen; the destructor then frees what was made. The
// keyboard part may fail without failing the whole: keymap stays null and characterOf answers 0.
bool Connection::open()
{
  int screenNumber = 0;
  conn = xcb_connect(nullptr, &screenNumber);
  if (!conn || xcb_connection_has_error(conn)) return false;
  auto it = xcb_setup_roots_iterator(xcb_get_setup(conn));
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  screen = it.rem ? it.data : nullptr;
  if (!screen) return false;

  xkbContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (xkbContext
      && xkb_x11_setup_xkb_extension(
        conn, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
        XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
    int32_t device = xkb_x11_get_core_keyboard_device_id(conn);
    if (device >= 0)
      keymap =
        xkb_x11_keymap_new_from_device(xkbContext, conn, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
  }
  return true;
}

Connection::~Connection()
{
  if (keymap) xkb_keymap_unref(keymap);
  if (xkbContext) xkb_context_unref(xkbContext);
  if (device) {
    cairo_device_finish(device);
    cairo_device_destroy(device);
  }
  // xcb_connect returns an object even when it fails; it is freed the same way.
  if (conn) xcb_disconnect(conn);
}

void Connection::adoptDevice(cairo_surface_t *surface)
{
  if (device || !surface) return;
  // cairo_surface_get_device lends its pointer without a reference, so one is taken here and given
  // back in the destructor. It keeps the device alive, to be finished there after the surfaces are
  // destroyed.
  if (cairo_device_t *d = cairo_surface_get_device(surface)) device = cairo_device_reference(d);
}

void Connection::route(xcb_window_t window, Frame *frame) { routes.emplace_back(window, frame); }

void Connection::unroute(Frame *frame)
{
  routes.erase(
    std::remove_if(routes.begin(), routes.end(), [&](const auto &r) { return r.second == frame; }),
    routes.end());
}

void Connection::unroute(xcb_window_t window)
{
  routes.erase(
    std::remove_if(routes.begin(), routes.end(), [&](const auto &r) { return r.first == window; }),
    routes.end());
}

// The type decides where the window field lies. The top bit only marks an event sent by another
// client and is masked off. Errors, whose type is 0, and types not listed give 0, which dispatch
// drops.
xcb_window_t windowOf(const xcb_generic_event_t *event)
{
  switch (event->response_type & 0x7f) {
    case XCB_EXPOSE: return reinterpret_cast<const xcb_expose_event_t *>(event)->window;
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
    case XCB_MOTION_NOTIFY:
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
      // These four share their layout up to the event window.
      return reinterpret_cast<const xcb_button_press_event_t *>(event)->event;
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY: return reinterpret_cast<const xcb_enter_notify_event_t *>(event)->event;
    default: return 0;
  }
}

// A second frame on the same loop only raises the count. A refused registration is stored too, so
// that the counts stay paired with unwatch; the frames' idle step still reads the events then.
void Connection::watch(Linux::IRunLoop *loop)
{
  for (auto &w : watches)
    if (w.loop == loop) {
      ++w.frames;
      return;
    }
  const bool registered =
    loop->registerEventHandler(this, xcb_get_file_descriptor(conn)) == kResultOk;
  watches.push_back({loop, 1, registered});
}

void Connection::unwatch(Linux::IRunLoop *loop)
{
  for (auto it = watches.begin(); it != watches.end(); ++it)
    if (it->loop == loop) {
      if (--it->frames > 0) return;
      if (it->registered) loop->unregisterEventHandler(this);
      watches.erase(it);
      return;
    }
}

void Connection::onFDIsSet(Linux::FileDescriptor)
{
  // Handling an event can close the last frame, and with it the last other owner, yet routes is
  // read after dispatch returns.
  auto self = shared_from_this();
  dispatch();
  // Input shows at once, not at the next idle step. A frame closed by what it handled is
  // no longer in the list.
  for (size_t i = 0; i < routes.size(); ++i) routes[i].second->redraw();
}

void Connection::dispatch()
{
  // Keep this object alive while a frame that is handed an event might close its editor.
  auto self = shared_from_this();
  // xcb_poll_for_event does not block and returns null once nothing is waiting. The event is freed
  // at the end of each round, so a handler must not keep the pointer.
  while (auto event = xcb_poll_for_event(conn)) {
    const xcb_window_t target = windowOf(event);
    // Looked up afresh for each event, because the handler before may have closed a frame or
    // opened a list. The call comes after the search, so a handler may change routes without
    // upsetting the iteration.
    Frame *frame = nullptr;
    for (const auto &r : routes)
      if (target != 0 && r.first == target) frame = r.second;
    // Events of windows no frame owns any more are dropped.
    if (frame) frame->handle(event);
    std::free(event);
  }
}

void Frame::invalidRect(const CRect &rect)
{
  CRect r = rect;
  r.makeIntegral().bound(CRect(0, 0, width, height));
  invalidRegion.unite(r);
}

void Frame::idle()
{
  processEvents();
  redraw();
}

// The size in frame units stays and the pixels change: 400 by 300 units at 1.5 take 600 by 450.
// Backing image, X window and cairo surface must change together, since redraw copies pixel for
// pixel between them. Does nothing while there is no backing.
void Frame::setScaleFactor(double newScale)
{
  if (!backing || newScale == scale) return;
  scale = newScale;
  backing = std::make_unique<ScaledImage>(CAIRO_FORMAT_RGB24, width, height, scale);
  const uint32_t size[] = {uint32_t(backing->pixelWidth), uint32_t(backing->pixelHeight)};
  xcb_configure_window(conn, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  cairo_xcb_surface_set_size(windowSurface, backing->pixelWidth, backing->pixelHeight);
  xcb_flush(conn);
  invalidRect(CRect(0, 0, width, height));
}

// Draws into the backing first and copies afterwards, so no half-drawn state shows in the window.
// An empty result from drawInvalidRegion means there is nothing to copy.
void Frame::redraw()
{
  if (!backing) return;
  const CRect region = drawInvalidRegion(callback, backing->drawing, width, height, invalidRegion);
  if (region.isEmpty()) return;
  backing->flush();

  // The window's pixels under the region, whole pixels outwards.
  const double left = std::floor(region.left * scale), top = std::floor(region.top * scale);
  // At scale 1.5 a region from 1 to 3 units covers pixels 1.5 to 4.5 and is copied as 1 to 5, so
  // partly covered edge pixels are not left stale.
  const double right = std::ceil(region.right * scale), bottom = std::ceil(region.bottom * scale);
  cairo_t *cr = cairo_create(windowSurface);
  cairo_set_source_surface(cr, backing->pixels, 0, 0);
  cairo_rectangle(cr, left, top, right - left, bottom - top);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(windowSurface);
  xcb_flush(conn);
}

void Frame::processEvents()
{
  if (!connection) return;
  connection->dispatch();
  redraw();
}

// Reads level 0 of layout 0 whatever the current layout or Shift state is, so a key gives the same
// character with and without Shift. 0 means no character: no keymap, no symbol, or a control
// character such as Return.
char32_t Frame::characterOf(xcb_keycode_t code) const
{
  xkb_keymap *keymap = connection ? connection->getKeymap() : nullptr;
  if (!keymap) return 0;
  // The unshifted symbol: letters in lower case, Shift reported as a modifier only.
  const xkb_keysym_t *syms = nullptr;
  int n = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
  if (n <= 0) return 0;
  char32_t c = xkb_keysym_to_utf32(syms[0]);
  if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  if (c < 0x20 || c == 0x7f) return 0;
  return c;
}

void Frame::handle(xcb_generic_event_t *event)
{
  uint8_t type = event->response_type & 0x7f;
  // While the list is open it gets the frame's input. Only an expose goes on, because it may
  // concern the frame's own window; each side checks which window it is for.
  if (popup) {
    handlePopup(event);
    if (type != XCB_EXPOSE) return;
  }
  switch (type) {
    case XCB_EXPOSE: {
      auto e = reinterpret_cast<xcb_expose_event_t *>(event);
      // Pixels become frame units, rounded outwards: at scale 1.5 an area from pixel 10 to 15 is
      // 6.67 to 10 units and is marked as 6 to 10.
      if (e->window == window)
        invalidRect(CRect(std::floor(e->x / scale), std::floor(e->y / scale),
                          std::ceil((e->x + e->width) / scale),
                          std::ceil((e->y + e->height) / scale)));
      break;
    }
    case XCB_BUTTON_PRESS: {
      auto e = reinterpret_cast<xcb_button_press_event_t *>(event);
      lastPointer = toFrame(e->event_x, e->event_y);
      // X reports a wheel step as a press of button 4 to 7 (up, down, left, right), followed by a
      // release that the next case ignores. Each step becomes a delta of 1 or -1.
      if (e->detail >= 4 && e->detail <= 7) {
        MouseWheelEvent w;
        w.mousePosition = lastPointer;
        w.modifiers = modifiersFromState(e->state);
        if (e->detail == 4) w.deltaY = 1;
        if (e->detail == 5) w.deltaY = -1;
        if (e->detail == 6) w.deltaX = 1;
        if (e->detail == 7) w.deltaX = -1;
        callback->platformOnEvent(w);
        break;
      }
      // A child window does not get the keyboard by itself, so a click asks for it. The event's
      // own time lets the server ignore a request older than the latest focus change.
      xcb_set_input_focus(conn, XCB_INPUT_FOCUS_PARENT, window, e->time);
      MouseDownEvent down(lastPointer, buttonsFromState(e->state), modifiersFromState(e->state));
      down.buttonState.add(buttonFromDetail(e->detail));
      down.timestamp = e->time;
      callback->platformOnEvent(down);
      break;
    }
    case XCB_BUTTON_RELEASE: {
      auto e = reinterpret_cast<xcb_button_release_event_t *>(event);
      if (e->detail < 1 || e->detail > 3) break;
      lastPointer = toFrame(e->event_x, e->event_y);
      MouseUpEvent up(lastPointer, MouseEventButtonState(buttonFromDetail(e->detail)),
                      modifiersFromState(e->state));
      up.timestamp = e->time;
      callback->platformOnEvent(up);
      break;
    }
    case XCB_MOTION_NOTIFY: {
      auto e = reinterpret_cast<xcb_motion_notify_event_t *>(event);
      lastPointer = toFrame(e->event_x, e->event_y);
      MouseMoveEvent move(lastPointer, buttonsFromState(e->state), modifiersFromState(e->state));
      move.timestamp = e->time;
      callback->platformOnEvent(move);
      break;
    }
    case XCB_ENTER_NOTIFY: {
      auto e = reinterpret_cast<xcb_enter_notify_event_t *>(event);
      // A pointer grab that starts or ends also sends enter and leave events, in other modes. The
      // pointer has not moved then, so they are skipped.
      if (e->mode != XCB_NOTIFY_MODE_NORMAL) break;
      MouseEnterEvent enter;
      enter.mousePosition = toFrame(e->event_x, e->event_y);
      enter.modifiers = modifiersFromState(e->state);
      callback->platformOnEvent(enter);
      break;
    }
    case XCB_LEAVE_NOTIFY: {
      auto e = reinterpret_cast<xcb_leave_notify_event_t *>(event);
      if (e->mode == XCB_NOTIFY_MODE_NORMAL) callback->platformOnMouseLeave();
      break;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
      auto e = reinterpret_cast<xcb_key_press_event_t *>(event);
      KeyboardEvent key(type == XCB_KEY_PRESS ? EventType::KeyDown : EventType::KeyUp);
      key.character = characterOf(e->detail);
      key.modifiers = modifiersFromState(e->state);
      key.timestamp = e->time;
      callback->platformOnEvent(key);
      break;
    }
    default: break;
  }
}

// Opens the list and returns without waiting; the choice comes later through the list's onResult.
// False when a list is already open or there are no entries, and onResult is then not called.
bool Frame::showPopup(const PopupList &list)
{
  if (popup || list.entries.empty()) return false;
  auto p = std::make_unique<Popup>();
  p->list = list;
  p->width = scaledSize(list.width, scale); // pixels
  p->height = scaledSize(list.entryHeight * double(list.entries.size()), scale);

  // The position is in this window's frame units, but the list is a child of the root window and
  // needs root coordinates in pixels. Without an answer it opens at 0, 0.
  auto translated = xcb_translate_coordinates_reply(
    conn,
    xcb_translate_coordinates(conn, window, screen->root, int16_t(list.position.x * scale),
                              int16_t(list.position.y * scale)),
    nullptr);
  int16_t x = translated ? translated->dst_x : 0;
  int16_t y = translated ? translated->dst_y : 0;
  std::free(translated);
  // Keep the list on the screen.
  if (y + p->height > screen->height_in_pixels) y = int16_t(std::max(0, y - p->height));
  // Vertically the list flips upwards by its own height; sideways it is only pushed back: 200
  // pixels wide at x 1800 on a screen of 1920, it starts at 1720.
  if (x + p->width > screen->width_in_pixels)
    x = int16_t(std::max(0, screen->width_in_pixels - p->width));

  p->window = xcb_generate_id(conn);
  xcb_visualtype_t *rootVisual = nullptr;
  uint8_t rootDepth = 0;
  rootVisual = findVisual(screen, screen->root_visual, &rootDepth);
  uint32_t mask = XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK;
  uint32_t values[] = {screen->white_pixel, 1,
                       XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS
                         | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS};
  xcb_create_window(conn, XCB_COPY_FROM_PARENT, p->window, screen->root, x, y, uint16_t(p->width),
                    uint16_t(p->height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    mask, values);
  p->surface = cairo_xcb_surface_create(conn, p->window, rootVisual, p->width, p->height);
  cairo_surface_set_device_scale(p->surface, scale, scale);
  xcb_map_window(conn, p->window);
  connection->route(p->window, this);
  popup = std::move(p);
  // The list takes the pointer: a press outside it dismisses it.
  xcb_grab_pointer(conn, 0, popup->window,
                   XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE
                     | XCB_EVENT_MASK_POINTER_MOTION,
                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
  xcb_flush(conn);
  // The press that opened the list will not be released on the frame: end it there now.
  MouseUpEvent up(lastPointer, MouseEventButtonState(MouseButton::Left));
  callback->platformOnEvent(up);
  return true;
}

void Frame::drawPopup()
{
  if (!popup) return;
  const CRect bounds(0, 0, popup->width / scale, popup->height / scale); // frame units
  cairo_t *cr = cairo_create(popup->surface);
  {
    // The inner block ends the context and the device before cairo_destroy drops the cairo_t they
    // draw with.
    Platform::CairoDevice device(cr);
    CDrawContext context(&device, bounds);
    drawPopupList(context, popup->list, popup->hover, bounds.getWidth(), bounds.getHeight());
  }
  cairo_destroy(cr);
  cairo_surface_flush(popup->surface);
  xcb_flush(conn);
}

// With the pointer grabbed, events from outside the list arrive too, in coordinates relative to it
// and possibly negative; hence the bounds tests before a row is worked out. At scale 2 and an
// entry height of 18, pixel 80 gives 80 / 36, which is row 2.
void Frame::handlePopup(xcb_generic_event_t *event)
{
  uint8_t type = event->response_type & 0x7f;
  switch (type) {
    case XCB_EXPOSE:
      if (reinterpret_cast<xcb_expose_event_t *>(event)->window == popup->window) drawPopup();
      break;
    case XCB_MOTION_NOTIFY: {
      auto e = reinterpret_cast<xcb_motion_notify_event_t *>(event);
      int hover = -1;
      if (e->event == popup->window && e->event_x >= 0 && e->event_x < popup->width
          && e->event_y >= 0 && e->event_y < popup->height)
        hover = int(e->event_y / (popup->list.entryHeight * scale));
      if (hover != popup->hover) {
        popup->hover = hover;
        drawPopup();
      }
      break;
    }
    case XCB_BUTTON_PRESS: {
      auto e = reinterpret_cast<xcb_button_press_event_t *>(event);
      int index = -1;
      // A press on the list picks a row; one outside it, or a wheel step, leaves -1 and closes the
      // list without a choice.
      if (e->detail <= 3 && e->event == popup->window && e->event_x >= 0
          && e->event_x < popup->width && e->event_y >= 0 && e->event_y < popup->height)
        index = int(e->event_y / (popup->list.entryHeight * scale));
      finishPopup(index);
      break;
    }
    case XCB_KEY_PRESS:
      finishPopup(-1); // any key closes the list
      break;
    default: break;
  }
}

// The list is moved out of popup first, so onResult finds none open and may show another. onResult
// runs last, when the window, surface and grab are gone, and the frame is not touched after it. An
// index of -1 means no choice.
void Frame::finishPopup(int32_t index)
{
  if (!popup) return;
  auto done = std::move(popup);
  connection->unroute(done->window);
  xcb_ungrab_pointer(conn, XCB_CURRENT_TIME);
  cairo_surface_destroy(done->surface);
  xcb_destroy_window(conn, done->window);
  xcb_flush(conn);
  if (index >= int32_t(done->list.entries.size())) index = -1;
  if (done->list.onResult) done->list.onResult(index);
}

} // namespace

// The parent is a window id carried in a pointer. A frame whose init fails is destroyed here,
// which also gives back its share of the connection.
std::unique_ptr<IPlatformFrame> X11Frame::create(IPlatformFrameCallback *callback,
                                                 const CRect &size, void *parent,
                                                 Steinberg::Linux::IRunLoop *runLoop, double scale)
{
  auto parentId = static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(parent));
  if (parentId == 0) return nullptr;
  auto frame = std::make_unique<Frame>(callback, runLoop, scale);
  if (!frame->init(size, parentId)) return nullptr;
  return frame;
}

uint32_t X11Frame::getWindowId(const IPlatformFrame *frame)
{
  auto f = dynamic_cast<const Frame *>(frame);
  return f ? f->window : 0;
}

} // namespace VSTGUI
