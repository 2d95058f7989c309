// SPDX-License-Identifier: GPL-3.0-or-later
// Small CLAP plug-ins for the host's tests, one file built a few times: FAKE_ENTRY picks what
// its clap_entry does wrong (nothing by default), and the factory's plug-ins each do one thing
// wrong that a real plug-in could: the host must turn every one into an error or a fault.
// "fake.echo" does everything right: it answers the host's thread checks, echoes parameter
// values as output events and writes each note's velocity into its output at the note's frame.
#include <clap/clap.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>

#if !defined(_WIN32)
  #include <unistd.h>
#endif

#ifndef FAKE_ENTRY
  // Zero is the entry that behaves. The macro is compared with numbers in ordinary expressions
  // further down, so a build that sets it has to give a plain integer.
  #define FAKE_ENTRY 0
#endif
// 1: CLAP 0.x; 2: init refuses; 3: no factory; 4: a function missing in the entry; 5: the rude
// plug-in under Vantrel's id, for the render tool.

namespace {

// The mode is fixed when createPlugin makes an instance, and the callbacks compare against it. A
// callback that does not test for a mode treats it as it treats echo, so a new mode needs a branch
// only where it misbehaves.
enum class Mode {
  echo,
  rude,
  endless,
  manyPorts,
  noChannels,
  badParams,
  badEvents,
  processError,
  noInit,
  halfParams,
  noActivate,
  timer,
};

struct Kind {
  const char *id;
  Mode mode;
};
// Row order matters: entryInit fills descriptors[i] from kinds[i], createPlugin hands out the
// descriptor of the same index, and the tests expect "fake.echo" first. Add new rows after it;
// kindCount follows by itself.
constexpr Kind kinds[] = {
  {"fake.echo", Mode::echo},
  {FAKE_ENTRY == 5 ? "example.mirelo.vantrel" : "fake.rude", Mode::rude},
  {"fake.endless-state", Mode::endless},
  {"fake.many-ports", Mode::manyPorts},
  {"fake.no-channels", Mode::noChannels},
  {"fake.bad-params", Mode::badParams},
  {"fake.bad-events", Mode::badEvents},
  {"fake.process-error", Mode::processError},
  {"fake.no-init", Mode::noInit},
  {"fake.half-params", Mode::halfParams},
  {"fake.no-activate", Mode::noActivate},
  {"fake.timer", Mode::timer},
};
constexpr uint32_t kindCount = sizeof(kinds) / sizeof(kinds[0]);

const char *const features[] = {CLAP_PLUGIN_FEATURE_INSTRUMENT, nullptr};
// Zeroed until entryInit fills it. Both the factory and each instance's clap_plugin_t point into
// this array, so its entries have to stay where they are while the library is loaded.
clap_plugin_descriptor_t descriptors[kindCount];

// One heap object per instance, which holds the very clap_plugin_t the host is given, while that
// struct's plugin_data points back here. A Fake must therefore not be copied or moved once
// createPlugin has filled it.
struct Fake {
  clap_plugin_t plugin{};
  const clap_host_t *host = nullptr;
  Mode mode = Mode::echo;
  // This and the other host tables stay null until init asks for them. They belong to the host, so
  // nothing here frees them.
  const clap_host_thread_check_t *threads = nullptr;
  const clap_host_params_t *hostParams = nullptr;
  const clap_host_state_t *hostState = nullptr;
  const clap_host_latency_t *hostLatency = nullptr;
  const clap_host_timer_support_t *hostTimer = nullptr;
  const clap_host_log_t *hostLog = nullptr;
  const clap_host_posix_fd_support_t *hostFd = nullptr;
  int pipeEnds[2] = {-1, -1}; // the timer one watches a pipe's read end
  uint32_t fdCalls = 0;
  // Counts calls of activate, including those it refuses. The tests read it as parameter 13 to see
  // whether a restart took place.
  uint32_t activations = 0;
  double gain = 0.5;
  double steps = 1.0;
  uint32_t timerCalls = 0;
  clap_id timerId = CLAP_INVALID_ID;
  // Sticky: once a callback sets it, nothing clears it, not even load. The tests see it as the
  // last byte of a saved state.
  bool wrongThread = false;
  const clap_output_events_t *keptOutput = nullptr; // the rude one uses it after the block
  uint32_t callbacks = 0;
};

Fake *self(const clap_plugin_t *p) { return static_cast<Fake *>(p->plugin_data); }

// Without the host's thread check both helpers answer false, so a callback that expects to be on a
// thread then sets wrongThread instead of passing unnoticed.
bool onMain(Fake *f) { return f->threads && f->threads->is_main_thread(f->host); }
bool onAudio(Fake *f) { return f->threads && f->threads->is_audio_thread(f->host); }

// The cast is unchecked: T has to be the table type that belongs to the id.
template<typename T> const T *hostExtension(const clap_host_t *host, const char *id)
{
  return static_cast<const T *>(host->get_extension(host, id));
}

bool init(const clap_plugin_t *p)
{
  Fake *f = self(p);
  // Has to come before the onMain test at the end of init, which answers false while this pointer
  // is null and would set wrongThread for good.
  f->threads = hostExtension<clap_host_thread_check_t>(f->host, CLAP_EXT_THREAD_CHECK);
  f->hostParams = hostExtension<clap_host_params_t>(f->host, CLAP_EXT_PARAMS);
  f->hostState = hostExtension<clap_host_state_t>(f->host, CLAP_EXT_STATE);
  f->hostLatency = hostExtension<clap_host_latency_t>(f->host, CLAP_EXT_LATENCY);
  f->hostTimer = hostExtension<clap_host_timer_support_t>(f->host, CLAP_EXT_TIMER_SUPPORT);
  f->hostLog = hostExtension<clap_host_log_t>(f->host, CLAP_EXT_LOG);
  if (f->mode == Mode::echo && f->hostLog) f->hostLog->log(f->host, CLAP_LOG_INFO, "echo ready");
  // Asks for a period of 1 ms. The host writes the timer's id into timerId, which onTimer compares
  // with the id it is called with.
  if (f->mode == Mode::timer && f->hostTimer) f->hostTimer->register_timer(f->host, 1, &f->timerId);
#if !defined(_WIN32)
  f->hostFd = hostExtension<clap_host_posix_fd_support_t>(f->host, CLAP_EXT_POSIX_FD_SUPPORT);
  // The pipe is made only if the host offers descriptor support, so an open pipe also means that
  // hostFd is set. destroy relies on that.
  if (f->mode == Mode::timer && f->hostFd && ::pipe(f->pipeEnds) == 0)
    f->hostFd->register_fd(f->host, f->pipeEnds[0], CLAP_POSIX_FD_READ);
#endif
  if (!onMain(f)) f->wrongThread = true;
  return f->mode != Mode::noInit;
}
void destroy(const clap_plugin_t *p)
{
#if !defined(_WIN32)
  Fake *f = self(p);
  // A read end of 0 or more shows that init made the pipe, hence hostFd needs no check of its own
  // here.
  if (f->pipeEnds[0] >= 0) {
    // The watch ends before the descriptor is closed; otherwise the host could go on polling a
    // number the system may already have given to something else.
    f->hostFd->unregister_fd(f->host, f->pipeEnds[0]);
    ::close(f->pipeEnds[0]);
    ::close(f->pipeEnds[1]);
  }
#endif
  // Frees the struct p points to as well, so neither p nor f may be used after this.
  delete self(p);
}
bool activate(const clap_plugin_t *p, double, uint32_t, uint32_t)
{
  Fake *f = self(p);
  // Asks both questions, so a host that claims one thread is main and audio at once is caught too.
  // startProcessing and process do the same the other way round.
  if (!onMain(f) || onAudio(f)) f->wrongThread = true;
  ++f->activations;
  return f->mode != Mode::noActivate;
}
void deactivate(const clap_plugin_t *p)
{
  if (!onMain(self(p))) self(p)->wrongThread = true;
}
bool startProcessing(const clap_plugin_t *p)
{
  if (!onAudio(self(p)) || onMain(self(p))) self(p)->wrongThread = true;
  return true;
}
void stopProcessing(const clap_plugin_t *p)
{
  if (!onAudio(self(p))) self(p)->wrongThread = true;
}
void reset(const clap_plugin_t *) {}

// Shared by process and flush, so a parameter change has the same effect on either path: store it,
// perhaps ask for a restart, and echo it. An id other than 7 or 9 is not stored but still echoed.
void takeParam(Fake *f, const clap_event_header_t *h, const clap_output_events_t *out)
{
  // The type has to be known before the cast below, since only a parameter value event has the
  // fields read there. Notes and MIDI from process end here.
  if (h->space_id != CLAP_CORE_EVENT_SPACE_ID || h->type != CLAP_EVENT_PARAM_VALUE) return;
  const auto *v = reinterpret_cast<const clap_event_param_value_t *>(h);
  if (v->param_id == 7) f->gain = v->value;
  if (v->param_id == 9) f->steps = v->value;
  // The top step needs a restart, as a change of latency would.
  if (v->param_id == 9 && v->value == 4.0) f->host->request_restart(f->host);
  clap_event_param_value_t echo = *v;
  out->try_push(out, &echo.header);
}

// The block is cleared, the events are added into it in order, and the gain goes on last. A gain
// change anywhere in the block therefore shows in that same block's last frame.
clap_process_status process(const clap_plugin_t *p, const clap_process_t *data)
{
  Fake *f = self(p);
  if (!onAudio(f) || onMain(f)) f->wrongThread = true;
  if (f->mode == Mode::processError) return CLAP_PROCESS_ERROR;
  if (f->mode == Mode::rude) {
    // Each of these four calls breaks a rule: rescan and mark_dirty belong to the main thread,
    // request_flush may not come from the audio thread, and the log message is null.
    f->hostParams->rescan(f->host, CLAP_PARAM_RESCAN_VALUES);
    f->hostParams->request_flush(f->host);
    f->hostState->mark_dirty(f->host);
    f->hostLog->log(f->host, CLAP_LOG_ERROR, nullptr);
    // The block's output list from another thread, and later from the main thread.
    clap_event_param_value_t late{};
    late.header = {sizeof(late), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    late.param_id = 7;
    std::thread other([&] { data->out_events->try_push(data->out_events, &late.header); });
    // The thread captures late and data by reference, so it has to end before either goes out of
    // scope.
    other.join();
    // Stored before the callback is requested, so that onMainThread finds it set.
    f->keptOutput = data->out_events;
    f->host->request_callback(f->host);
  }
  if (f->mode == Mode::badEvents) {
    clap_event_header_t tiny{};
    // Smaller than the event header itself, which no real event can be. The null event comes next,
    // and then the block goes on as usual, so only the pushes are wrong.
    tiny.size = 2;
    data->out_events->try_push(data->out_events, &tiny);
    data->out_events->try_push(data->out_events, nullptr);
  }
  float *left = data->audio_outputs[0].data32[0];
  float *right = data->audio_outputs[0].data32[1];
  for (uint32_t i = 0; i < data->frames_count; ++i) left[i] = right[i] = 0.0f;
  const uint32_t n = data->in_events->size(data->in_events);
  uint32_t lastTime = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const clap_event_header_t *h = data->in_events->get(data->in_events, i);
    // Events come in time order, inside the block.
    if (!h || h->time >= data->frames_count || h->time < lastTime) return CLAP_PROCESS_ERROR;
    // The test above refuses only a time that goes backwards, so equal times are allowed: 10, 20,
    // 20, 40 passes, 10, 40, 20 does not.
    lastTime = h->time;
    if (h->type == CLAP_EVENT_NOTE_ON) {
      const auto *note = reinterpret_cast<const clap_event_note_t *>(h);
      // Left carries the velocity and right the note id, so a test can tell which note arrived at
      // which frame. Notes on the same frame add up.
      left[h->time] += float(note->velocity);
      right[h->time] += float(note->note_id);
    } else if (h->type == CLAP_EVENT_MIDI) {
      const auto *m = reinterpret_cast<const clap_event_midi_t *>(h);
      // Packs the three bytes into one number: 0xb1, 7, 90 gives 177000 + 7 + 0.09 = 177007.09.
      left[h->time] +=
        float(m->data[0]) * 1000.0f + float(m->data[1]) + float(m->data[2]) / 1000.0f;
    }
    takeParam(f, h, data->out_events);
  }
  // Needs a block of at least one frame, as the index is the frame count less one.
  left[data->frames_count - 1] += float(f->gain);
  return CLAP_PROCESS_CONTINUE;
}

// Parameters: 7 (continuous) and 9 (stepped, 0..4).
uint32_t paramCount(const clap_plugin_t *) { return 2; }
bool paramInfo(const clap_plugin_t *p, uint32_t index, clap_param_info_t *info)
{
  if (index >= 2) return false;
  std::memset(info, 0, sizeof(*info));
  // The ids differ from the indexes on purpose of the lookup: index 0 is id 7 and index 1 is id 9,
  // so a host that passes an index where an id belongs gets no value.
  info->id = index == 0 ? 7 : 9;
  info->flags = CLAP_PARAM_IS_AUTOMATABLE | (index == 1 ? CLAP_PARAM_IS_STEPPED : 0);
  // A name that fills the field to its end, with no NUL.
  std::memset(info->name, index == 0 ? 'g' : 's', sizeof(info->name));
  info->min_value = 0.0;
  info->max_value = index == 0 ? 1.0 : 4.0;
  info->default_value = index == 0 ? 0.5 : 1.0;
  // The first parameter gets a maximum that is not a number and the second repeats the first one's
  // id.
  if (self(p)->mode == Mode::badParams) {
    if (index == 0) info->max_value = NAN;
    else info->id = 7;
  }
  return true;
}
// Ids 11, 12 and 13 are answered here but not listed by paramInfo. They let the tests look at the
// instance's inner counts. For the timer plug-in, id 9 gives the number of timer calls instead of
// the step.
bool paramValue(const clap_plugin_t *p, clap_id id, double *value)
{
  Fake *f = self(p);
  if (id == 7) *value = f->gain;
  else if (id == 9) *value = f->mode == Mode::timer ? double(f->timerCalls) : f->steps;
  else if (id == 11) *value = double(f->pipeEnds[1]); // the pipe's write end
  else if (id == 12) *value = double(f->fdCalls);
  else if (id == 13) *value = double(f->activations);
  else return false;
  return true;
}
// Writes one digit over and over: 1.0 gives '9', 0.5 gives int(4.5), so '4'. Only values from 0 to
// 1 come out as digits.
bool valueToText(const clap_plugin_t *, clap_id id, double value, char *out, uint32_t capacity)
{
  if (id != 7 || capacity < 2) return false;
  // Fills the buffer to its end without a NUL.
  for (uint32_t i = 0; i < capacity; ++i) out[i] = char('0' + int(value * 9.0));
  return true;
}
// Reads just the first character, as a digit: "3" gives 3/9. Empty text and ids other than 7 are
// refused.
bool textToValue(const clap_plugin_t *, clap_id id, const char *text, double *value)
{
  if (id != 7 || !text[0]) return false;
  *value = double(text[0] - '0') / 9.0;
  return true;
}
void flush(const clap_plugin_t *p, const clap_input_events_t *in, const clap_output_events_t *out)
{
  Fake *f = self(p);
  // Either thread is right for a flush, so wrongThread is set only when the host says it is
  // neither. Without a thread check nothing is judged here.
  if (f->threads && !(f->threads->is_audio_thread(f->host) || f->threads->is_main_thread(f->host)))
    f->wrongThread = true;
  for (uint32_t i = 0; i < in->size(in); ++i) takeParam(f, in->get(in, i), out);
}
const clap_plugin_params_t params{paramCount,  paramInfo,   paramValue,
                                  valueToText, textToValue, flush};
// The same table without its value getter. getExtension gives it out in halfParams mode only.
const clap_plugin_params_t halfParams{paramCount,  paramInfo,   nullptr,
                                      valueToText, textToValue, flush};

// State: the two values and whether a call came on the wrong thread, 17 bytes.
bool save(const clap_plugin_t *p, const clap_ostream_t *stream)
{
  Fake *f = self(p);
  if (f->mode == Mode::endless) {
    char chunk[1024] = {};
    // Ends only when the host's stream refuses a chunk, so the limit has to come from the host.
    while (stream->write(stream, chunk, sizeof(chunk)) > 0) {}
    return true;
  }
  // Bytes 0 to 7 are the gain, 8 to 15 the step, both as the machine stores a double, and 16 is
  // the thread flag.
  unsigned char bytes[17];
  std::memcpy(bytes, &f->gain, 8);
  std::memcpy(bytes + 8, &f->steps, 8);
  bytes[16] = f->wrongThread ? 1 : 0;
  return stream->write(stream, bytes, sizeof(bytes)) == int64_t(sizeof(bytes));
}
bool load(const clap_plugin_t *p, const clap_istream_t *stream)
{
  unsigned char bytes[17];
  int64_t got = 0;
  // A stream may give fewer bytes than asked for, so this reads on until it has all 17. An end or
  // an error before that refuses the state.
  while (got < 17) {
    const int64_t n = stream->read(stream, bytes + got, uint64_t(17 - got));
    if (n <= 0) return false;
    got += n;
  }
  char extra = 0;
  // One more byte means the state is too long. Both checks come before the copies below, so a
  // refused state leaves the old values in place.
  if (stream->read(stream, &extra, 1) != 0) return false;
  Fake *f = self(p);
  std::memcpy(&f->gain, bytes, 8);
  std::memcpy(&f->steps, bytes + 8, 8);
  return true;
}
const clap_plugin_state_t state{save, load};

uint32_t portCount(const clap_plugin_t *p, bool isInput)
{
  if (isInput) return 0;
  // Claims 1000 ports although portInfo describes only index 0, so a host that trusts the count
  // meets a refusal at index 1.
  return self(p)->mode == Mode::manyPorts ? 1000 : 1;
}
bool portInfo(const clap_plugin_t *p, uint32_t index, bool isInput, clap_audio_port_info_t *info)
{
  if (isInput || index > 0) return false;
  std::memset(info, 0, sizeof(*info));
  info->id = 0;
  std::strcpy(info->name, "out");
  info->flags = CLAP_AUDIO_PORT_IS_MAIN;
  info->channel_count = self(p)->mode == Mode::noChannels ? 0 : 2;
  info->port_type = CLAP_PORT_STEREO;
  info->in_place_pair = CLAP_INVALID_ID;
  return true;
}
const clap_plugin_audio_ports_t audioPorts{portCount, portInfo};

uint32_t notePortCount(const clap_plugin_t *, bool isInput) { return isInput ? 1 : 0; }
bool notePortInfo(const clap_plugin_t *, uint32_t index, bool isInput, clap_note_port_info_t *info)
{
  if (!isInput || index > 0) return false;
  std::memset(info, 0, sizeof(*info));
  info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
  info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
  std::strcpy(info->name, "notes");
  return true;
}
const clap_plugin_note_ports_t notePorts{notePortCount, notePortInfo};

void onTimer(const clap_plugin_t *p, clap_id id)
{
  Fake *f = self(p);
  if (id == f->timerId) ++f->timerCalls;
  if (!onMain(f)) f->wrongThread = true;
}
const clap_plugin_timer_support_t timerSupport{onTimer};

void onFd(const clap_plugin_t *p, int fd, clap_posix_fd_flags_t flags)
{
  Fake *f = self(p);
  if (!onMain(f)) f->wrongThread = true;
#if !defined(_WIN32)
  char byte = 0;
  // Takes one byte for each call, so two bytes in the pipe need two calls before fdCalls reaches
  // 2.
  if (fd == f->pipeEnds[0] && (flags & CLAP_POSIX_FD_READ) && ::read(fd, &byte, 1) == 1)
    ++f->fdCalls;
#endif
}
const clap_plugin_posix_fd_support_t fdSupport{onFd};

const void *getExtension(const clap_plugin_t *p, const char *id)
{
  const Mode mode = self(p)->mode;
  if (!std::strcmp(id, CLAP_EXT_PARAMS)) return mode == Mode::halfParams ? &halfParams : &params;
  if (!std::strcmp(id, CLAP_EXT_STATE)) return &state;
  if (!std::strcmp(id, CLAP_EXT_AUDIO_PORTS)) return &audioPorts;
  if (!std::strcmp(id, CLAP_EXT_NOTE_PORTS)) return &notePorts;
  if (!std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) && mode == Mode::timer) return &timerSupport;
  if (!std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) && mode == Mode::timer) return &fdSupport;
  return nullptr;
}
void onMainThread(const clap_plugin_t *p)
{
  Fake *f = self(p);
  ++f->callbacks;
  if (!onMain(f)) f->wrongThread = true;
  // Set only by the rude plug-in's process. By now that block is over, so the push comes too late
  // as well as on the main thread.
  if (f->keptOutput) {
    clap_event_param_value_t late{};
    late.header = {sizeof(late), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    late.param_id = 7;
    f->keptOutput->try_push(f->keptOutput, &late.header);
  }
}

uint32_t pluginCount(const clap_plugin_factory_t *) { return kindCount; }
const clap_plugin_descriptor_t *pluginDescriptor(const clap_plugin_factory_t *, uint32_t index)
{
  return index < kindCount ? &descriptors[index] : nullptr;
}
const clap_plugin_t *createPlugin(const clap_plugin_factory_t *, const clap_host_t *host,
                                  const char *id)
{
  for (uint32_t i = 0; i < kindCount; ++i) {
    if (std::strcmp(id, kinds[i].id) != 0) continue;
    // A failed allocation becomes a null plug-in, so no exception crosses the C interface.
    Fake *f = new (std::nothrow) Fake();
    if (!f) return nullptr;
    f->host = host;
    f->mode = kinds[i].mode;
    f->plugin = {
      &descriptors[i], f,     init,    destroy,      activate,    deactivate, startProcessing,
      stopProcessing,  reset, process, getExtension, onMainThread};
    // The host now owns the instance and gives it back through the plug-in's destroy.
    return &f->plugin;
  }
  return nullptr;
}
const clap_plugin_factory_t factory{pluginCount, pluginDescriptor, createPlugin};

bool entryInit(const char *)
{
  for (uint32_t i = 0; i < kindCount; ++i) {
    descriptors[i] = {};
    descriptors[i].clap_version = CLAP_VERSION;
    descriptors[i].id = kinds[i].id;
    descriptors[i].name = kinds[i].id;
    descriptors[i].vendor = "test";
    descriptors[i].version = "1";
    descriptors[i].features = features;
  }
  return FAKE_ENTRY != 2;
}
void entryDeinit() {}
const void *entryFactory(const char *id)
{
  if (FAKE_ENTRY == 3) return nullptr;
  return std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
}

} // namespace

extern "C" {
// A const object at namespace scope has internal linkage by default; this extern declaration is
// what lets the loader find clap_entry by name.
CLAP_EXPORT extern const clap_plugin_entry_t clap_entry;
const clap_plugin_entry_t clap_entry = {
  FAKE_ENTRY == 1 ? clap_version_t{0, 9, 0} : clap_version_t CLAP_VERSION_INIT,
  entryInit,
  FAKE_ENTRY == 4 ? nullptr : entryDeinit,
  entryFactory,
};
}
