// SPDX-License-Identifier: GPL-3.0-or-later
// A small CLAP host: loads one .clap file, checks its entry and factory, creates a plug-in
// with a host of its own, and drives it the way a host does: the main thread is the one that
// created the instance, `process` runs on an audio thread the instance starts when it is
// activated. The host's side of every extension it offers checks the thread it is called on
// and keeps what it saw wrong as a fault the caller reads. Whatever the plug-in answers, the
// host checks it: a bad answer is an error, never a crash. Blocks and events are assembled in
// preallocated storage, so nothing on the audio thread allocates on the host's side.
#pragma once

#include <clap/clap.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Vantrel {
namespace ClapHost {

class SharedLibrary;

// A plug-in's descriptor as the factory gave it, copied.
struct Description {
  std::string id;
  std::string name;
  std::string vendor;
  std::string version;
  std::string description;
  std::vector<std::string> features;
};

// A .clap file loaded: its clap_entry checked (the version, every function there) and
// initialised with the file's path, and its plug-in factory's descriptors read. Deinitialised
// and closed when destroyed, after every instance made from it.
class Bundle {
public:
  // Null and one line in `error` when the file is no CLAP plug-in this host can use.
  static std::unique_ptr<Bundle> load(const std::string &path, std::string &error);
  ~Bundle();
  Bundle(const Bundle &) = delete;
  Bundle &operator=(const Bundle &) = delete;

  const std::string &path() const { return file; }
  const clap_plugin_entry_t *entry() const { return clapEntry; }
  const clap_plugin_factory_t *factory() const { return pluginFactory; }
  const std::vector<Description> &plugins() const { return descriptions; }
  // The platform's handle of the loaded file (a dlopen handle or an HMODULE).
  void *nativeHandle() const;

  // More plug-ins than this in one file is a damaged factory.
  static constexpr uint32_t maxPlugins = 4096;

private:
  Bundle() = default;
  std::string file;
  std::unique_ptr<SharedLibrary> library;
  const clap_plugin_entry_t *clapEntry = nullptr;
  const clap_plugin_factory_t *pluginFactory = nullptr;
  bool initialised = false;
  std::vector<Description> descriptions;
};

// One parameter as the plug-in describes it.
struct ParamInfo {
  clap_id id = CLAP_INVALID_ID;
  uint32_t flags = 0;
  void *cookie = nullptr;
  std::string name;
  std::string module;
  double minValue = 0.0;
  double maxValue = 0.0;
  double defaultValue = 0.0;
};

// An output event as the plug-in pushed it, copied.
struct OutputEvent {
  clap_event_header_t header{};
  clap_id paramId = CLAP_INVALID_ID; // a parameter event's
  double value = 0.0;                // a value event's value, a gesture's nothing
  int32_t noteId = -1;               // a note event's
  int16_t portIndex = -1;
  int16_t channel = -1;
  int16_t key = -1;
  uint8_t midi[3] = {0, 0, 0}; // a MIDI event's bytes
};

struct LogLine {
  clap_log_severity severity = CLAP_LOG_INFO;
  std::string message;
};

class Instance {
public:
  // Creates plug-in `pluginId` (the file's first when empty) and initialises it; the calling
  // thread is the main thread from now on. Null and one line in `error` on failure.
  static std::unique_ptr<Instance> create(Bundle &bundle, const std::string &pluginId,
                                          std::string &error);
  // Deactivated first when active, then destroyed.
  ~Instance();
  Instance(const Instance &) = delete;
  Instance &operator=(const Instance &) = delete;

  const clap_plugin_t *plugin() const { return clapPlugin; }
  const clap_host_t *host() const { return &clapHost; }
  const Description &description() const { return desc; }
  // The extensions the plug-in offers, each with every function there.
  const clap_plugin_params_t *params() const { return extParams; }
  const clap_plugin_state_t *state() const { return extState; }
  const clap_plugin_latency_t *latency() const { return extLatency; }
  const clap_plugin_audio_ports_t *audioPorts() const { return extAudioPorts; }
  const clap_plugin_note_ports_t *notePorts() const { return extNotePorts; }
  const clap_plugin_timer_support_t *timerSupport() const { return extTimer; }
  const clap_plugin_posix_fd_support_t *posixFdSupport() const { return extFd; }
  // Another extension of the plug-in, unchecked (null when it has none).
  const void *extension(const char *id) const;

  // Parameters, checked: a count within maxParams, every info given with finite values in
  // order (min ≤ default ≤ max) and ids that are unique. False and `error` otherwise.
  bool paramInfos(std::vector<ParamInfo> &infos, std::string &error);
  static constexpr uint32_t maxParams = 1u << 16;
  // The value of a parameter, when the plug-in gives a finite one.
  bool paramValue(clap_id id, double &value);
  bool valueToText(clap_id id, double value, std::string &text);
  bool textToValue(clap_id id, const std::string &text, double &value);

  // The dialects of the first note input (0 when the plug-in has no note input).
  uint32_t noteDialects();

  // Activates at `sampleRate` for blocks of `minFrames` to `maxFrames`, starts the audio
  // thread and starts processing on it. The audio ports are read and given buffers first: at
  // most maxPorts ports of at most maxChannels channels each, one output at least.
  bool activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames, std::string &error);
  // Stops processing on the audio thread, ends it and deactivates.
  void deactivate();
  bool isActive() const { return active; }
  static constexpr uint32_t maxPorts = 16;
  static constexpr uint32_t maxChannels = 32;
  static constexpr uint32_t maxFramesLimit = 1u << 16;

  // Events for the next block (or flush), at `time` frames into it, kept in time order. False
  // when the store is full (maxEventBytes); it grows here, on the caller's thread.
  bool noteOn(uint32_t time, int16_t key, double velocity, int32_t noteId = -1, int16_t channel = 0,
              int16_t port = 0);
  bool noteOff(uint32_t time, int16_t key, double velocity = 0.0, int32_t noteId = -1,
               int16_t channel = 0, int16_t port = 0);
  bool noteChoke(uint32_t time, int16_t key, int32_t noteId = -1, int16_t channel = 0,
                 int16_t port = 0);
  bool midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2, uint16_t port = 0);
  bool paramValueEvent(uint32_t time, clap_id id, double value, void *cookie = nullptr);
  // Any event, copied as it is (its header's size says how much, at most maxEventSize).
  bool event(const clap_event_header_t *header);
  // No event of the format comes near this; a larger size is a damaged header.
  static constexpr uint32_t maxEventSize = 4096;
  size_t queuedEvents() const { return inputOffsets.size(); }
  static constexpr size_t maxEventBytes = size_t(64) << 20;

  // One block of `frames` (at most the maximum given to activate) on the audio thread, with
  // the queued events (a time past the block is taken as its last frame), which are cleared.
  // False and `error` when the plug-in answers CLAP_PROCESS_ERROR or is not active.
  bool process(uint32_t frames, std::string &error);
  bool process(uint32_t frames);
  clap_process_status lastStatus() const { return status; }
  // The main output's first two channels (the first twice for a mono output).
  const float *left() const;
  const float *right() const;
  // Every output port's channel `channel` (null past the port's channels).
  const float *output(uint32_t port, uint32_t channel) const;
  uint32_t outputPortCount() const { return uint32_t(outputs.size()); }

  // params.flush with the queued events: on the audio thread when active, else here. False
  // when the plug-in has no params.
  bool flushParams();
  // What the last block or flush pushed; events refused are counted as faults.
  const std::vector<OutputEvent> &outputEvents() const { return outEvents; }
  // Once read: the next turn's events are then all new ones.
  void clearOutputEvents() { outEvents.clear(); }
  static constexpr size_t maxOutputEvents = 1u << 16;

  // The plug-in's state, its stream stopped at `limit` bytes: false and `error` when the
  // plug-in fails or writes more.
  bool saveState(std::vector<uint8_t> &bytes, std::string &error, size_t limit = maxStateBytes);
  static constexpr size_t maxStateBytes = size_t(64) << 20;
  // False and `error` when the plug-in refuses the bytes.
  bool loadState(const std::vector<uint8_t> &bytes, std::string &error);
  // How much of the last loadState's bytes the plug-in read.
  size_t lastStateRead() const { return stateRead; }

  uint32_t latencyFrames();
  // clap_plugin_render.set: offline (or real time) for the next activation. False when the
  // plug-in has no render extension or refuses.
  bool setRenderMode(bool offline);

  // The main thread's turn: a callback the plug-in asked for, a flush when inactive, a restart
  // when active, timers that are due and, on Linux, file descriptors that are ready (waiting up
  // to `waitMs` for one).
  void idle(int waitMs = 0);

  // What the host saw wrong: a call on the wrong thread (the call and the thread, as
  // "clap_host_params.rescan off the main thread"), an answer outside the format.
  std::vector<std::string> faults() const;
  void clearFaults();
  std::vector<LogLine> logLines() const;
  static constexpr size_t maxLogLines = 4096;

  // How often the plug-in called the host's side.
  struct Calls {
    std::atomic<uint32_t> paramsRescan{0};
    std::atomic<uint32_t> paramsClear{0};
    std::atomic<uint32_t> requestFlush{0};
    std::atomic<uint32_t> markDirty{0};
    std::atomic<uint32_t> latencyChanged{0};
    std::atomic<uint32_t> audioPortsRescan{0};
    std::atomic<uint32_t> notePortsRescan{0};
    std::atomic<uint32_t> requestRestart{0};
    std::atomic<uint32_t> requestProcess{0};
    std::atomic<uint32_t> requestCallback{0};
    std::atomic<uint32_t> threadChecks{0};
    std::atomic<uint32_t> guiRequests{0}; // resize hints, resize, show, hide
    std::atomic<uint32_t> guiClosed{0};
  };
  const Calls &calls() const { return counts; }
  uint32_t lastRescanFlags() const { return rescanFlags; }
  // The size the editor last asked for (width, height), 0 x 0 before it asks.
  uint32_t guiWidth() const { return uint32_t(guiSize.load() >> 32); }
  uint32_t guiHeight() const { return uint32_t(guiSize.load()); }

  // The timers and file descriptors the plug-in registered.
  struct Timer {
    clap_id id;
    uint32_t periodMs;
    std::chrono::steady_clock::time_point due;
  };
  const std::vector<Timer> &timers() const { return timerList; }
  struct Fd {
    int fd;
    clap_posix_fd_flags_t flags;
  };
  const std::vector<Fd> &fds() const { return fdList; }
  static constexpr size_t maxTimers = 64;
  static constexpr size_t maxFds = 64;

  bool onMainThread() const;
  bool onAudioThread() const;

  // Called on the audio thread just before and after the plug-in's process or flush there,
  // as a test's allocation counter needs it. Set while inactive.
  struct AudioWatch {
    void (*begin)(void *context) = nullptr;
    void (*end)(void *context) = nullptr;
    void *context = nullptr;
  };
  void watchAudioThread(const AudioWatch &watch) { audioWatch = watch; }

  // The host's side, for the C callbacks (not part of the interface).
  struct Callbacks;

private:
  Instance();
  // A fault without allocation: `what` is a string of static storage.
  void fault(const char *what, const char *detail = nullptr);
  bool mainOnly(const char *call);
  void readExtensions();
  bool setUpPorts(uint32_t maxFrames, std::string &error);
  bool pushEvent(const void *event, uint32_t size);
  void takeOutputEvent(const clap_event_header_t *header);
  bool push(const clap_event_header_t *header);
  void audioLoop();
  enum class Job { none, startProcessing, process, flush, stopProcessing, quit };
  void runOnAudio(Job job);
  void processNow();
  void flushNow();
  void clearInput();

  const Bundle *bundle = nullptr;
  Description desc;
  clap_host_t clapHost{};
  const clap_plugin_t *clapPlugin = nullptr;
  bool initialised = false;
  const clap_plugin_params_t *extParams = nullptr;
  const clap_plugin_state_t *extState = nullptr;
  const clap_plugin_latency_t *extLatency = nullptr;
  const clap_plugin_audio_ports_t *extAudioPorts = nullptr;
  const clap_plugin_note_ports_t *extNotePorts = nullptr;
  const clap_plugin_timer_support_t *extTimer = nullptr;
  const clap_plugin_posix_fd_support_t *extFd = nullptr;

  std::thread::id mainThread;
  std::atomic<std::thread::id> audioThreadId{};
  std::thread audioThread;
  std::mutex jobLock;
  std::condition_variable jobChanged;
  Job job = Job::none;                  // the job of the last ticket posted
  std::atomic<uint32_t> jobPosted{0};   // tickets handed to the audio thread
  std::atomic<uint32_t> jobFinished{0}; // the last ticket it finished
  bool processingStarted = false;

  bool active = false;
  bool activating = false;
  double rate = 0.0;
  uint32_t minBlock = 0;
  uint32_t maxBlock = 0;
  int64_t steadyTime = 0;
  uint32_t blockFrames = 0;
  clap_process_status status = CLAP_PROCESS_CONTINUE;

  struct Port {
    std::vector<float> samples; // channel after channel
    std::vector<float *> channels;
    clap_audio_buffer_t buffer{};
  };
  std::vector<Port> inputs;
  std::vector<Port> outputs;
  std::vector<clap_audio_buffer_t> inputBuffers;
  std::vector<clap_audio_buffer_t> outputBuffers;
  uint32_t mainOutput = 0;

  std::vector<uint64_t> inputStore; // 8-byte aligned events
  size_t inputBytes = 0;
  std::vector<uint32_t> inputOffsets; // in time order, bytes into the store
  std::vector<uint32_t> inputTimes;   // the times as given, before a block clamps them
  clap_input_events_t inputList{};
  clap_output_events_t outputList{};
  std::vector<OutputEvent> outEvents; // reserved to maxOutputEvents

  size_t stateRead = 0;

  static constexpr size_t faultSlots = 256;
  struct FaultSlot {
    const char *what;
    const char *detail;
    bool onAudio;
  };
  std::array<FaultSlot, faultSlots> faultTable{};
  std::atomic<uint32_t> faultCount{0};
  mutable std::mutex logLock;
  std::vector<LogLine> logs;
  Calls counts;
  std::atomic<uint32_t> rescanFlags{0};
  std::atomic<bool> callbackWanted{false};
  std::atomic<bool> flushWanted{false};
  std::atomic<bool> restartWanted{false};
  std::atomic<uint64_t> guiSize{0};
  AudioWatch audioWatch;
  // Which thread may use the event lists now: within process, within flush, or none.
  enum ListThread : uint8_t { none = 0, main, audio };
  std::atomic<ListThread> listThread{ListThread::none};

  std::vector<Timer> timerList;
  clap_id nextTimerId = 1;
  std::vector<Fd> fdList;
};

} // namespace ClapHost
} // namespace Vantrel
