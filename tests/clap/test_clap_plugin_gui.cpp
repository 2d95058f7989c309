// SPDX-License-Identifier: GPL-3.0-or-later
// The panel through CLAP's gui extension in real X11 windows on an X server of the test's own,
// its window driven by the fixture host's timers and file descriptors as a CLAP host drives
// them: it opens in the host's window at the host's scale, a drag on a knob reaches the host
// as a gesture with its values (through a flush when no block runs, through the blocks when
// they run), a value the host changes reaches the panel, and hundreds of open/close cycles
// under random input leave no window, timer, descriptor or connection behind and no gesture
// open.
#include "clapfixture.hpp"
#include "editbrackets.hpp"
#include "tests/support/x11host.hpp"

#include "source/parametertable.hpp"

#include <chrono>
#include <dirent.h>
#include <functional>
#include <map>
#include <poll.h>
#include <random>
#include <sys/stat.h>

namespace VantrelTest {
namespace Clap {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace ParameterID = Steinberg::Synth::ParameterID;
constexpr uint32_t parameterCount = uint32_t(Steinberg::Synth::parameterCount);

// The process's open sockets: an X connection left open is one of them.
int openSockets()
{
  int count = 0;
  DIR *dir = ::opendir("/proc/self/fd");
  if (!dir) return -1;
  while (const dirent *entry = ::readdir(dir)) {
    struct stat st;
    const std::string path = std::string("/proc/self/fd/") + entry->d_name;
    if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ++count;
  }
  ::closedir(dir);
  return count;
}

// One instance and its panel, with the host's side of the session.
struct Session {
  Host host;
  Instance instance{host};
  const clap_plugin_gui_t *gui = instance.ext<clap_plugin_gui_t>(CLAP_EXT_GUI);
  std::map<clap_id, Clock::time_point> fired;
  std::vector<AnyEvent> heard; // what the host heard from the plug-in's output lists
  bool open = false;

  bool openIn(xcb_window_t parent, double scale = 1.0)
  {
    if (!gui || !gui->create(instance.plugin, CLAP_WINDOW_API_X11, false)) return false;
    open = true;
    if (scale != 1.0 && !gui->set_scale(instance.plugin, scale)) return false;
    clap_window_t window{CLAP_WINDOW_API_X11, {}};
    window.x11 = parent;
    return gui->set_parent(instance.plugin, &window) && gui->show(instance.plugin);
  }
  void close()
  {
    if (open) gui->destroy(instance.plugin);
    open = false;
    takeOutput();
  }
  // The host's answer to what the plug-in asked: a flush, a call on the main thread.
  void takeOutput()
  {
    if (host.flushRequests > 0) {
      host.flushRequests = 0;
      instance.params()->flush(instance.plugin, &instance.in.list, &instance.out.list);
    }
    heard.insert(heard.end(), instance.out.events.begin(), instance.out.events.end());
    instance.out.events.clear();
  }
  // One turn of the host's loop: ready descriptors, due timers, callbacks, a block if active.
  void turn()
  {
    std::vector<pollfd> fds;
    for (const auto &w : host.watches) fds.push_back({w.fd, POLLIN, 0});
    if (!fds.empty() && ::poll(fds.data(), fds.size(), 0) > 0) {
      const auto *fdSupport =
        instance.ext<clap_plugin_posix_fd_support_t>(CLAP_EXT_POSIX_FD_SUPPORT);
      for (const auto &f : fds)
        if (f.revents) fdSupport->on_fd(instance.plugin, f.fd, CLAP_POSIX_FD_READ);
    }
    const auto now = Clock::now();
    const auto timers = host.timers; // a timer may end itself
    const auto *timerSupport = instance.ext<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
    for (const auto &t : timers) {
      auto &last = fired[t.id];
      if (now - last >= std::chrono::milliseconds(t.periodMs)) {
        last = now;
        timerSupport->on_timer(instance.plugin, t.id);
      }
    }
    if (host.callbackRequests > 0) {
      host.callbackRequests = 0;
      instance.plugin->on_main_thread(instance.plugin);
    }
    if (instance.active) instance.process(64);
    takeOutput();
  }
  xcb_window_t window(xcb_connection_t *c, xcb_window_t parent) const
  {
    const auto children = childWindows(c, parent);
    return children.size() == 1 ? children[0] : 0;
  }
  // The host's log of what it heard, as the edit brackets check reads one.
  std::vector<Vantrel::Host::EditRecord> edits() const
  {
    using Kind = Vantrel::Host::EditRecord::Kind;
    std::vector<Vantrel::Host::EditRecord> out;
    for (const auto &e : heard) {
      if (e.header.type == CLAP_EVENT_PARAM_GESTURE_BEGIN)
        out.push_back({Kind::begin, e.gesture.param_id, 0.0});
      else if (e.header.type == CLAP_EVENT_PARAM_GESTURE_END)
        out.push_back({Kind::end, e.gesture.param_id, 0.0});
      else if (e.header.type == CLAP_EVENT_PARAM_VALUE)
        out.push_back({Kind::perform, e.param.param_id, e.param.value});
    }
    return out;
  }
  bool gestureEnded() const
  {
    return !heard.empty() && heard.back().header.type == CLAP_EVENT_PARAM_GESTURE_END;
  }
};

struct ClapGui : X11Host {
  void pump(const std::vector<Session *> &sessions, std::chrono::milliseconds duration,
            const std::function<bool()> &until = {})
  {
    const auto end = Clock::now() + duration;
    do {
      for (auto *s : sessions) s->turn();
      if (until && until()) return;
      std::this_thread::sleep_for(2ms);
    } while (Clock::now() < end);
  }

  // A vertical drag of `pixels` upwards from (x, y), until the host heard the gesture end.
  void drag(Session &s, xcb_window_t w, int x, int y, int pixels)
  {
    sendMotion(c, screen->root, w, x, y);
    sendButton(c, screen->root, w, true, x, y);
    pump({&s}, 20ms);
    sendMotion(c, screen->root, w, x, y - pixels, XCB_BUTTON_MASK_1);
    pump({&s}, 20ms);
    sendButton(c, screen->root, w, false, x, y - pixels);
    pump({&s}, 2000ms, [&] { return s.gestureEnded(); });
  }
};

// The values of one parameter the host heard, in order.
std::vector<double> valuesOf(const Session &s, clap_id id)
{
  std::vector<double> out;
  for (const auto &e : s.heard)
    if (e.header.type == CLAP_EVENT_PARAM_VALUE && e.param.param_id == id)
      out.push_back(e.param.value);
  return out;
}

TEST_F(ClapGui, OpensInTheHostsWindowAndItsEditsReachTheHostAsGestures)
{
  const int socketsBefore = openSockets();
  const xcb_window_t parent = makeParent(0, 0);
  {
    Session s;
    ASSERT_NE(s.gui, nullptr);
    ASSERT_TRUE(s.openIn(parent));
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(s.gui->get_size(s.instance.plugin, &w, &h));
    EXPECT_EQ(std::make_pair(int(w), int(h)), std::make_pair(width, height));
    const xcb_window_t window = s.window(c, parent);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(sizeOf(window), std::make_pair(width, height));
    // The editor's window is driven by the host's loop: a timer and the X connection.
    EXPECT_FALSE(s.host.timers.empty());
    EXPECT_EQ(s.host.watches.size(), 1u);
    pump({&s}, 3000ms, [&] { return mapped(window); });
    ASSERT_TRUE(mapped(window));
    pump({&s}, 100ms);
    EXPECT_TRUE(s.heard.empty()) << "opening the panel told the host of edits";

    // Ten pixels up "Output [dB]": 0.002 of the range each, from 0 dB. No block runs, so the
    // plug-in asks for a flush.
    const clap_id gain = ParameterID::gain;
    drag(s, window, 140, 60, 10);
    auto heard = valuesOf(s, gain);
    ASSERT_FALSE(heard.empty()) << "the drag told the host nothing";
    // The knob moves in single precision.
    EXPECT_NEAR(heard.back(), 0.5 + 10 * 0.002, 1e-6);
    EXPECT_DOUBLE_EQ(s.instance.value(gain), heard.back());
    EXPECT_EQ(s.heard.front().header.type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    for (const auto &fault : editBracketFaults(s.edits())) ADD_FAILURE() << fault;
    for (const auto &e : s.edits()) EXPECT_EQ(e.id, gain);

    // The host sets -30 dB (a quarter of the range): the panel follows, and the next drag
    // starts there. Now blocks run: the gesture comes through them, asking for no flush.
    s.instance.in.events.push_back(paramEvent(gain, 0.25));
    s.instance.params()->flush(s.instance.plugin, &s.instance.in.list, &s.instance.out.list);
    s.instance.in.events.clear();
    ASSERT_TRUE(s.instance.activate(48000.0, 64));
    pump({&s}, 50ms);
    s.heard.clear();
    s.host.flushRequests = 0;
    drag(s, window, 140, 60, 10);
    heard = valuesOf(s, gain);
    ASSERT_FALSE(heard.empty());
    EXPECT_NEAR(heard.back(), 0.25 + 10 * 0.002, 1e-6);
    for (const auto &fault : editBracketFaults(s.edits())) ADD_FAILURE() << fault;

    s.close();
    xcb_flush(c);
    EXPECT_TRUE(childWindows(c, parent).empty());
    EXPECT_TRUE(s.host.timers.empty());
    EXPECT_TRUE(s.host.watches.empty());
  }
  EXPECT_EQ(openSockets(), socketsBefore) << "a connection stayed open";
}

TEST_F(ClapGui, AtTheHostsScaleTheWindowIsLargerAndAScaleChangeAsksForTheSize)
{
  const xcb_window_t parent = makeParent(0, 0);
  Session s;
  ASSERT_TRUE(s.openIn(parent, 1.5));
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(s.gui->get_size(s.instance.plugin, &w, &h));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(1623u, 1110u));
  EXPECT_EQ(sizeOf(s.window(c, parent)), std::make_pair(1623, 1110));
  // Its size is its own: another one is adjusted to it, and set only as it is.
  uint32_t aw = 100, ah = 100;
  ASSERT_TRUE(s.gui->adjust_size(s.instance.plugin, &aw, &ah));
  EXPECT_EQ(std::make_pair(aw, ah), std::make_pair(w, h));
  EXPECT_FALSE(s.gui->can_resize(s.instance.plugin));
  EXPECT_FALSE(s.gui->set_size(s.instance.plugin, 100, 100));
  EXPECT_TRUE(s.gui->set_size(s.instance.plugin, w, h));

  EXPECT_TRUE(s.gui->set_scale(s.instance.plugin, 2.0));
  ASSERT_FALSE(s.host.resizeRequests.empty());
  EXPECT_EQ(s.host.resizeRequests.back(), std::make_pair(2164u, 1480u));
  EXPECT_FALSE(s.gui->set_scale(s.instance.plugin, std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(s.gui->set_scale(s.instance.plugin, -1.0));
  s.close();
}

// What the panel refuses: a floating window, another window system, a second panel, a second
// parent, and a host without the timers that would drive it.
TEST_F(ClapGui, RefusesWhatItCannotShow)
{
  const xcb_window_t parent = makeParent(0, 0);
  Session s;
  const clap_plugin_t *p = s.instance.plugin;
  const char *api = nullptr;
  bool floating = true;
  ASSERT_TRUE(s.gui->get_preferred_api(p, &api, &floating));
  EXPECT_STREQ(api, CLAP_WINDOW_API_X11);
  EXPECT_FALSE(floating);
  EXPECT_TRUE(s.gui->is_api_supported(p, CLAP_WINDOW_API_X11, false));
  EXPECT_FALSE(s.gui->is_api_supported(p, CLAP_WINDOW_API_X11, true));
  EXPECT_FALSE(s.gui->is_api_supported(p, CLAP_WINDOW_API_WAYLAND, false));
  EXPECT_FALSE(s.gui->create(p, CLAP_WINDOW_API_X11, true));
  EXPECT_FALSE(s.gui->create(p, CLAP_WINDOW_API_WIN32, false));
  uint32_t w = 0, h = 0;
  EXPECT_FALSE(s.gui->get_size(p, &w, &h)); // no panel yet
  ASSERT_TRUE(s.gui->create(p, CLAP_WINDOW_API_X11, false));
  s.open = true;
  EXPECT_FALSE(s.gui->create(p, CLAP_WINDOW_API_X11, false));
  clap_window_t wayland{CLAP_WINDOW_API_WAYLAND, {}};
  wayland.x11 = parent;
  EXPECT_FALSE(s.gui->set_parent(p, &wayland));
  clap_window_t window{CLAP_WINDOW_API_X11, {}};
  window.x11 = parent;
  ASSERT_TRUE(s.gui->set_parent(p, &window));
  EXPECT_FALSE(s.gui->set_parent(p, &window));
  s.close();
  EXPECT_TRUE(childWindows(c, parent).empty());

  Session noTimers;
  noTimers.host.offerTimers = false;
  EXPECT_FALSE(noTimers.gui->create(noTimers.instance.plugin, CLAP_WINDOW_API_X11, false));
}

// A panel closed in the middle of a drag ends the gesture it began.
TEST_F(ClapGui, APanelClosedMidDragEndsItsGesture)
{
  const xcb_window_t parent = makeParent(0, 0);
  Session s;
  ASSERT_TRUE(s.openIn(parent));
  const xcb_window_t w = s.window(c, parent);
  pump({&s}, 3000ms, [&] { return mapped(w); });
  sendMotion(c, screen->root, w, 140, 60);
  sendButton(c, screen->root, w, true, 140, 60);
  pump({&s}, 20ms);
  sendMotion(c, screen->root, w, 140, 40, XCB_BUTTON_MASK_1);
  pump({&s}, 200ms, [&] { return !valuesOf(s, ParameterID::gain).empty(); });
  ASSERT_FALSE(valuesOf(s, ParameterID::gain).empty());
  s.close();
  EXPECT_TRUE(s.gestureEnded());
  for (const auto &fault : editBracketFaults(s.edits())) ADD_FAILURE() << fault;
}

// A host that destroys the plug-in with its panel open (no gui destroy first) is left with no
// window and no timer or descriptor of it.
TEST_F(ClapGui, APluginDestroyedWithItsPanelOpenTakesItsWindowAlong)
{
  const xcb_window_t parent = makeParent(0, 0);
  auto s = std::make_unique<Session>();
  ASSERT_TRUE(s->openIn(parent));
  pump({s.get()}, 200ms);
  ASSERT_EQ(childWindows(c, parent).size(), 1u);
  const clap_plugin_t *plugin = s->instance.plugin;
  s->instance.plugin = nullptr; // destroyed here, not by the fixture
  plugin->destroy(plugin);
  xcb_flush(c);
  EXPECT_TRUE(childWindows(c, parent).empty());
  EXPECT_TRUE(s->host.timers.empty());
  EXPECT_TRUE(s->host.watches.empty());
  s->open = false;
}

TEST_F(ClapGui, HundredsOfOpenAndCloseCyclesUnderRandomInputLeaveNothingBehind)
{
  const int socketsBefore = openSockets();
  std::vector<std::unique_ptr<Session>> sessions;
  std::vector<xcb_window_t> parentsOf;
  for (int i = 0; i < 3; ++i) {
    sessions.push_back(std::make_unique<Session>());
    parentsOf.push_back(makeParent(100 * i, 30 * i));
    // The first runs blocks, the others hear of edits through flushes.
    if (i == 0) {
      ASSERT_TRUE(sessions.back()->instance.activate(48000.0, 64));
    }
  }
  auto openSessions = [&] {
    std::vector<Session *> out;
    for (auto &s : sessions)
      if (s->open) out.push_back(s.get());
    return out;
  };
  std::mt19937 rng(2401);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const double hostile[] = {std::numeric_limits<double>::quiet_NaN(), -5.0, 1e9,
                            std::numeric_limits<double>::infinity()};
  int opened = 0;
  constexpr int cycles = 240;
  for (int i = 0; i < cycles; ++i) {
    const auto k = size_t(uniform(0, 2));
    Session &s = *sessions[k];
    if (s.open) {
      s.close();
    } else {
      ASSERT_TRUE(s.openIn(parentsOf[k]));
      ++opened;
    }
    // Input to whatever is open: clicks and drags anywhere, and the host's values, hostile
    // ones among them.
    for (size_t j = 0; j < sessions.size(); ++j) {
      Session &o = *sessions[j];
      if (!o.open) continue;
      const xcb_window_t w = o.window(c, parentsOf[j]);
      if (w == 0) continue;
      for (int e = 0; e < 6; ++e) {
        const int x = uniform(0, width - 1), y = uniform(0, height - 1);
        sendMotion(c, screen->root, w, x, y);
        sendPointerButton(c, screen->root, w, true, uint8_t(uniform(1, 3)), x, y, 0);
        sendMotion(c, screen->root, w, x + uniform(-9, 9), y + uniform(-9, 9), XCB_BUTTON_MASK_1);
        sendPointerButton(c, screen->root, w, false, 1, x, y, XCB_BUTTON_MASK_1);
        const auto id = clap_id(uniform(1, int(parameterCount) - 1));
        o.instance.in.events.push_back(
          paramEvent(id, uniform(0, 4) == 0 ? hostile[uniform(0, 3)] : uniform(0, 100) / 100.0));
      }
      for (xcb_window_t list : popups()) sendButton(c, screen->root, list, true, 5, 5);
      if (!o.instance.active) {
        o.instance.params()->flush(o.instance.plugin, &o.instance.in.list, &o.instance.out.list);
        o.instance.in.events.clear();
      }
    }
    pump(openSessions(), std::chrono::milliseconds(i % 10 == 0 ? 20 : 2));
  }
  size_t values = 0;
  for (auto &s : sessions) {
    s->close();
    for (const auto &fault : editBracketFaults(s->edits())) ADD_FAILURE() << fault;
    clap_param_info_t info{};
    for (const auto &e : s->edits()) {
      if (e.kind != Vantrel::Host::EditRecord::Kind::perform) continue;
      ++values;
      ASSERT_TRUE(s->instance.params()->get_info(s->instance.plugin, e.id, &info));
      ASSERT_TRUE(std::isfinite(e.value));
      ASSERT_GE(e.value, info.min_value);
      ASSERT_LE(e.value, info.max_value);
    }
    EXPECT_TRUE(s->host.timers.empty());
    EXPECT_TRUE(s->host.watches.empty());
  }
  std::printf("%d panels opened in %d cycles: %zu values told to the host\n", opened, cycles,
              values);
  EXPECT_GT(values, size_t(cycles / 4)) << "the input hardly reached the widgets";
  xcb_flush(c);
  for (xcb_window_t parent : parentsOf) EXPECT_TRUE(childWindows(c, parent).empty());
  EXPECT_TRUE(popups().empty());
  sessions.clear();
  EXPECT_EQ(openSockets(), socketsBefore) << "a connection stayed open";
}

} // namespace
} // namespace Clap
} // namespace VantrelTest
