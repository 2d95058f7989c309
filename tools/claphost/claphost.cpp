// SPDX-License-Identifier: GPL-3.0-or-later
#include "claphost.hpp"

#include "library.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <type_traits>

#if !defined(_WIN32)
  #include <poll.h>
#endif
#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
  #include <immintrin.h>
#endif

namespace Vantrel {
namespace ClapHost {

namespace {

// clap_host_t takes this as a bare pointer, so the text has to outlive every instance; a literal
// does.
constexpr const char *hostName = "vantrel-claphost";

// A C string the plug-in gave, read no further than `limit` bytes; empty for null.
std::string boundedText(const char *text, size_t limit = 4096)
{
  if (!text) return {};
  // Counted by hand, because strlen would run on past an array without a terminator. A fixed array
  // filled to its last byte gives a string of exactly `limit` characters.
  size_t n = 0;
  while (n < limit && text[n] != '\0') ++n;
  return std::string(text, n);
}

// CLAP's own check also accepts later major versions. The second condition holds the plug-in to
// the major version this host was compiled with, whose structures it reads.
bool compatible(const clap_version_t &v)
{
  return clap_version_is_compatible(v) && v.major == CLAP_VERSION_MAJOR;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The bundle

std::unique_ptr<Bundle> Bundle::load(const std::string &path, std::string &error)
{
  namespace fs = std::filesystem;
  // With an error code the file system calls report a failure through it instead of throwing, so
  // an unreadable path ends in the message below.
  std::error_code ec;
  const fs::path file = fs::u8path(path);
  if (!fs::is_regular_file(file, ec)) {
    error = "no CLAP plug-in file at " + path;
    return nullptr;
  }
  // Owned from here on: each early return below destroys the bundle, and its destructor undoes as
  // much as was done.
  std::unique_ptr<Bundle> bundle(new Bundle());
  // A name without a folder would send the loader searching the system's paths.
  bundle->file = fs::absolute(file, ec).u8string();
  // Without an absolute form the path is used as it was given.
  if (ec) bundle->file = path;
  bundle->library = SharedLibrary::open(bundle->file, error);
  if (!bundle->library) return nullptr;
  const auto *entry =
    static_cast<const clap_plugin_entry_t *>(bundle->library->symbol("clap_entry"));
  if (!entry) {
    error = path + " exports no clap_entry";
    return nullptr;
  }
  // Checked before the entry's function pointers are looked at, since their layout is known for a
  // compatible version and no other.
  if (!compatible(entry->clap_version)) {
    error = path + " is made for CLAP " + std::to_string(entry->clap_version.major) + "."
      + std::to_string(entry->clap_version.minor) + ", not 1.x";
    return nullptr;
  }
  if (!entry->init || !entry->deinit || !entry->get_factory) {
    error = path + ": its clap_entry lacks a function";
    return nullptr;
  }
  if (!entry->init(bundle->file.c_str())) {
    error = path + ": the plug-in refused to initialise";
    return nullptr;
  }
  bundle->clapEntry = entry;
  // Set between a successful init and the first question to the factory, so that the failures
  // below still reach deinit in the destructor. After a refused init it stays false and deinit is
  // not called.
  bundle->initialised = true;
  const auto *factory =
    static_cast<const clap_plugin_factory_t *>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
  if (!factory || !factory->get_plugin_count || !factory->get_plugin_descriptor
      || !factory->create_plugin) {
    error = path + " has no plug-in factory";
    return nullptr;
  }
  bundle->pluginFactory = factory;
  const uint32_t count = factory->get_plugin_count(factory);
  // An empty list is refused because Instance::create takes the first description when it is given
  // no id. The upper bound keeps a senseless count from driving the loop below.
  if (count == 0 || count > maxPlugins) {
    error = path + "'s factory lists " + std::to_string(count) + " plug-ins";
    return nullptr;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const clap_plugin_descriptor_t *d = factory->get_plugin_descriptor(factory, i);
    // An empty id is refused too: Instance::create reads an empty id as a wish for the first
    // plug-in, so such a plug-in could not be asked for by name.
    if (!d || !d->id || !d->name || d->id[0] == '\0' || !compatible(d->clap_version)) {
      error = path + ": plug-in " + std::to_string(i) + " has no valid descriptor";
      return nullptr;
    }
    Description description;
    // The texts are copied out of the plug-in's memory. Vendor, version and description are
    // allowed to be null and then come out empty.
    description.id = boundedText(d->id);
    description.name = boundedText(d->name);
    description.vendor = boundedText(d->vendor);
    description.version = boundedText(d->version);
    description.description = boundedText(d->description);
    // The features are an array ended by a null pointer. The walk stops after 256 entries even if
    // that end does not come.
    if (d->features)
      for (size_t f = 0; f < 256 && d->features[f]; ++f)
        description.features.push_back(boundedText(d->features[f]));
    bundle->descriptions.push_back(std::move(description));
  }
  return bundle;
}

void *Bundle::nativeHandle() const { return library ? library->nativeHandle() : nullptr; }

Bundle::~Bundle()
{
  // Pairs the init in load. A destructor's body runs before the members are destroyed, so the
  // library still holds the code of deinit at this point.
  if (initialised) clapEntry->deinit();
}

// ---------------------------------------------------------------------------------------------
// The host's side of the extensions

struct Instance::Callbacks {
  // Callbacks find their instance through host_data, which create fills in before the plug-in
  // exists. A null host gives null, so callers test the result before they use it.
  static Instance *self(const clap_host_t *host)
  {
    return host ? static_cast<Instance *>(host->host_data) : nullptr;
  }
  // The host's main-thread functions, called elsewhere, are a fault; they still act.
  static Instance *onMain(const clap_host_t *host, const char *call)
  {
    Instance *s = self(host);
    if (s && !s->onMainThread()) s->fault(call, "off the main thread");
    return s;
  }

  // Ids are compared as text, since the plug-in carries its own copies of the strings. The tables
  // handed out are static, so their addresses hold for as long as the program runs, and an id not
  // listed here gets null.
  static const void *getExtension(const clap_host_t *host, const char *id)
  {
    if (!self(host) || !id) return nullptr;
    if (!std::strcmp(id, CLAP_EXT_THREAD_CHECK)) return &threadCheck;
    if (!std::strcmp(id, CLAP_EXT_PARAMS)) return &params;
    if (!std::strcmp(id, CLAP_EXT_STATE)) return &state;
    if (!std::strcmp(id, CLAP_EXT_LATENCY)) return &latency;
    if (!std::strcmp(id, CLAP_EXT_LOG)) return &log;
    if (!std::strcmp(id, CLAP_EXT_AUDIO_PORTS)) return &audioPorts;
    if (!std::strcmp(id, CLAP_EXT_NOTE_PORTS)) return &notePorts;
    if (!std::strcmp(id, CLAP_EXT_TIMER_SUPPORT)) return &timer;
    if (!std::strcmp(id, CLAP_EXT_GUI)) return &gui;
#if !defined(_WIN32)
    // Offered where idle can poll: its loop over the descriptors stands under the same condition.
    if (!std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT)) return &fd;
#endif
    return nullptr;
  }
  // Leaves a flag for idle and does nothing else. The request may come from inside the plug-in's
  // own process call, where deactivating at once would mean waiting for the very thread that asks.
  static void requestRestart(const clap_host_t *host)
  {
    if (Instance *s = self(host)) {
      ++s->counts.requestRestart;
      s->restartWanted = true;
    }
  }
  // Counted, with no further effect: blocks run when the host's user calls process, not when the
  // plug-in wishes for one.
  static void requestProcess(const clap_host_t *host)
  {
    if (Instance *s = self(host)) ++s->counts.requestProcess;
  }
  // Several requests before the next idle lead to a single on_main_thread call, because they share
  // one flag.
  static void requestCallback(const clap_host_t *host)
  {
    if (Instance *s = self(host)) {
      ++s->counts.requestCallback;
      s->callbackWanted = true;
    }
  }

  static bool isMainThread(const clap_host_t *host)
  {
    Instance *s = self(host);
    if (!s) return false;
    ++s->counts.threadChecks;
    return s->onMainThread();
  }
  // While the plug-in is inactive there is no audio thread, audioThreadId holds the empty id, and
  // the answer is false for any caller.
  static bool isAudioThread(const clap_host_t *host)
  {
    Instance *s = self(host);
    if (!s) return false;
    ++s->counts.threadChecks;
    return s->onAudioThread();
  }
  static constexpr clap_host_thread_check_t threadCheck{isMainThread, isAudioThread};

  static void paramsRescan(const clap_host_t *host, clap_param_rescan_flags flags)
  {
    if (Instance *s = onMain(host, "clap_host_params.rescan")) {
      ++s->counts.paramsRescan;
      // The latest call's flags replace those of an earlier one; they are not added up.
      s->rescanFlags = flags;
      // What the host holds of the list may change only while the plug-in is inactive.
      if (s->active && (flags & (CLAP_PARAM_RESCAN_ALL | CLAP_PARAM_RESCAN_INFO)))
        s->fault("clap_host_params.rescan", "of the infos while active");
    }
  }
  static void paramsClear(const clap_host_t *host, clap_id, clap_param_clear_flags)
  {
    if (Instance *s = onMain(host, "clap_host_params.clear")) ++s->counts.paramsClear;
  }
  // Allowed on any thread but the audio thread, hence no onMain here. A faulty call still sets the
  // flag. idle serves it while the plug-in is inactive; during activity it stays set until
  // flushParams is called.
  static void paramsRequestFlush(const clap_host_t *host)
  {
    Instance *s = self(host);
    if (!s) return;
    if (s->onAudioThread()) s->fault("clap_host_params.request_flush", "on the audio thread");
    ++s->counts.requestFlush;
    s->flushWanted = true;
  }
  static constexpr clap_host_params_t params{paramsRescan, paramsClear, paramsRequestFlush};

  static void markDirty(const clap_host_t *host)
  {
    if (Instance *s = onMain(host, "clap_host_state.mark_dirty")) ++s->counts.markDirty;
  }
  static constexpr clap_host_state_t state{markDirty};

  static void latencyChanged(const clap_host_t *host)
  {
    if (Instance *s = onMain(host, "clap_host_latency.changed")) {
      ++s->counts.latencyChanged;
      // `activating` is true just around the plug-in's activate call, so a latency change
      // announced at another moment is recorded as a fault.
      if (!s->activating) s->fault("clap_host_latency.changed", "outside activate");
    }
  }
  static constexpr clap_host_latency_t latency{latencyChanged};

  // May come from any thread, so the list is locked. A null message is a fault and is still
  // stored, as an empty text. Once maxLogLines are held, further lines are dropped, which bounds
  // the memory a talkative plug-in can take.
  static void logMessage(const clap_host_t *host, clap_log_severity severity, const char *message)
  {
    Instance *s = self(host);
    if (!s) return;
    if (!message) s->fault("clap_host_log.log", "without a message");
    std::lock_guard<std::mutex> guard(s->logLock);
    if (s->logs.size() < maxLogLines) s->logs.push_back({severity, boundedText(message)});
  }
  static constexpr clap_host_log_t log{logMessage};

  // Answers no to each flag, whatever it is: the host does not change ports on the fly but reads
  // them anew in setUpPorts at the next activation.
  static bool audioPortsFlagSupported(const clap_host_t *host, uint32_t)
  {
    onMain(host, "clap_host_audio_ports.is_rescan_flag_supported");
    return false;
  }
  static void audioPortsRescan(const clap_host_t *host, uint32_t)
  {
    if (Instance *s = onMain(host, "clap_host_audio_ports.rescan")) {
      ++s->counts.audioPortsRescan;
      if (s->active) s->fault("clap_host_audio_ports.rescan", "while active");
    }
  }
  static constexpr clap_host_audio_ports_t audioPorts{audioPortsFlagSupported, audioPortsRescan};

  // These are the two dialects the host has senders for: noteOn, noteOff and noteChoke for CLAP,
  // midi for MIDI.
  static uint32_t noteDialects(const clap_host_t *host)
  {
    onMain(host, "clap_host_note_ports.supported_dialects");
    return CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
  }
  static void notePortsRescan(const clap_host_t *host, uint32_t)
  {
    if (Instance *s = onMain(host, "clap_host_note_ports.rescan")) {
      ++s->counts.notePortsRescan;
      if (s->active) s->fault("clap_host_note_ports.rescan", "while active");
    }
  }
  static constexpr clap_host_note_ports_t notePorts{noteDialects, notePortsRescan};

  static bool registerTimer(const clap_host_t *host, uint32_t periodMs, clap_id *id)
  {
    Instance *s = onMain(host, "clap_host_timer_support.register_timer");
    if (!s || !id || s->timerList.size() >= maxTimers) return false;
    // A period of 0 becomes 1 ms. The first call is due one whole period after registering, not at
    // once. Ids come from a counter, so the id of an ended timer does not pass to the next one
    // registered.
    const uint32_t period = std::max<uint32_t>(1, periodMs);
    *id = s->nextTimerId++;
    s->timerList.push_back(
      {*id, period, std::chrono::steady_clock::now() + std::chrono::milliseconds(period)});
    return true;
  }
  // May be called from within on_timer, while idle is serving timers; idle therefore works from a
  // copied list of ids. An unknown id changes nothing and gives false.
  static bool unregisterTimer(const clap_host_t *host, clap_id id)
  {
    Instance *s = onMain(host, "clap_host_timer_support.unregister_timer");
    if (!s) return false;
    auto &list = s->timerList;
    const auto at =
      std::find_if(list.begin(), list.end(), [&](const Timer &t) { return t.id == id; });
    if (at == list.end()) return false;
    list.erase(at);
    return true;
  }
  static constexpr clap_host_timer_support_t timer{registerTimer, unregisterTimer};

  // The editor's requests: counted, and a resize granted as asked.
  static void guiResizeHintsChanged(const clap_host_t *host)
  {
    if (Instance *s = self(host)) ++s->counts.guiRequests;
  }
  static bool guiRequestResize(const clap_host_t *host, uint32_t width, uint32_t height)
  {
    Instance *s = self(host);
    if (!s) return false;
    ++s->counts.guiRequests;
    // Width in the upper 32 bits, height in the lower: 800 by 600 is stored as 800 << 32 | 600.
    // The cast has to come before the shift, as shifting a 32-bit value by 32 is undefined.
    s->guiSize = uint64_t(width) << 32 | height;
    return true;
  }
  // Stands in both the show and the hide slot of the table below, as the two have the same
  // signature and are merely counted.
  static bool guiRequestShowHide(const clap_host_t *host)
  {
    Instance *s = self(host);
    if (s) ++s->counts.guiRequests;
    return s != nullptr;
  }
  static void guiClosed(const clap_host_t *host, bool)
  {
    if (Instance *s = self(host)) ++s->counts.guiClosed;
  }
  static constexpr clap_host_gui_t gui{guiResizeHintsChanged, guiRequestResize, guiRequestShowHide,
                                       guiRequestShowHide, guiClosed};

  static constexpr clap_posix_fd_flags_t allFdFlags =
    CLAP_POSIX_FD_READ | CLAP_POSIX_FD_WRITE | CLAP_POSIX_FD_ERROR;
  static bool registerFd(const clap_host_t *host, int fd, clap_posix_fd_flags_t flags)
  {
    Instance *s = onMain(host, "clap_host_posix_fd_support.register_fd");
    // At least one flag is needed and no unknown ones. A descriptor may be listed once: a second
    // registration is refused below, and modifyFd is the way to change its flags. idle relies on
    // this when it looks entries up by descriptor.
    if (!s || fd < 0 || flags == 0 || (flags & ~allFdFlags) || s->fdList.size() >= maxFds)
      return false;
    for (const Fd &f : s->fdList)
      if (f.fd == fd) return false;
    s->fdList.push_back({fd, flags});
    return true;
  }
  static bool modifyFd(const clap_host_t *host, int fd, clap_posix_fd_flags_t flags)
  {
    Instance *s = onMain(host, "clap_host_posix_fd_support.modify_fd");
    if (!s || flags == 0 || (flags & ~allFdFlags)) return false;
    for (Fd &f : s->fdList)
      if (f.fd == fd) {
        f.flags = flags;
        return true;
      }
    return false;
  }
  static bool unregisterFd(const clap_host_t *host, int fd)
  {
    Instance *s = onMain(host, "clap_host_posix_fd_support.unregister_fd");
    if (!s) return false;
    auto &list = s->fdList;
    const auto at = std::find_if(list.begin(), list.end(), [&](const Fd &f) { return f.fd == fd; });
    if (at == list.end()) return false;
    list.erase(at);
    return true;
  }
  static constexpr clap_host_posix_fd_support_t fd{registerFd, modifyFd, unregisterFd};

  // The block's input events.
  // The lists hold only within process or flush, on the thread that called it.
  static bool listOpen(Instance *s, const char *call)
  {
    // processNow and flushNow set listThread just before the plug-in's call and reset it right
    // after. A list the plug-in kept and used later is caught here.
    if (!s->listThread.load()) {
      s->fault(call, "outside process and flush");
      return false;
    }
    if (s->listThread.load() == ListThread::audio && !s->onAudioThread()) {
      s->fault(call, "off the audio thread");
      return false;
    }
    // The case of a flush while inactive, which runs on the main thread because no audio thread
    // exists then.
    if (s->listThread.load() == ListThread::main && !s->onMainThread()) {
      s->fault(call, "off the main thread");
      return false;
    }
    return true;
  }
  // A closed list reads as empty, so a plug-in that loops over it at the wrong time gets no events
  // and a fault is recorded.
  static uint32_t inputSize(const clap_input_events_t *list)
  {
    auto *s = list ? static_cast<Instance *>(list->ctx) : nullptr;
    return s && listOpen(s, "clap_input_events.size") ? uint32_t(s->inputOffsets.size()) : 0;
  }
  // The index counts in order of time: inputOffsets turns it into a byte position in inputStore,
  // where events lie in the order they were pushed. The pointer holds for the duration of the
  // call, as a later push may move the store.
  static const clap_event_header_t *inputGet(const clap_input_events_t *list, uint32_t index)
  {
    auto *s = list ? static_cast<Instance *>(list->ctx) : nullptr;
    if (!s || !listOpen(s, "clap_input_events.get")) return nullptr;
    if (index >= s->inputOffsets.size()) {
      if (s) s->fault("clap_input_events.get", "past the list");
      return nullptr;
    }
    const auto *bytes = reinterpret_cast<const uint8_t *>(s->inputStore.data());
    return reinterpret_cast<const clap_event_header_t *>(bytes + s->inputOffsets[index]);
  }
  // False has three causes: the list is closed, the event is malformed, or outEvents is full. The
  // first two are recorded as faults, the last is not.
  static bool outputPush(const clap_output_events_t *list, const clap_event_header_t *event)
  {
    auto *s = list ? static_cast<Instance *>(list->ctx) : nullptr;
    return s && listOpen(s, "clap_output_events.try_push") && s->push(event);
  }

  // A state through the plug-in's stream functions, bounded.
  struct Sink {
    std::vector<uint8_t> *bytes;
    size_t limit;
    // Sets a refusal for size apart from a failure of the plug-in's own, so that saveState can
    // name the limit in its message.
    bool overflow;
  };
  static int64_t write(const clap_ostream_t *stream, const void *buffer, uint64_t size)
  {
    auto *sink = stream ? static_cast<Sink *>(stream->ctx) : nullptr;
    if (!sink || (!buffer && size > 0)) return -1;
    // Written as a subtraction because adding a huge `size` to the bytes held could wrap round.
    // The bytes held do not exceed the limit, so the difference cannot wrap either. With a limit
    // of 100 and 90 held, a write of 10 passes and one of 11 is refused whole.
    if (size > sink->limit - sink->bytes->size()) {
      sink->overflow = true;
      return -1;
    }
    const auto *b = static_cast<const uint8_t *>(buffer);
    sink->bytes->insert(sink->bytes->end(), b, b + size);
    return int64_t(size);
  }
  struct Source {
    const std::vector<uint8_t> *bytes;
    size_t at;
  };
  static int64_t read(const clap_istream_t *stream, void *buffer, uint64_t size)
  {
    auto *source = stream ? static_cast<Source *>(stream->ctx) : nullptr;
    if (!source || (!buffer && size > 0)) return -1;
    // Gives what is left when more is asked for. From 10 bytes, reads of 8 return 8, then 2, then
    // 0, and the 0 tells the plug-in that the state has ended. `at` thus never passes the end.
    const size_t n = size_t(std::min<uint64_t>(size, source->bytes->size() - source->at));
    // A null buffer is accepted for a read of 0 bytes, and memcpy must not be given a null pointer
    // even then.
    if (n > 0) std::memcpy(buffer, source->bytes->data() + source->at, n);
    source->at += n;
    return int64_t(n);
  }
};

// ---------------------------------------------------------------------------------------------
// The instance

Instance::Instance() = default;

// The main thread is whichever thread called create; it does not have to be the program's first.
bool Instance::onMainThread() const { return std::this_thread::get_id() == mainThread; }
// The id is loaded atomically, since the audio thread writes it itself in audioLoop while other
// threads may be asking.
bool Instance::onAudioThread() const { return std::this_thread::get_id() == audioThreadId.load(); }

// Callable from any thread, the audio thread included: the atomic count gives each caller a slot
// of its own, without a lock or an allocation. Faults beyond faultSlots are counted but not kept.
// The two texts are stored as pointers, so they have to be literals or live as long.
void Instance::fault(const char *what, const char *detail)
{
  const uint32_t at = faultCount.fetch_add(1);
  if (at < faultSlots) faultTable[at] = {what, detail, onAudioThread()};
}

// Guards the calls made by the host's user. Where onMain records a fault and lets the plug-in's
// call act, this one makes the caller refuse.
bool Instance::mainOnly(const char *call)
{
  if (onMainThread()) return true;
  fault(call, "called by the host's user off the main thread");
  return false;
}

std::vector<std::string> Instance::faults() const
{
  std::vector<std::string> list;
  const uint32_t n = std::min<uint32_t>(faultCount.load(), faultSlots);
  for (uint32_t i = 0; i < n; ++i) {
    const FaultSlot &f = faultTable[i];
    list.push_back(std::string(f.what) + (f.detail ? std::string(" ") + f.detail : std::string()));
  }
  // The slots hold the first faults, not the latest. With five more than there are slots, the list
  // ends in "5 more".
  if (faultCount.load() > faultSlots)
    list.push_back(std::to_string(faultCount.load() - faultSlots) + " more");
  return list;
}

void Instance::clearFaults() { faultCount = 0; }

// A copy taken under the lock, as the plug-in may log from another thread while the caller still
// reads the list.
std::vector<LogLine> Instance::logLines() const
{
  std::lock_guard<std::mutex> guard(logLock);
  return logs;
}

std::unique_ptr<Instance> Instance::create(Bundle &bundle, const std::string &pluginId,
                                           std::string &error)
{
  const auto &plugins = bundle.plugins();
  // An empty id means the bundle's first plug-in. front() has something to return, because
  // Bundle::load refuses a factory with an empty list.
  const std::string id = pluginId.empty() ? plugins.front().id : pluginId;
  const auto found =
    std::find_if(plugins.begin(), plugins.end(), [&](const Description &d) { return d.id == id; });
  if (found == plugins.end()) {
    error = bundle.path() + " holds no plug-in " + id;
    return nullptr;
  }
  std::unique_ptr<Instance> self(new Instance());
  // A plain pointer: the bundle has to outlive the instance, since it holds the library with the
  // plug-in's code.
  self->bundle = &bundle;
  self->desc = *found;
  // Recorded ahead of create_plugin, as are the host's fields below: the plug-in may call the host
  // from inside its own creation, and these are what the callbacks go by.
  self->mainThread = std::this_thread::get_id();
  self->clapHost.clap_version = CLAP_VERSION;
  self->clapHost.host_data = self.get();
  self->clapHost.name = hostName;
  self->clapHost.vendor = "Mirelo";
  self->clapHost.url = "";
  self->clapHost.version = "1";
  self->clapHost.get_extension = Callbacks::getExtension;
  self->clapHost.request_restart = Callbacks::requestRestart;
  self->clapHost.request_process = Callbacks::requestProcess;
  self->clapHost.request_callback = Callbacks::requestCallback;
  self->inputList = {self.get(), Callbacks::inputSize, Callbacks::inputGet};
  self->outputList = {self.get(), Callbacks::outputPush};
  // Room for the full number of events now, so that the audio thread does not allocate when the
  // plug-in pushes one; push refuses events beyond it.
  self->outEvents.reserve(maxOutputEvents);

  const clap_plugin_factory_t *factory = bundle.factory();
  const clap_plugin_t *p = factory->create_plugin(factory, &self->clapHost, id.c_str());
  if (!p) {
    error = bundle.path() + ": the factory made no plug-in " + id;
    return nullptr;
  }
  if (!p->destroy) {
    // Nothing can end it: it stays, unused.
    error = bundle.path() + ": plug-in " + id + " has no destroy";
    return nullptr;
  }
  // From here on the destructor calls destroy, also for the failures that follow. The checks above
  // return with clapPlugin still null, and the destructor then leaves the plug-in alone.
  self->clapPlugin = p;
  if (!p->desc || !p->init || !p->activate || !p->deactivate || !p->start_processing
      || !p->stop_processing || !p->reset || !p->process || !p->get_extension
      || !p->on_main_thread) {
    error = bundle.path() + ": plug-in " + id + " lacks a function";
    return nullptr;
  }
  if (!p->init(p)) {
    error = bundle.path() + ": plug-in " + id + " refused to initialise";
    return nullptr;
  }
  // Has to come before readExtensions: extension() answers null until this is set, since a plug-in
  // may be asked for its extensions after a successful init and not before.
  self->initialised = true;
  self->readExtensions();
  return self;
}

Instance::~Instance()
{
  if (!clapPlugin) return;
  // Stops and joins the audio thread before the plug-in goes. deactivate acts on the main thread
  // and nowhere else, so an active instance has to be destroyed there.
  if (active) deactivate();
  clapPlugin->destroy(clapPlugin);
}

const void *Instance::extension(const char *id) const
{
  return initialised ? clapPlugin->get_extension(clapPlugin, id) : nullptr;
}

void Instance::readExtensions()
{
  // An extension with a function missing is none: using it would crash.
  auto take = [&](auto &slot, const char *id, auto complete) {
    using Pointer = std::remove_reference_t<decltype(slot)>;
    // The cast takes its type from the slot, so one lambda serves all the extensions. A slot ends
    // up either null or complete, and later code needs to test for null alone.
    auto e = static_cast<Pointer>(extension(id));
    if (e && !complete(*e)) {
      fault(id, "offered with a function missing");
      e = nullptr;
    }
    slot = e;
  };
  take(extParams, CLAP_EXT_PARAMS, [](const clap_plugin_params_t &e) {
    return e.count && e.get_info && e.get_value && e.value_to_text && e.text_to_value && e.flush;
  });
  take(extState, CLAP_EXT_STATE, [](const clap_plugin_state_t &e) { return e.save && e.load; });
  take(extLatency, CLAP_EXT_LATENCY, [](const clap_plugin_latency_t &e) { return e.get; });
  take(extAudioPorts, CLAP_EXT_AUDIO_PORTS,
       [](const clap_plugin_audio_ports_t &e) { return e.count && e.get; });
  take(extNotePorts, CLAP_EXT_NOTE_PORTS,
       [](const clap_plugin_note_ports_t &e) { return e.count && e.get; });
  take(extTimer, CLAP_EXT_TIMER_SUPPORT,
       [](const clap_plugin_timer_support_t &e) { return e.on_timer; });
  take(extFd, CLAP_EXT_POSIX_FD_SUPPORT,
       [](const clap_plugin_posix_fd_support_t &e) { return e.on_fd; });
}

bool Instance::paramInfos(std::vector<ParamInfo> &infos, std::string &error)
{
  // After a failure the list may hold the parameters read up to then; it is complete and checked
  // when the result is true.
  infos.clear();
  if (!mainOnly("paramInfos")) {
    error = "the parameters are read on the main thread";
    return false;
  }
  if (!extParams) {
    error = "the plug-in has no parameters";
    return false;
  }
  const uint32_t count = extParams->count(clapPlugin);
  if (count > maxParams) {
    error = "the plug-in lists " + std::to_string(count) + " parameters";
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    clap_param_info_t raw{};
    // Preset so that a plug-in which reports success but leaves the id unwritten is found out
    // below.
    raw.id = CLAP_INVALID_ID;
    if (!extParams->get_info(clapPlugin, i, &raw)) {
      error = "the plug-in gave no info for parameter " + std::to_string(i);
      return false;
    }
    ParamInfo info;
    info.id = raw.id;
    info.flags = raw.flags;
    info.cookie = raw.cookie;
    // Bounded by the array's own size, as nothing makes the plug-in end the name with a zero.
    info.name = boundedText(raw.name, sizeof(raw.name));
    info.module = boundedText(raw.module, sizeof(raw.module));
    info.minValue = raw.min_value;
    info.maxValue = raw.max_value;
    info.defaultValue = raw.default_value;
    const std::string which = "parameter " + std::to_string(i) + " (" + info.name + ")";
    if (raw.id == CLAP_INVALID_ID) {
      error = which + " has no id";
      return false;
    }
    // The finite checks come first because a comparison with NaN is false and would let it
    // through. A range of a single value, with minimum and maximum equal, is accepted.
    if (!std::isfinite(raw.min_value) || !std::isfinite(raw.max_value)
        || !std::isfinite(raw.default_value) || raw.min_value > raw.max_value
        || raw.default_value < raw.min_value || raw.default_value > raw.max_value) {
      error = which + " has no finite range holding its default";
      return false;
    }
    infos.push_back(std::move(info));
  }
  // Sorting a copy brings equal ids next to each other while `infos` keeps the plug-in's order: 7,
  // 3, 7 becomes 3, 7, 7, and the neighbouring 7s are found.
  std::vector<clap_id> ids(infos.size());
  for (size_t i = 0; i < infos.size(); ++i) ids[i] = infos[i].id;
  std::sort(ids.begin(), ids.end());
  if (std::adjacent_find(ids.begin(), ids.end()) != ids.end()) {
    error = "two parameters have the same id";
    return false;
  }
  return true;
}

bool Instance::paramValue(clap_id id, double &value)
{
  if (!mainOnly("paramValue") || !extParams) return false;
  // A plug-in that answers true without writing a value leaves the NaN in place and is refused.
  // The caller's `value` stays untouched on failure. textToValue works the same way.
  double v = NAN;
  if (!extParams->get_value(clapPlugin, id, &v) || !std::isfinite(v)) return false;
  value = v;
  return true;
}

bool Instance::valueToText(clap_id id, double value, std::string &text)
{
  if (!mainOnly("valueToText") || !extParams) return false;
  char buffer[CLAP_NAME_SIZE * 2];
  std::memset(buffer, 0, sizeof(buffer));
  // The plug-in is told of one byte less than there is. With the buffer zeroed beforehand, the
  // text ends properly even if the plug-in fills all the room it knows of.
  if (!extParams->value_to_text(clapPlugin, id, value, buffer, sizeof(buffer) - 1)) return false;
  text = boundedText(buffer, sizeof(buffer));
  return true;
}

bool Instance::textToValue(clap_id id, const std::string &text, double &value)
{
  if (!mainOnly("textToValue") || !extParams) return false;
  double v = NAN;
  if (!extParams->text_to_value(clapPlugin, id, text.c_str(), &v) || !std::isfinite(v))
    return false;
  value = v;
  return true;
}

// Speaks for the first input note port alone; 0 when there is no such port or the plug-in tells
// nothing about it.
uint32_t Instance::noteDialects()
{
  if (!mainOnly("noteDialects") || !extNotePorts) return 0;
  if (extNotePorts->count(clapPlugin, true) == 0) return 0;
  clap_note_port_info_t info{};
  if (!extNotePorts->get(clapPlugin, 0, true, &info)) return 0;
  return info.supported_dialects;
}

uint32_t Instance::latencyFrames()
{
  // The latency is asked for during activity only; before activate and after deactivate the answer
  // is 0.
  if (!mainOnly("latencyFrames") || !extLatency || !active) return 0;
  return extLatency->get(clapPlugin);
}

bool Instance::setRenderMode(bool offline)
{
  if (!mainOnly("setRenderMode")) return false;
  // Looked up on each call, unlike the extensions that readExtensions keeps. A plug-in without it
  // gives false, as does one that refuses the mode.
  const auto *render = static_cast<const clap_plugin_render_t *>(extension(CLAP_EXT_RENDER));
  if (!render || !render->set) return false;
  return render->set(clapPlugin, offline ? CLAP_RENDER_OFFLINE : CLAP_RENDER_REALTIME);
}

bool Instance::setUpPorts(uint32_t maxFrames, std::string &error)
{
  inputs.clear();
  outputs.clear();
  mainOutput = 0;
  bool mainFound = false;
  if (!extAudioPorts) {
    error = "the plug-in has no audio ports";
    return false;
  }
  // Inputs first, then outputs, by the same steps. On a failure the port lists may be half filled,
  // so activate goes no further.
  for (const bool isInput : {true, false}) {
    const uint32_t count = extAudioPorts->count(clapPlugin, isInput);
    if (count > maxPorts) {
      error = "the plug-in lists " + std::to_string(count) + " audio ports";
      return false;
    }
    auto &ports = isInput ? inputs : outputs;
    ports.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      clap_audio_port_info_t info{};
      if (!extAudioPorts->get(clapPlugin, i, isInput, &info)) {
        error = "the plug-in gave no info for audio port " + std::to_string(i);
        return false;
      }
      if (info.channel_count == 0 || info.channel_count > maxChannels) {
        error = "audio port " + std::to_string(i) + " has " + std::to_string(info.channel_count)
          + " channels";
        return false;
      }
      // The first output flagged as main wins. If none is flagged, mainOutput keeps the 0 set
      // above, the first output.
      if (!isInput && (info.flags & CLAP_AUDIO_PORT_IS_MAIN) && !mainFound) {
        mainOutput = i;
        mainFound = true;
      }
      Port &port = ports[i];
      // One block of memory per port, channel after channel: with 512 frames, channel 0 starts at
      // sample 0 and channel 1 at sample 512. The product is formed in size_t so that it does not
      // wrap at 32 bits.
      port.samples.assign(size_t(info.channel_count) * maxFrames, 0.0f);
      port.channels.resize(info.channel_count);
      for (uint32_t c = 0; c < info.channel_count; ++c)
        port.channels[c] = port.samples.data() + size_t(c) * maxFrames;
      port.buffer = {};
      // These pointers lead into `channels` and `samples`, so neither may be resized until the
      // ports are set up again.
      port.buffer.data32 = port.channels.data();
      port.buffer.channel_count = info.channel_count;
    }
  }
  if (outputs.empty()) {
    error = "the plug-in has no audio output";
    return false;
  }
  inputBuffers.clear();
  outputBuffers.clear();
  // The plug-in gets arrays of copies and may write into their fields. processNow restores them
  // from Port::buffer before each block, so such a change does not last.
  for (auto &p : inputs) inputBuffers.push_back(p.buffer);
  for (auto &p : outputs) outputBuffers.push_back(p.buffer);
  return true;
}

bool Instance::activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames,
                        std::string &error)
{
  if (!mainOnly("activate")) {
    error = "the plug-in is activated on the main thread";
    return false;
  }
  // Comes before the arguments are checked: an active plug-in is inactive after a refused call,
  // not still running with its earlier settings.
  if (active) deactivate();
  // Written as a negation so that a NaN rate fails as well.
  if (!(sampleRate > 0.0) || !std::isfinite(sampleRate) || maxFrames == 0
      || maxFrames > maxFramesLimit || minFrames > maxFrames) {
    error = "no block sizes " + std::to_string(minFrames) + ".." + std::to_string(maxFrames)
      + " at " + std::to_string(sampleRate) + " Hz";
    return false;
  }
  // The buffers are made while the plug-in is inactive, when its ports cannot change under the
  // host.
  if (!setUpPorts(maxFrames, error)) return false;
  // Marks the one stretch in which the plug-in may announce a new latency.
  activating = true;
  // CLAP wants a smallest block of at least 1, so 0 is raised for the plug-in; minBlock keeps the
  // number as given for a later restart.
  const bool ok =
    clapPlugin->activate(clapPlugin, sampleRate, std::max<uint32_t>(1, minFrames), maxFrames);
  activating = false;
  if (!ok) {
    error = "the plug-in refused to activate at " + std::to_string(sampleRate) + " Hz";
    return false;
  }
  active = true;
  rate = sampleRate;
  minBlock = minFrames;
  maxBlock = maxFrames;
  steadyTime = 0;
  // Each activation has a thread of its own, which deactivate joins.
  audioThread = std::thread([this] { audioLoop(); });
  runOnAudio(Job::startProcessing);
  // Can be read right away, as runOnAudio returns once the job is finished. `active` is already
  // true here, which deactivate needs in order to end the thread and undo the plug-in's
  // activation.
  if (!processingStarted) {
    deactivate();
    error = "the plug-in refused to start processing";
    return false;
  }
  return true;
}

void Instance::deactivate()
{
  if (!mainOnly("deactivate") || !active) return;
  // The order matters: processing stops on the audio thread, then that thread ends, and after the
  // join the plug-in is deactivated on the main thread. No process call can still be running by
  // then.
  runOnAudio(Job::stopProcessing);
  runOnAudio(Job::quit);
  audioThread.join();
  // The system may give an ended thread's id to a new thread, which would then pass as the audio
  // thread.
  audioThreadId = std::thread::id();
  clapPlugin->deactivate(clapPlugin);
  active = false;
}

namespace {
// A short wait on a core that will see the change within microseconds.
inline void relax()
{
#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}
// Spins until `ready` holds or the spin's time is up; whether it holds.
template<typename Ready> bool spinFor(Ready ready)
{
  // Long enough for the other side's next turn in a render, short enough to cost nothing
  // when the other side waits on something slower.
  constexpr auto spinTime = std::chrono::microseconds(200);
  const auto end = std::chrono::steady_clock::now() + spinTime;
  while (true) {
    // The condition is tried 64 times between two looks at the clock, so that reading the time
    // does not slow down the reaction.
    for (int i = 0; i < 64; ++i) {
      if (ready()) return true;
      relax();
    }
    // One last try after the deadline, as the change may have come since the final turn of the
    // loop.
    if (std::chrono::steady_clock::now() >= end) return ready();
  }
}
} // namespace

// A job is handed over by its ticket: the audio thread runs the job of each new ticket and
// then marks it finished. Each side spins a little before it sleeps, so that the blocks of a
// render follow each other without a wake-up between every two.
void Instance::runOnAudio(Job next)
{
  // Jobs are posted from the main thread alone, one at a time, so a relaxed read of its own last
  // ticket is enough. If the last ticket was 4, this one is 5; the audio thread sees 5 differ from
  // its 4, runs the job and stores 5 as finished. Tickets are compared for equality, so the
  // counter may wrap.
  const uint32_t ticket = jobPosted.load(std::memory_order_relaxed) + 1;
  {
    // The other side tests the ticket and falls asleep under this same lock. Without it the store
    // could land between that test and the sleep, and the wake-up would be lost.
    std::lock_guard<std::mutex> guard(jobLock);
    // Written before the ticket is released: whoever sees the new ticket also sees this job, which
    // lets audioLoop read it without the lock.
    job = next;
    jobPosted.store(ticket, std::memory_order_release);
  }
  jobChanged.notify_all();
  auto finished = [&] { return jobFinished.load(std::memory_order_acquire) == ticket; };
  if (spinFor(finished)) return;
  std::unique_lock<std::mutex> lock(jobLock);
  jobChanged.wait(lock, finished);
}

void Instance::audioLoop()
{
  // Set before the first call into the plug-in, whose thread checks are answered from it.
  audioThreadId = std::this_thread::get_id();
  // Starts from the finished ticket, not the posted one, because activate may post before this
  // thread runs. With 8 posted and 7 finished, starting at 8 would miss the job and leave the main
  // thread waiting.
  uint32_t seen = jobFinished.load(std::memory_order_relaxed);
  while (true) {
    auto posted = [&] { return jobPosted.load(std::memory_order_acquire) != seen; };
    if (!spinFor(posted)) {
      std::unique_lock<std::mutex> lock(jobLock);
      jobChanged.wait(lock, posted);
    }
    seen = jobPosted.load(std::memory_order_acquire);
    const Job now = job;
    switch (now) {
      case Job::startProcessing:
        processingStarted = clapPlugin->start_processing(clapPlugin);
        break;
      case Job::process:
      case Job::flush:
        // The watch encloses process and flush, while starting and stopping lie outside it. Either
        // of its functions may be left unset.
        if (audioWatch.begin) audioWatch.begin(audioWatch.context);
        if (now == Job::process) processNow();
        else flushNow();
        if (audioWatch.end) audioWatch.end(audioWatch.context);
        break;
      case Job::stopProcessing:
        // After a refused start there is nothing to stop, and the plug-in is not asked to.
        if (processingStarted) clapPlugin->stop_processing(clapPlugin);
        processingStarted = false;
        break;
      case Job::quit:
      case Job::none: break;
    }
    {
      // Taken for the same reason as in runOnAudio, with the roles exchanged: here the main thread
      // may be about to sleep.
      std::lock_guard<std::mutex> guard(jobLock);
      jobFinished.store(seen, std::memory_order_release);
    }
    jobChanged.notify_all();
    // Leaves after the ticket is marked finished; otherwise deactivate would wait in runOnAudio
    // and not reach the join.
    if (now == Job::quit) return;
  }
}

bool Instance::pushEvent(const void *event, uint32_t size)
{
  if (!mainOnly("an event")) return false;
  // Rounded up to a multiple of 8, so 20 takes 24 and 24 stays 24. The next event then starts on
  // an 8-byte boundary, as its doubles and pointers need.
  const size_t rounded = (size_t(size) + 7) & ~size_t(7);
  // A full store refuses the event and leaves what is already held as it was.
  if (inputBytes + rounded > maxEventBytes) return false;
  // The store counts in words of 8 bytes and at least doubles when it grows. Growing may move it,
  // which is why inputOffsets holds positions and not pointers.
  if ((inputBytes + rounded) / 8 > inputStore.size())
    inputStore.resize(std::max((inputBytes + rounded) / 8, inputStore.size() * 2));
  std::memcpy(reinterpret_cast<uint8_t *>(inputStore.data()) + inputBytes, event, size);
  const uint32_t time = static_cast<const clap_event_header_t *>(event)->time;
  // After every event of the same time or earlier: the order given is kept.
  const auto at = std::upper_bound(inputTimes.begin(), inputTimes.end(), time);
  // Events of 40 bytes pushed with times 10, 0 and 10 lie in the store at 0, 40 and 80, while the
  // offsets end up as 40, 0, 80: earliest first, and equal times in the order pushed.
  const auto index = at - inputTimes.begin();
  inputTimes.insert(at, time);
  inputOffsets.insert(inputOffsets.begin() + index, uint32_t(inputBytes));
  inputBytes += rounded;
  return true;
}

bool Instance::event(const clap_event_header_t *header)
{
  // The stated size has to cover the header, from which pushEvent reads the time. That many bytes
  // are then copied from the caller, so the size must be true.
  if (!header || header->size < sizeof(clap_event_header_t) || header->size > maxEventSize)
    return false;
  return pushEvent(header, header->size);
}

namespace {
clap_event_header_t headerOf(uint16_t type, uint32_t size, uint32_t time)
{
  clap_event_header_t h{};
  h.size = size;
  h.time = time;
  h.space_id = CLAP_CORE_EVENT_SPACE_ID;
  h.type = type;
  h.flags = 0;
  return h;
}
clap_event_note_t noteEvent(uint16_t type, uint32_t time, int16_t key, double velocity,
                            int32_t noteId, int16_t channel, int16_t port)
{
  clap_event_note_t e{};
  e.header = headerOf(type, sizeof(e), time);
  e.note_id = noteId;
  e.port_index = port;
  e.channel = channel;
  e.key = key;
  e.velocity = velocity;
  return e;
}
} // namespace

bool Instance::noteOn(uint32_t time, int16_t key, double velocity, int32_t noteId, int16_t channel,
                      int16_t port)
{
  const auto e = noteEvent(CLAP_EVENT_NOTE_ON, time, key, velocity, noteId, channel, port);
  return pushEvent(&e, sizeof(e));
}

bool Instance::noteOff(uint32_t time, int16_t key, double velocity, int32_t noteId, int16_t channel,
                       int16_t port)
{
  const auto e = noteEvent(CLAP_EVENT_NOTE_OFF, time, key, velocity, noteId, channel, port);
  return pushEvent(&e, sizeof(e));
}

bool Instance::noteChoke(uint32_t time, int16_t key, int32_t noteId, int16_t channel, int16_t port)
{
  const auto e = noteEvent(CLAP_EVENT_NOTE_CHOKE, time, key, 0.0, noteId, channel, port);
  return pushEvent(&e, sizeof(e));
}

bool Instance::midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2, uint16_t port)
{
  clap_event_midi_t e{};
  e.header = headerOf(CLAP_EVENT_MIDI, sizeof(e), time);
  e.port_index = port;
  e.data[0] = status;
  e.data[1] = data1;
  e.data[2] = data2;
  return pushEvent(&e, sizeof(e));
}

bool Instance::paramValueEvent(uint32_t time, clap_id id, double value, void *cookie)
{
  clap_event_param_value_t e{};
  e.header = headerOf(CLAP_EVENT_PARAM_VALUE, sizeof(e), time);
  e.param_id = id;
  e.cookie = cookie;
  // In these four fields -1 is CLAP's wildcard: the value is for the parameter as a whole, not for
  // one note, port, channel or key.
  e.note_id = -1;
  e.port_index = -1;
  e.channel = -1;
  e.key = -1;
  e.value = value;
  return pushEvent(&e, sizeof(e));
}

// The store keeps its size, so the next block's events can reuse the memory.
void Instance::clearInput()
{
  inputBytes = 0;
  inputOffsets.clear();
  inputTimes.clear();
}

bool Instance::push(const clap_event_header_t *header)
{
  if (!header) {
    fault("clap_output_events.try_push", "with no event");
    return false;
  }
  if (header->size < sizeof(clap_event_header_t) || header->size > maxEventSize) {
    fault("clap_output_events.try_push", "with an event of an impossible size");
    return false;
  }
  // A full list is not the plug-in's fault: the event is refused quietly, and the reserved
  // capacity is not exceeded.
  if (outEvents.size() >= maxOutputEvents) return false;
  takeOutputEvent(header);
  return true;
}

void Instance::takeOutputEvent(const clap_event_header_t *header)
{
  // Within the capacity reserved: no allocation.
  OutputEvent &e = outEvents.emplace_back();
  e.header = *header;
  // Type numbers have a meaning within their own space, so of an event from another space the
  // header alone is kept.
  if (header->space_id != CLAP_CORE_EVENT_SPACE_ID) return;
  // The size is compared before the event is read as the larger structure. An event cut short
  // stays in the list with its header, the other fields at their defaults, and a fault is
  // recorded.
  auto fits = [&](size_t size) { return header->size >= size; };
  switch (header->type) {
    case CLAP_EVENT_PARAM_VALUE:
      if (fits(sizeof(clap_event_param_value_t))) {
        const auto *p = reinterpret_cast<const clap_event_param_value_t *>(header);
        e.paramId = p->param_id;
        e.value = p->value;
        e.noteId = p->note_id;
        e.portIndex = p->port_index;
        e.channel = p->channel;
        e.key = p->key;
      } else {
        fault("clap_output_events.try_push", "with a parameter value cut short");
      }
      break;
    case CLAP_EVENT_PARAM_GESTURE_BEGIN:
    case CLAP_EVENT_PARAM_GESTURE_END:
      if (fits(sizeof(clap_event_param_gesture_t)))
        e.paramId = reinterpret_cast<const clap_event_param_gesture_t *>(header)->param_id;
      else fault("clap_output_events.try_push", "with a gesture cut short");
      break;
    case CLAP_EVENT_NOTE_ON:
    case CLAP_EVENT_NOTE_OFF:
    case CLAP_EVENT_NOTE_CHOKE:
    case CLAP_EVENT_NOTE_END:
      if (fits(sizeof(clap_event_note_t))) {
        const auto *n = reinterpret_cast<const clap_event_note_t *>(header);
        e.noteId = n->note_id;
        e.portIndex = n->port_index;
        e.channel = n->channel;
        e.key = n->key;
        // Notes share the field with parameter values; here it is the velocity.
        e.value = n->velocity;
      } else {
        fault("clap_output_events.try_push", "with a note event cut short");
      }
      break;
    case CLAP_EVENT_MIDI:
      if (fits(sizeof(clap_event_midi_t)))
        std::memcpy(e.midi, reinterpret_cast<const clap_event_midi_t *>(header)->data, 3);
      else fault("clap_output_events.try_push", "with a MIDI event cut short");
      break;
    default: break;
  }
}

bool Instance::process(uint32_t frames)
{
  std::string error;
  return process(frames, error);
}

bool Instance::process(uint32_t frames, std::string &error)
{
  if (!mainOnly("process")) {
    error = "blocks are handed to the audio thread from the main thread";
    return false;
  }
  if (!active) {
    error = "the plug-in is not active";
    return false;
  }
  if (frames == 0 || frames > maxBlock) {
    error =
      "a block of " + std::to_string(frames) + " frames (at most " + std::to_string(maxBlock) + ")";
    return false;
  }
  blockFrames = frames;
  // A time past the block is its last frame; the order stays.
  auto *bytes = reinterpret_cast<uint8_t *>(inputStore.data());
  for (uint32_t offset : inputOffsets) {
    auto *h = reinterpret_cast<clap_event_header_t *>(bytes + offset);
    // In a block of 64 frames the times 10, 64 and 200 become 10, 63 and 63. Capping cannot swap
    // two times, so the list stays sorted.
    h->time = std::min(h->time, frames - 1);
  }
  // Returns when the block is done, so `status`, the output samples and outEvents can be read from
  // here on without a lock.
  runOnAudio(Job::process);
  // Emptied after a failed block too, so that its events do not turn up again in the next one.
  clearInput();
  if (status == CLAP_PROCESS_ERROR) {
    error = "the plug-in failed to process a block";
    return false;
  }
  return true;
}

void Instance::processNow()
{
  // The events of a block stay readable after process until the next block or flush starts.
  outEvents.clear();
  for (size_t i = 0; i < outputs.size(); ++i) {
    // An output the plug-in leaves unwritten is then silent and does not repeat the last block.
    std::fill(outputs[i].samples.begin(), outputs[i].samples.end(), 0.0f);
    outputBuffers[i] = outputs[i].buffer;
  }
  for (size_t i = 0; i < inputs.size(); ++i) inputBuffers[i] = inputs[i].buffer;
  // Opens the event lists for this thread; listOpen goes by this value.
  listThread = ListThread::audio;
  clap_process_t data{};
  data.steady_time = steadyTime;
  data.frames_count = blockFrames;
  // Null tells the plug-in that the host runs freely, without tempo or song position.
  data.transport = nullptr;
  data.audio_inputs = inputBuffers.empty() ? nullptr : inputBuffers.data();
  data.audio_outputs = outputBuffers.data();
  data.audio_inputs_count = uint32_t(inputBuffers.size());
  data.audio_outputs_count = uint32_t(outputBuffers.size());
  data.in_events = &inputList;
  data.out_events = &outputList;
  status = clapPlugin->process(clapPlugin, &data);
  listThread = ListThread::none;
  // An answer outside CLAP's range counts as an error, so process reports the block as failed.
  if (status < CLAP_PROCESS_ERROR || status > CLAP_PROCESS_SLEEP) {
    fault("clap_plugin.process", "answered no status");
    status = CLAP_PROCESS_ERROR;
  }
  // Counts the frames since activate, which sets it to 0; a failed block advances it as well.
  steadyTime += blockFrames;
}

// Null for a port or channel that does not exist. The samples are overwritten by the next block,
// and the pointer ends with the next activation.
const float *Instance::output(uint32_t port, uint32_t channel) const
{
  if (port >= outputs.size() || channel >= outputs[port].channels.size()) return nullptr;
  return outputs[port].channels[channel];
}

const float *Instance::left() const { return output(mainOutput, 0); }

const float *Instance::right() const
{
  // A main output with a single channel gives the left one for both sides.
  const float *r = output(mainOutput, 1);
  return r ? r : left();
}

void Instance::flushNow()
{
  outEvents.clear();
  // Says which thread this is: the audio thread when the flush came as a job, the main thread when
  // flushParams called directly. extParams has been tested there before either way is taken.
  listThread = active ? ListThread::audio : ListThread::main;
  extParams->flush(clapPlugin, &inputList, &outputList);
  listThread = ListThread::none;
}

bool Instance::flushParams()
{
  if (!mainOnly("flushParams") || !extParams) return false;
  // Reset before the flush, so that a request made during it is kept for the next one.
  flushWanted = false;
  if (active) runOnAudio(Job::flush);
  else flushNow();
  clearInput();
  return true;
}

bool Instance::saveState(std::vector<uint8_t> &bytes, std::string &error, size_t limit)
{
  bytes.clear();
  if (!mainOnly("saveState")) {
    error = "the state is saved on the main thread";
    return false;
  }
  if (!extState) {
    error = "the plug-in has no state";
    return false;
  }
  Callbacks::Sink sink{&bytes, limit, false};
  const clap_ostream_t stream{&sink, Callbacks::write};
  const bool ok = extState->save(clapPlugin, &stream);
  // Looked at before the plug-in's own answer: it may ignore the refused write and still report
  // success, and a state cut off at the limit must not pass as whole.
  if (sink.overflow) {
    error = "the plug-in wrote more than " + std::to_string(limit) + " bytes of state";
    bytes.clear();
    return false;
  }
  if (!ok) {
    error = "the plug-in did not save its state";
    bytes.clear();
    return false;
  }
  return true;
}

bool Instance::loadState(const std::vector<uint8_t> &bytes, std::string &error)
{
  stateRead = 0;
  if (!mainOnly("loadState")) {
    error = "the state is loaded on the main thread";
    return false;
  }
  if (!extState) {
    error = "the plug-in has no state";
    return false;
  }
  Callbacks::Source source{&bytes, 0};
  const clap_istream_t stream{&source, Callbacks::read};
  const bool ok = extState->load(clapPlugin, &stream);
  // Stored whether or not the load succeeded; it tells how far the plug-in read before it
  // answered.
  stateRead = source.at;
  if (!ok) {
    error = "the plug-in refused the state";
    return false;
  }
  return true;
}

void Instance::idle(int waitMs)
{
  if (!mainOnly("idle")) return;
  // The flag is taken down before the call, so a request made inside on_main_thread is served by
  // the next idle.
  if (callbackWanted.exchange(false)) clapPlugin->on_main_thread(clapPlugin);
  // A wish made while inactive is dropped, as the next activation is a fresh start anyway. The
  // restart uses the same rate and block sizes. If the plug-in refuses it, `active` stays false
  // and the next process reports that.
  if (restartWanted.exchange(false) && active) {
    const double r = rate;
    const uint32_t lo = minBlock, hi = maxBlock;
    std::string error;
    deactivate();
    activate(r, lo, hi, error);
  }
  // An active plug-in is left alone here, since its parameter events travel with the blocks.
  if (flushWanted && !active && extParams) flushParams();
  const auto now = std::chrono::steady_clock::now();
  // A timer's callback may end timers or make new ones: the list is walked by id.
  std::vector<clap_id> due;
  for (Timer &t : timerList)
    if (t.due <= now) {
      due.push_back(t.id);
      // Counted from now, not from the missed time, so late calls do not pile up: a 10 ms timer
      // looked at 35 ms late is called once and is due again 10 ms from now.
      t.due = now + std::chrono::milliseconds(t.periodMs);
    }
  // A plug-in may register before its extensions are read: what it lacks shows when due.
  if (!due.empty() && !extTimer) fault("clap_host_timer_support", "a timer without on_timer");
  // Each id is looked up again, because the callback of a timer before it may have ended this one.
  for (clap_id id : due)
    if (extTimer && std::any_of(timerList.begin(), timerList.end(), [&](const Timer &t) {
          return t.id == id;
        }))
      extTimer->on_timer(clapPlugin, id);
#if !defined(_WIN32)
  if (!fdList.empty()) {
    // A separate list, as on_fd may register or remove descriptors while the results are walked.
    std::vector<pollfd> polled;
    for (const Fd &f : fdList) {
      short events = 0;
      if (f.flags & CLAP_POSIX_FD_READ) events |= POLLIN;
      if (f.flags & CLAP_POSIX_FD_WRITE) events |= POLLOUT;
      polled.push_back({f.fd, events, 0});
    }
    // The waiting happens here and ends early when a descriptor is ready. A negative wait becomes
    // 0, a mere look, because poll would take it as a wait without end.
    if (poll(polled.data(), nfds_t(polled.size()), std::max(0, waitMs)) > 0)
      for (const pollfd &p : polled) {
        clap_posix_fd_flags_t flags = 0;
        if (p.revents & POLLIN) flags |= CLAP_POSIX_FD_READ;
        if (p.revents & POLLOUT) flags |= CLAP_POSIX_FD_WRITE;
        // poll reports these three unasked, so a descriptor registered for reading alone can still
        // receive an error.
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) flags |= CLAP_POSIX_FD_ERROR;
        // An earlier on_fd may have removed this descriptor; it then gets no call.
        const bool still =
          std::any_of(fdList.begin(), fdList.end(), [&](const Fd &f) { return f.fd == p.fd; });
        if (flags && still && !extFd) fault("clap_host_posix_fd_support", "an fd without on_fd");
        if (flags && still && extFd) extFd->on_fd(clapPlugin, p.fd, flags);
      }
    // The time has been spent in poll, so the sleep below is left out.
    return;
  }
#endif
  if (waitMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
}

} // namespace ClapHost
} // namespace Vantrel
