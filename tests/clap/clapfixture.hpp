// SPDX-License-Identifier: GPL-3.0-or-later
// A small host for the plug-in's own tests: the built Vantrel.clap loaded through its one
// export and driven through the C interface, with event lists, streams and buffers the tests
// fill and read. Not a host for music: that is tools/claphost.
#pragma once

#include <clap/clap.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifdef _WIN32
  #include <windows.h>
#else
  #include <dlfcn.h>
#endif

#ifndef VANTREL_CLAP_PATH
  #error "VANTREL_CLAP_PATH must name the built Vantrel.clap"
#endif

namespace VantrelTest {
namespace Clap {

// The module, loaded once per program and never unloaded (it stays resident anyway): its
// handle and its entry, initialised.
struct Module {
  void *handle = nullptr;
  // Null when the module did not load, the export is missing or init refused, so a test checks
  // this one pointer for all three.
  const clap_plugin_entry_t *entry = nullptr;
};
inline const Module &module()
{
  // A local static is initialised once even when threads race here, so init runs a single time and
  // a failed load is remembered, not tried again.
  static const Module loaded = [] {
    Module m;
#ifdef _WIN32
    HMODULE dll = LoadLibraryA(VANTREL_CLAP_PATH);
    m.handle = dll;
    void *symbol = dll ? reinterpret_cast<void *>(GetProcAddress(dll, "clap_entry")) : nullptr;
#else
    // RTLD_NOW resolves functions at load, so an undefined one fails here and not in the middle of
    // a test; RTLD_LOCAL keeps the module's symbols from serving libraries loaded later.
    m.handle = dlopen(VANTREL_CLAP_PATH, RTLD_NOW | RTLD_LOCAL);
    void *symbol = m.handle ? dlsym(m.handle, "clap_entry") : nullptr;
#endif
    // clap_entry is exported as a struct, not a function, so the symbol's address is already the
    // entry pointer.
    m.entry = static_cast<const clap_plugin_entry_t *>(symbol);
    // CLAP allows get_factory only after a successful init. Dropping the pointer on refusal makes
    // factory() answer null and Instance end up without a plug-in.
    if (m.entry && !m.entry->init(VANTREL_CLAP_PATH)) m.entry = nullptr;
    return m;
  }();
  return loaded;
}
inline const clap_plugin_entry_t *entry() { return module().entry; }

inline const clap_plugin_factory_t *factory()
{
  const auto *e = entry();
  return e ? static_cast<const clap_plugin_factory_t *>(e->get_factory(CLAP_PLUGIN_FACTORY_ID))
           : nullptr;
}

// Every event kind the tests send, in one slot of the lists.
union AnyEvent {
  // The other members all begin with this same header, so its type and size tell which of them a
  // slot holds.
  clap_event_header_t header;
  clap_event_note_t note;
  clap_event_param_value_t param;
  clap_event_param_gesture_t gesture;
  clap_event_midi_t midi;
};

// The caller picks the note event with `type`. A noteId of -1 is CLAP's wildcard for a note
// without an ID, leaving key, channel and port 0 to identify it.
inline AnyEvent noteEvent(uint16_t type, uint32_t time, int16_t key, double velocity = 1.0,
                          int32_t noteId = -1, int16_t channel = 0)
{
  AnyEvent e{};
  e.note = {{sizeof(clap_event_note_t), time, CLAP_CORE_EVENT_SPACE_ID, type, 0},
            noteId,
            0,
            channel,
            key,
            velocity};
  return e;
}
inline AnyEvent paramEvent(clap_id id, double value, uint32_t time = 0)
{
  AnyEvent e{};
  // The null cookie makes the plug-in find the parameter by its ID. The four -1 are note, port,
  // channel and key: wildcards, so the value is meant for the whole instrument and not for one
  // voice.
  e.param = {
    {sizeof(clap_event_param_value_t), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0},
    id,
    nullptr,
    -1,
    -1,
    -1,
    -1,
    value};
  return e;
}
inline AnyEvent midiEvent(uint32_t time, uint8_t status, uint8_t a, uint8_t b)
{
  AnyEvent e{};
  e.midi = {{sizeof(clap_event_midi_t), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0},
            0,
            {status, a, b}};
  return e;
}

// The host's input list: the tests put events in, the plug-in reads them.
struct InputEvents {
  std::vector<AnyEvent> events;
  // The context is this object's own address, so the struct must stay where it was built: a copy's
  // list would still read the first one's events.
  clap_input_events_t list{this, size, get};

  static uint32_t size(const clap_input_events_t *l)
  {
    return uint32_t(static_cast<const InputEvents *>(l->ctx)->events.size());
  }
  static const clap_event_header_t *get(const clap_input_events_t *l, uint32_t i)
  {
    const auto &events = static_cast<const InputEvents *>(l->ctx)->events;
    // Events are handed over in the order they were pushed, without sorting. CLAP expects them
    // ordered by time, so a test must add them that way. The pointer holds only until the vector
    // changes.
    return i < events.size() ? &events[i].header : nullptr;
  }
};

// The host's output list: room reserved ahead, so pushing never allocates.
struct OutputEvents {
  explicit OutputEvents(size_t room = 4096) { events.reserve(room); }
  std::vector<AnyEvent> events;
  clap_output_events_t list{this, tryPush};

  static bool tryPush(const clap_output_events_t *l, const clap_event_header_t *e)
  {
    auto &events = static_cast<OutputEvents *>(l->ctx)->events;
    // The event's own size is checked before the copy, since the slot is only as large as the
    // biggest union member. A full list refuses the event, because growing would allocate inside
    // the plug-in's process call.
    if (!e || e->size > sizeof(AnyEvent) || events.size() == events.capacity()) return false;
    // Zeroed first, so the slot's bytes past a shorter event read as 0.
    AnyEvent copy{};
    std::memcpy(&copy, e, e->size);
    events.push_back(copy);
    return true;
  }
};

struct OutputStream {
  std::vector<uint8_t> bytes;
  size_t chunk = SIZE_MAX; // the most one write takes
  clap_ostream_t stream{this, write};

  static int64_t write(const clap_ostream_t *s, const void *buffer, uint64_t size)
  {
    auto &self = *static_cast<OutputStream *>(s->ctx);
    // A small chunk tests whether the plug-in loops over partial writes: with chunk 3, a write of
    // 8 bytes takes 3, then 3, then 2.
    const size_t n = size_t(std::min<uint64_t>(size, self.chunk));
    const auto *b = static_cast<const uint8_t *>(buffer);
    self.bytes.insert(self.bytes.end(), b, b + n);
    return int64_t(n);
  }
};

struct InputStream {
  InputStream() = default;
  explicit InputStream(std::vector<uint8_t> b) : bytes(std::move(b)) {}
  std::vector<uint8_t> bytes;
  size_t chunk = SIZE_MAX;  // the most one read gives
  size_t failAt = SIZE_MAX; // a read at or past this offset fails
  bool overstate = false;   // claims one byte more than it gave
  size_t at = 0;
  clap_istream_t stream{this, read};

  static int64_t read(const clap_istream_t *s, void *buffer, uint64_t size)
  {
    auto &self = *static_cast<InputStream *>(s->ctx);
    // Only the start of a read is tested against failAt. With failAt 5 and no chunk limit, a read
    // of 8 from offset 0 still succeeds and the next one fails.
    if (self.at >= self.failAt) return -1;
    // `at` grows by no more than what is left, so the subtraction cannot wrap. Ten bytes with
    // chunk 4 come as 4, 4 and 2, then 0, which is CLAP's end of stream.
    const size_t n = size_t(std::min<uint64_t>({size, self.chunk, self.bytes.size() - self.at}));
    std::memcpy(buffer, self.bytes.data() + self.at, n);
    self.at += n;
    // The false count is one more than was asked for, whatever was copied: asked for 8 with 2
    // bytes left, it copies 2 and answers 9. At the end it still answers 0.
    return self.overstate && n > 0 ? int64_t(size) + 1 : int64_t(n);
  }
};

// The host side of one instance: what it offers the plug-in and what the plug-in asked of it.
// Its timers and file descriptors are only recorded; a test's own loop runs them (pump).
class Host {
public:
  // host_data carries this object's address to the static callbacks, which get it back through
  // of(). That is why a Host cannot be copied and must outlive the instances made with it.
  explicit Host(bool offerThreadCheck = true) : threadCheckOffered(offerThreadCheck)
  {
    host.host_data = this;
    host.get_extension = extension;
    host.request_restart = [](const clap_host_t *) {};
    host.request_process = [](const clap_host_t *) {};
    // Requests are only counted; nothing here calls the plug-in's on_main_thread, so a test that
    // wants the callback makes it itself.
    host.request_callback = [](const clap_host_t *h) { ++of(h).callbackRequests; };
  }
  Host(const Host &) = delete;
  Host &operator=(const Host &) = delete;

  struct Timer {
    clap_id id;
    uint32_t periodMs;
  };
  struct Watch {
    int fd;
    clap_posix_fd_flags_t flags;
  };

  clap_host_t host{CLAP_VERSION_INIT, nullptr, "Vantrel test", "Mirelo", "", "1",
                   nullptr,           nullptr, nullptr,        nullptr};
  // The thread that builds the Host counts as the main thread in the thread check.
  std::thread::id mainThread = std::this_thread::get_id();
  bool threadCheckOffered;
  bool offerTimers = true;
  bool offerFds = true;
  const clap_host_preset_load_t *presetLoad = nullptr; // offered when set
  int flushRequests = 0;
  int callbackRequests = 0;
  int rescans = 0;
  std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
  std::vector<Timer> timers;
  std::vector<Watch> watches;
  // Counts up without reusing an ID, so a removed timer's ID never matches a later one.
  clap_id nextTimer = 1;

private:
  static Host &of(const clap_host_t *h) { return *static_cast<Host *>(h->host_data); }
  static const void *extension(const clap_host_t *h, const char *id)
  {
    // The tables are static and shared by all hosts, so their lambdas capture nothing and reach
    // the right Host through the pointer they are given. Any thread but the main one passes as the
    // audio thread.
    static const clap_host_thread_check_t threadCheck = {
      [](const clap_host_t *h) { return std::this_thread::get_id() == of(h).mainThread; },
      [](const clap_host_t *h) { return std::this_thread::get_id() != of(h).mainThread; }};
    static const clap_host_params_t params = {
      [](const clap_host_t *h, clap_param_rescan_flags) { ++of(h).rescans; },
      [](const clap_host_t *, clap_id, clap_param_clear_flags) {},
      [](const clap_host_t *h) { ++of(h).flushRequests; }};
    // A resize is granted at once and recorded for the test to act on; show and hide requests are
    // refused.
    static const clap_host_gui_t gui = {[](const clap_host_t *) {},
                                        [](const clap_host_t *h, uint32_t width, uint32_t height) {
                                          of(h).resizeRequests.emplace_back(width, height);
                                          return true;
                                        },
                                        [](const clap_host_t *) { return false; },
                                        [](const clap_host_t *) { return false; },
                                        [](const clap_host_t *, bool) {}};
    static const clap_host_timer_support_t timerSupport = {
      [](const clap_host_t *h, uint32_t period, clap_id *id) {
        auto &self = of(h);
        *id = self.nextTimer++;
        self.timers.push_back({*id, period});
        return true;
      },
      [](const clap_host_t *h, clap_id id) {
        auto &t = of(h).timers;
        const auto it =
          std::find_if(t.begin(), t.end(), [&](const Timer &x) { return x.id == id; });
        if (it == t.end()) return false;
        t.erase(it);
        return true;
      }};
    static const clap_host_posix_fd_support_t fdSupport = {
      [](const clap_host_t *h, int fd, clap_posix_fd_flags_t flags) {
        auto &w = of(h).watches;
        // One watch per descriptor: adding it a second time is refused, and new flags have to go
        // through the modify call below.
        if (std::any_of(w.begin(), w.end(), [&](const Watch &x) { return x.fd == fd; }))
          return false;
        w.push_back({fd, flags});
        return true;
      },
      [](const clap_host_t *h, int fd, clap_posix_fd_flags_t flags) {
        for (auto &x : of(h).watches)
          if (x.fd == fd) {
            x.flags = flags;
            return true;
          }
        return false;
      },
      [](const clap_host_t *h, int fd) {
        auto &w = of(h).watches;
        const auto it =
          std::find_if(w.begin(), w.end(), [&](const Watch &x) { return x.fd == fd; });
        if (it == w.end()) return false;
        w.erase(it);
        return true;
      }};
    // The offers are looked up at each query, so a test sets them before the plug-in asks;
    // changing one later does not withdraw a table already handed out.
    const Host &self = of(h);
    if (std::strcmp(id, CLAP_EXT_THREAD_CHECK) == 0)
      return self.threadCheckOffered ? &threadCheck : nullptr;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &params;
    if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &gui;
    if (std::strcmp(id, CLAP_EXT_PRESET_LOAD) == 0) return self.presetLoad;
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0)
      return self.offerTimers ? &timerSupport : nullptr;
    if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0)
      return self.offerFds ? &fdSupport : nullptr;
    return nullptr;
  }
};

// One plug-in instance with stereo output buffers of `maxFrames`.
class Instance {
public:
  explicit Instance(Host &host, const char *id = "example.mirelo.vantrel")
  {
    const auto *f = factory();
    plugin = f ? f->create_plugin(f, &host.host, id) : nullptr;
    // A plug-in that fails init must still be destroyed. `plugin` then stays null, as it does for
    // an unknown ID, and tests check it before calling the other methods.
    if (plugin && !plugin->init(plugin)) {
      plugin->destroy(plugin);
      plugin = nullptr;
    }
  }
  ~Instance()
  {
    if (!plugin) return;
    // CLAP fixes this order: processing stops before deactivation, and deactivation comes before
    // destroy. The two flags skip the steps that were never reached.
    if (processing) plugin->stop_processing(plugin);
    if (active) plugin->deactivate(plugin);
    plugin->destroy(plugin);
  }
  Instance(const Instance &) = delete;
  Instance &operator=(const Instance &) = delete;

  template<typename T> const T *ext(const char *id) const
  {
    // Null when the plug-in lacks the extension; the caller names the type that belongs to the ID,
    // as nothing checks the cast.
    return static_cast<const T *>(plugin->get_extension(plugin, id));
  }
  const clap_plugin_params_t *params() const { return ext<clap_plugin_params_t>(CLAP_EXT_PARAMS); }
  const clap_plugin_state_t *state() const { return ext<clap_plugin_state_t>(CLAP_EXT_STATE); }

  bool activate(double rate = 48000.0, uint32_t maxFrames = 512)
  {
    active = plugin->activate(plugin, rate, 1, maxFrames);
    if (active) {
      // The buffers get exactly maxFrames samples, so process and render must not be asked for
      // more frames than this.
      left.assign(maxFrames, 0.0f);
      right.assign(maxFrames, 0.0f);
      processing = plugin->start_processing(plugin);
    }
    return active;
  }

  // One block of `frames` with the events queued in `in`, which it then empties.
  clap_process_status process(uint32_t frames)
  {
    float *channels[2] = {left.data(), right.data()};
    // Only 32-bit channel pointers are offered; the null is the 64-bit set.
    clap_audio_buffer_t bus{channels, nullptr, 2, 0, 0};
    clap_process_t p{};
    // -1 tells the plug-in that no steady clock is available. The zeroed rest means no transport
    // and no audio input.
    p.steady_time = -1;
    p.frames_count = frames;
    p.audio_outputs = &bus;
    p.audio_outputs_count = 1;
    p.in_events = &in.list;
    p.out_events = &out.list;
    const auto status = plugin->process(plugin, &p);
    // The bus is a local, so its mask is kept here for tests to see which channels the plug-in
    // marked constant.
    constantMask = bus.constant_mask;
    // Without this the next block would send the same events again. `out` is not emptied, so its
    // events pile up over the blocks until a test clears them.
    in.events.clear();
    return status;
  }

  // `blocks` blocks of `frames`, the left channel appended to `into`.
  void render(std::vector<float> &into, size_t blocks, uint32_t frames)
  {
    // Since process empties `in`, events queued beforehand reach the first block only, with times
    // counted from that block's start.
    for (size_t b = 0; b < blocks; ++b) {
      process(frames);
      into.insert(into.end(), left.begin(), left.begin() + frames);
    }
  }

  double value(clap_id id) const
  {
    // A refused ID fails the test without ending it, and the caller then sees -1.
    double v = -1.0;
    EXPECT_TRUE(params()->get_value(plugin, id, &v));
    return v;
  }

  std::vector<uint8_t> save() const
  {
    OutputStream s;
    EXPECT_TRUE(state()->save(plugin, &s.stream));
    return s.bytes;
  }

  const clap_plugin_t *plugin = nullptr;
  bool active = false;
  bool processing = false;
  InputEvents in;
  OutputEvents out;
  std::vector<float> left, right;
  uint64_t constantMask = 0;
};

// Looks at samples from `from` up to but not including `to`, which is cut to the length; an empty
// range gives 0. peakOf(x, 100) skips the first 100 samples.
inline float peakOf(const std::vector<float> &x, size_t from = 0, size_t to = SIZE_MAX)
{
  float peak = 0.0f;
  for (size_t i = from; i < std::min(to, x.size()); ++i) peak = std::max(peak, std::abs(x[i]));
  return peak;
}

} // namespace Clap
} // namespace VantrelTest
