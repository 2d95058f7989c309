// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument as a CLAP plug-in: the same engine, store, block steps and MIDI reading as
// the other faces, behind CLAP's C interface. `process` and `flush` are real-time safe: no
// allocation, lock, I/O or exception, denormals flushed.
//
// The store is the one state: the host's parameter events, the MIDI controllers, a state or a
// preset and the editor all write it, each value a single atomic. What the host did not do
// itself reaches it as output events: an edit of the panel as a gesture with its values, a
// controller's move as a value. What the panel did not do itself reaches the panel through
// `shown` flags: the first asks the host for a call on the main thread, where an open panel
// takes them.
#pragma once

#include "editorface.hpp"
#include "heldnotes.hpp"

#include "source/dsp/synthengine.hpp"

#include <clap/clap.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace Steinberg {
namespace Synth {
namespace Clap {

extern const clap_plugin_descriptor_t descriptor;

class Plugin {
public:
  explicit Plugin(const clap_host_t *host);
  ~Plugin();
  Plugin(const Plugin &) = delete;
  Plugin &operator=(const Plugin &) = delete;

  const clap_plugin_t *clapPlugin() const { return &plugin; }
  static Plugin &of(const clap_plugin_t *p) { return *static_cast<Plugin *>(p->plugin_data); }

  // The editor's side, main thread: its gestures and values go to the store at once and to the
  // host as output events of the next block or flush.
  void editBegin(uint32_t id) noexcept;
  void editValue(uint32_t id, double normalized) noexcept;
  void editEnd(uint32_t id) noexcept;
  // Main thread: calls `show(id, normalized)` for every value changed since the last call by
  // anything but the editor. `forgetShown` drops what changed before a panel opened.
  template<typename Show> void takeShown(Show show)
  {
    if (!anyShown.exchange(false, std::memory_order_acquire)) return;
    for (uint32_t id = 0; id < parameterCount; ++id)
      if (shown[id].exchange(false, std::memory_order_relaxed))
        show(id, dsp.param.value[id]->getNormalized());
  }
  void forgetShown() noexcept
  {
    anyShown.store(false, std::memory_order_release);
    for (auto &flag : shown) flag.store(false, std::memory_order_relaxed);
  }
  const GlobalParameter &store() const { return dsp.param; }

  // A preset's blob, main thread: all or nothing, as a state is.
  bool loadBlob(const uint8_t *data, size_t size) noexcept;
  bool loadPreset(uint32_t kind, const char *location, const char *key) noexcept;

  const clap_host_t *host;
  bool isMainThread() const noexcept;

private:
  bool init() noexcept;
  bool activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames) noexcept;
  void deactivate() noexcept;
  void reset() noexcept;
  clap_process_status process(const clap_process_t *process) noexcept;
  const void *extension(const char *id) const noexcept;

  // The extensions.
  bool paramInfo(uint32_t index, clap_param_info_t *info) const noexcept;
  bool paramValue(clap_id id, double *value) const noexcept;
  bool paramText(clap_id id, double value, char *text, uint32_t capacity) const noexcept;
  bool paramFromText(clap_id id, const char *text, double *value) const noexcept;
  void flush(const clap_input_events_t *in, const clap_output_events_t *out) noexcept;
  bool saveState(const clap_ostream_t *stream) noexcept;
  bool loadState(const clap_istream_t *stream) noexcept;

  // The block's steps.
  void applyParameters(const clap_input_events_t *in) noexcept;
  void queueNotes(const clap_input_events_t *in, uint32_t frames) noexcept;
  void noteOn(int64_t frame, int32_t noteId, int16_t key, int16_t channel,
              double velocity) noexcept;
  void noteOff(int64_t frame, int32_t noteId, int16_t key, int16_t channel) noexcept;
  void releaseAll(int64_t frame, int16_t channel) noexcept;
  void reportEdits(const clap_output_events_t *out) noexcept;
  void markShown(uint32_t id) noexcept;
  void requestFlush() const noexcept;

  friend struct PluginCalls;
  friend class Panel;
  friend void panelOnMainThread(Plugin &plugin) noexcept;

  clap_plugin_t plugin;
  const clap_host_params_t *hostParams = nullptr;
  const clap_host_thread_check_t *threadCheck = nullptr;

  RingGrower ringGrower; // makes the rings a raised reach needs, off the audio thread
  SynthEngine dsp;
  std::unique_ptr<GlobalParameter> scratch; // a state decodes here first
  HeldNotes held;
  std::atomic<bool> processing{false};
  bool active = false;

  // Per parameter: what the editor did that the host has not heard yet, and whether another
  // value than the panel's own reached the store since the panel last looked.
  enum EditBits : uint8_t { editBegan = 1, editMoved = 2, editEnded = 4 };
  std::array<std::atomic<uint8_t>, parameterCount> edits{};
  std::atomic<bool> anyEdit{false};
  std::array<std::atomic<bool>, parameterCount> shown{};
  std::atomic<bool> anyShown{false};
  std::atomic<bool> panelOpen{false}; // only an open panel has the host call back for them
  // The gestures the host heard begin and not end, so that one never ends twice.
  std::array<bool, parameterCount> gestureOpen{};

  std::unique_ptr<Panel, EditorDeleter> panel;
};

} // namespace Clap
} // namespace Synth
} // namespace Steinberg
