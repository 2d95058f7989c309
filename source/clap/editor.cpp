// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's panel through CLAP's gui extension: the same editor as the other faces, on
// the same edit controller, here talking to the plug-in it belongs to. An edit goes to the
// store and, as a gesture, to the host (Plugin::editBegin/Value/End); a value anything else
// changed reaches the panel when the host calls back on the main thread. Embedded in the
// host's window only: X11 on Linux, Win32 on Windows.
//
// On Linux the host's timer-support and posix-fd-support drive the window: the panel is the
// editor's plug frame and offers it a run loop whose timers and file descriptors are the
// host's. On Windows the editor's own thread timer ticks in the host's message loop.
#include "editorface.hpp"
#include "plugin.hpp"

#include "common/gui/toolkit/init.hpp"
#include "source/vst3/controller.hpp"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace Steinberg {
namespace Synth {
namespace Clap {

namespace {

#if defined(_WIN32)
constexpr const char *windowApi = CLAP_WINDOW_API_WIN32;
const FIDString platformType = kPlatformTypeHWND;
#else
constexpr const char *windowApi = CLAP_WINDOW_API_X11;
const FIDString platformType = kPlatformTypeX11EmbedWindowID;
#endif

// The toolkit starts with the first panel and ends with the last (the module stays loaded).
int openPanels = 0;

} // namespace

class Panel final : public Vst::IComponentHandler,
                    public IPlugFrame
#if !defined(_WIN32)
  ,
                    public Linux::IRunLoop
#endif
{
public:
  explicit Panel(Plugin &plugin) : plugin(plugin) {}
  ~Panel();
  Panel(const Panel &) = delete;
  Panel &operator=(const Panel &) = delete;

  bool open();
  bool setParent(const clap_window_t *window);
  bool setScale(double scale);
  bool size(uint32_t &width, uint32_t &height) const;
  void takeShown();
  void onTimer(clap_id id);
  void onFd(int fd);

  // The controller's edits go to the plug-in, and from there to the host.
  tresult PLUGIN_API beginEdit(Vst::ParamID id) override;
  tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue normalized) override;
  tresult PLUGIN_API endEdit(Vst::ParamID id) override;
  tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }

  // A new size (the host's scale changed it): the host is asked to follow.
  tresult PLUGIN_API resizeView(IPlugView *view, ViewRect *newSize) override;

#if !defined(_WIN32)
  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler *handler,
                                          Linux::FileDescriptor fd) override;
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler *handler) override;
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler *handler,
                                   Linux::TimerInterval milliseconds) override;
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler *handler) override;
#endif

  // Owned by the plug-in; the controller and the editor only borrow it.
  tresult PLUGIN_API queryInterface(const TUID iid, void **obj) override
  {
    if (FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler::iid)
        || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
      *obj = static_cast<Vst::IComponentHandler *>(this);
      return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid)) {
      *obj = static_cast<IPlugFrame *>(this);
      return kResultOk;
    }
#if !defined(_WIN32)
    if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
      *obj = static_cast<Linux::IRunLoop *>(this);
      return kResultOk;
    }
#endif
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }

  // The gui extension's calls.
  static bool isApiSupported(const clap_plugin_t *, const char *api, bool isFloating);
  static bool preferredApi(const clap_plugin_t *, const char **api, bool *isFloating);
  static bool create(const clap_plugin_t *p, const char *api, bool isFloating);
  static void destroy(const clap_plugin_t *p);
  static bool setScaleCall(const clap_plugin_t *p, double scale);
  static bool getSize(const clap_plugin_t *p, uint32_t *width, uint32_t *height);
  static bool canResize(const clap_plugin_t *) { return false; }
  static bool resizeHints(const clap_plugin_t *, clap_gui_resize_hints_t *) { return false; }
  static bool adjustSize(const clap_plugin_t *p, uint32_t *width, uint32_t *height);
  static bool setSize(const clap_plugin_t *p, uint32_t width, uint32_t height);
  static bool setParentCall(const clap_plugin_t *p, const clap_window_t *window);
  static bool setTransient(const clap_plugin_t *, const clap_window_t *) { return false; }
  static void suggestTitle(const clap_plugin_t *, const char *) {}
  static bool show(const clap_plugin_t *p) { return Plugin::of(p).panel != nullptr; }
  static bool hide(const clap_plugin_t *p) { return Plugin::of(p).panel != nullptr; }
  static void timer(const clap_plugin_t *p, clap_id id);
  static void fd(const clap_plugin_t *p, int fd, clap_posix_fd_flags_t flags);

private:
  Plugin &plugin;
  Controller *controller = nullptr;
  IPlugView *view = nullptr;
  Vst::VSTGUIEditor *editor = nullptr;
  bool toolkitStarted = false;
  bool attached = false;
  // The knobs the user is moving now: the host's older values must not pull them back.
  std::array<bool, parameterCount> editing{};

  const clap_host_gui_t *hostGui = nullptr;
#if !defined(_WIN32)
  const clap_host_timer_support_t *hostTimers = nullptr;
  const clap_host_posix_fd_support_t *hostFds = nullptr;
  struct Timer {
    clap_id id;
    Linux::ITimerHandler *handler;
  };
  struct Watch {
    int fd;
    Linux::IEventHandler *handler;
  };
  std::vector<Timer> timers;
  std::vector<Watch> watches;
#endif
};

namespace {
template<typename T> const T *hostExtension(const clap_host_t *host, const char *id)
{
  return host && host->get_extension ? static_cast<const T *>(host->get_extension(host, id))
                                     : nullptr;
}
} // namespace

bool Panel::open()
{
  const clap_host_t *host = plugin.host;
  hostGui = hostExtension<clap_host_gui_t>(host, CLAP_EXT_GUI);
#if !defined(_WIN32)
  hostTimers = hostExtension<clap_host_timer_support_t>(host, CLAP_EXT_TIMER_SUPPORT);
  hostFds = hostExtension<clap_host_posix_fd_support_t>(host, CLAP_EXT_POSIX_FD_SUPPORT);
  // Without the host's timers nothing would ever redraw the window.
  if (!hostTimers || !hostTimers->register_timer || !hostTimers->unregister_timer) return false;
#endif
  if (openPanels++ == 0) VSTGUI::init(nullptr);
  toolkitStarted = true;

  controller = new Controller();
  if (controller->initialize(nullptr) != kResultOk) return false;
  controller->setComponentHandler(this);
  // The store's values now; what changes after this reaches the panel through takeShown.
  plugin.panelOpen.store(true, std::memory_order_release);
  plugin.forgetShown();
  const auto &store = plugin.store();
  for (uint32_t id = 0; id < parameterCount; ++id)
    controller->setParamNormalized(id, store.value[id]->getNormalized());

  view = controller->createView(Vst::ViewType::kEditor);
  if (!view) return false;
  editor = dynamic_cast<Vst::VSTGUIEditor *>(view);
  if (!editor) return false;
  view->setFrame(this);
  return true;
}

Panel::~Panel()
{
  plugin.panelOpen.store(false, std::memory_order_release);
  if (view) {
    if (attached) view->removed();
    view->setFrame(nullptr);
    view->release(); // the editor leaves the controller's list
  }
  if (controller) {
    controller->setComponentHandler(nullptr);
    controller->terminate();
    controller->release();
  }
#if !defined(_WIN32)
  // Whatever the editor left registered goes with it.
  for (const Timer &t : timers) hostTimers->unregister_timer(plugin.host, t.id);
  if (hostFds && hostFds->unregister_fd)
    for (const Watch &w : watches) hostFds->unregister_fd(plugin.host, w.fd);
#endif
  if (toolkitStarted && --openPanels == 0) VSTGUI::exit();
}

bool Panel::setParent(const clap_window_t *window)
{
  if (attached || !window || !window->api || std::strcmp(window->api, windowApi) != 0) return false;
#if defined(_WIN32)
  void *parent = window->win32;
#else
  void *parent =
    reinterpret_cast<void *>(uintptr_t(window->x11)); // NOLINT(performance-no-int-to-ptr)
#endif
  if (!parent || view->attached(parent, platformType) != kResultOk) return false;
  attached = true;
  return true;
}

bool Panel::setScale(double scale)
{
  if (!std::isfinite(scale) || scale <= 0) return false;
  return editor->setContentScaleFactor(IPlugViewContentScaleSupport::ScaleFactor(scale))
    == kResultOk;
}

bool Panel::size(uint32_t &width, uint32_t &height) const
{
  ViewRect rect;
  if (view->getSize(&rect) != kResultOk) return false;
  width = uint32_t(std::max(0, rect.getWidth()));
  height = uint32_t(std::max(0, rect.getHeight()));
  return true;
}

void Panel::takeShown()
{
  plugin.takeShown([this](uint32_t id, double normalized) {
    if (!editing[id]) controller->setParamNormalized(id, normalized);
  });
}

tresult PLUGIN_API Panel::beginEdit(Vst::ParamID id)
{
  if (id >= parameterCount) return kInvalidArgument;
  editing[id] = true;
  plugin.editBegin(id);
  return kResultOk;
}

tresult PLUGIN_API Panel::performEdit(Vst::ParamID id, Vst::ParamValue normalized)
{
  if (id >= parameterCount) return kInvalidArgument;
  plugin.editValue(id, normalized);
  return kResultOk;
}

tresult PLUGIN_API Panel::endEdit(Vst::ParamID id)
{
  if (id >= parameterCount) return kInvalidArgument;
  editing[id] = false;
  plugin.editEnd(id);
  return kResultOk;
}

tresult PLUGIN_API Panel::resizeView(IPlugView *, ViewRect *newSize)
{
  if (!newSize || !hostGui || !hostGui->request_resize) return kResultFalse;
  const auto width = uint32_t(std::max(0, newSize->getWidth()));
  const auto height = uint32_t(std::max(0, newSize->getHeight()));
  return hostGui->request_resize(plugin.host, width, height) ? kResultTrue : kResultFalse;
}

#if !defined(_WIN32)
tresult PLUGIN_API Panel::registerEventHandler(Linux::IEventHandler *handler,
                                               Linux::FileDescriptor fd)
{
  if (!handler || !hostFds || !hostFds->register_fd) return kResultFalse;
  try {
    watches.reserve(watches.size() + 1);
  } catch (...) {
    return kOutOfMemory;
  }
  if (!hostFds->register_fd(plugin.host, fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR))
    return kResultFalse;
  watches.push_back({fd, handler});
  return kResultOk;
}

tresult PLUGIN_API Panel::unregisterEventHandler(Linux::IEventHandler *handler)
{
  bool found = false;
  for (auto it = watches.begin(); it != watches.end();) {
    if (it->handler != handler) {
      ++it;
      continue;
    }
    hostFds->unregister_fd(plugin.host, it->fd);
    it = watches.erase(it);
    found = true;
  }
  return found ? kResultOk : kResultFalse;
}

tresult PLUGIN_API Panel::registerTimer(Linux::ITimerHandler *handler,
                                        Linux::TimerInterval milliseconds)
{
  if (!handler) return kResultFalse;
  try {
    timers.reserve(timers.size() + 1);
  } catch (...) {
    return kOutOfMemory;
  }
  clap_id id = CLAP_INVALID_ID;
  const auto period = uint32_t(std::clamp<Linux::TimerInterval>(milliseconds, 1, 1000));
  if (!hostTimers->register_timer(plugin.host, period, &id) || id == CLAP_INVALID_ID)
    return kResultFalse;
  timers.push_back({id, handler});
  return kResultOk;
}

tresult PLUGIN_API Panel::unregisterTimer(Linux::ITimerHandler *handler)
{
  bool found = false;
  for (auto it = timers.begin(); it != timers.end();) {
    if (it->handler != handler) {
      ++it;
      continue;
    }
    hostTimers->unregister_timer(plugin.host, it->id);
    it = timers.erase(it);
    found = true;
  }
  return found ? kResultOk : kResultFalse;
}
#endif

// A handler may end its own registration while it runs: it is looked up, then called, and the
// list is not walked on afterwards.
void Panel::onTimer(clap_id id)
{
#if !defined(_WIN32)
  for (const Timer &t : timers)
    if (t.id == id) return t.handler->onTimer();
#endif
}

void Panel::onFd(int fd)
{
#if !defined(_WIN32)
  for (const Watch &w : watches)
    if (w.fd == fd) return w.handler->onFDIsSet(fd);
#endif
}

bool Panel::isApiSupported(const clap_plugin_t *, const char *api, bool isFloating)
{
  return !isFloating && api && std::strcmp(api, windowApi) == 0;
}

bool Panel::preferredApi(const clap_plugin_t *, const char **api, bool *isFloating)
{
  if (!api || !isFloating) return false;
  *api = windowApi;
  *isFloating = false;
  return true;
}

bool Panel::create(const clap_plugin_t *p, const char *api, bool isFloating)
{
  Plugin &plugin = Plugin::of(p);
  if (!plugin.isMainThread() || plugin.panel || !isApiSupported(p, api, isFloating)) return false;
  try {
    std::unique_ptr<Panel, EditorDeleter> panel(new Panel(plugin));
    if (!panel->open()) return false;
    plugin.panel = std::move(panel);
  } catch (...) {
    return false;
  }
  return true;
}

void Panel::destroy(const clap_plugin_t *p)
{
  Plugin &plugin = Plugin::of(p);
  if (plugin.isMainThread()) plugin.panel.reset();
}

bool Panel::setScaleCall(const clap_plugin_t *p, double scale)
{
  Plugin &plugin = Plugin::of(p);
  return plugin.isMainThread() && plugin.panel && plugin.panel->setScale(scale);
}

bool Panel::getSize(const clap_plugin_t *p, uint32_t *width, uint32_t *height)
{
  Plugin &plugin = Plugin::of(p);
  if (!plugin.isMainThread() || !plugin.panel || !width || !height) return false;
  return plugin.panel->size(*width, *height);
}

// The panel's size is its own (the host's scale sets it): any other size is adjusted to it.
bool Panel::adjustSize(const clap_plugin_t *p, uint32_t *width, uint32_t *height)
{
  return getSize(p, width, height);
}

bool Panel::setSize(const clap_plugin_t *p, uint32_t width, uint32_t height)
{
  uint32_t w = 0, h = 0;
  return getSize(p, &w, &h) && w == width && h == height;
}

bool Panel::setParentCall(const clap_plugin_t *p, const clap_window_t *window)
{
  Plugin &plugin = Plugin::of(p);
  if (!plugin.isMainThread() || !plugin.panel) return false;
  try {
    return plugin.panel->setParent(window);
  } catch (...) {
    return false;
  }
}

void Panel::timer(const clap_plugin_t *p, clap_id id)
{
  Plugin &plugin = Plugin::of(p);
  if (plugin.panel) plugin.panel->onTimer(id);
}

void Panel::fd(const clap_plugin_t *p, int fd, clap_posix_fd_flags_t)
{
  Plugin &plugin = Plugin::of(p);
  if (plugin.panel) plugin.panel->onFd(fd);
}

void EditorDeleter::operator()(Panel *panel) const noexcept { delete panel; }

namespace {
const clap_plugin_gui_t gui = {
  Panel::isApiSupported, Panel::preferredApi, Panel::create,        Panel::destroy,
  Panel::setScaleCall,   Panel::getSize,      Panel::canResize,     Panel::resizeHints,
  Panel::adjustSize,     Panel::setSize,      Panel::setParentCall, Panel::setTransient,
  Panel::suggestTitle,   Panel::show,         Panel::hide,
};
#if !defined(_WIN32)
const clap_plugin_timer_support_t timerSupport = {Panel::timer};
const clap_plugin_posix_fd_support_t fdSupport = {Panel::fd};
#endif
} // namespace

const void *editorExtension(const char *id) noexcept
{
  if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &gui;
#if !defined(_WIN32)
  if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &timerSupport;
  if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0) return &fdSupport;
#endif
  return nullptr;
}

void panelOnMainThread(Plugin &plugin) noexcept
{
  if (!plugin.isMainThread() || !plugin.panel) return;
  try {
    plugin.panel->takeShown();
  } catch (...) {
  }
}

} // namespace Clap
} // namespace Synth
} // namespace Steinberg
