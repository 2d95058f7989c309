// SPDX-License-Identifier: GPL-3.0-or-later
// A JACK client of the jalv test: plays notes into a client's MIDI input and records its two
// audio outputs, then says what it heard.
//   vantrel-jackprobe CLIENT SECONDS [SILENT_AFTER]
// Connects to CLIENT:midi_in, CLIENT:out_left and CLIENT:out_right on the default server
// ($JACK_DEFAULT_SERVER), strikes a note every half second, and exits 0 when both channels
// carried the same finite, audible signal (and, with SILENT_AFTER, silence from that second on
// while the notes go on), 1 otherwise (with a line saying why).
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Probe {
  jack_client_t *client = nullptr;
  jack_port_t *midi = nullptr;
  jack_port_t *in[2] = {nullptr, nullptr};
  std::vector<float> recorded[2];
  std::atomic<size_t> frames{0}; // recorded so far
  size_t capacity = 0;
  jack_nframes_t rate = 48000;
  std::atomic<bool> connected{false};
  std::atomic<int> xruns{0};
  uint64_t clock = 0; // frames since the ports were connected
};

int process(jack_nframes_t n, void *arg)
{
  auto &p = *static_cast<Probe *>(arg);
  void *out = jack_port_get_buffer(p.midi, n);
  jack_midi_clear_buffer(out);
  if (!p.connected.load(std::memory_order_acquire)) return 0;
  const uint64_t period = p.rate / 2;
  for (jack_nframes_t i = 0; i < n; ++i) {
    const uint64_t t = p.clock + i;
    if (t % period == 0) {
      const unsigned char on[3] = {0x90, uint8_t(48 + (t / period) % 24), 110};
      jack_midi_event_write(out, i, on, 3);
    } else if (t % period == period / 2) {
      const unsigned char off[3] = {0x80, uint8_t(48 + (t / period) % 24), 0};
      jack_midi_event_write(out, i, off, 3);
    }
  }
  p.clock += n;
  const size_t at = p.frames.load(std::memory_order_relaxed);
  const size_t take = std::min<size_t>(n, p.capacity - at);
  for (int c = 0; c < 2; ++c) {
    auto *samples = static_cast<const float *>(jack_port_get_buffer(p.in[c], n));
    std::copy(samples, samples + take, p.recorded[c].begin() + std::ptrdiff_t(at));
  }
  p.frames.store(at + take, std::memory_order_release);
  return 0;
}

int fail(const std::string &why)
{
  std::printf("FAIL: %s\n", why.c_str());
  return 1;
}

} // namespace

int main(int argc, char **argv)
{
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: vantrel-jackprobe CLIENT SECONDS [SILENT_AFTER]\n");
    return 2;
  }
  const std::string target = argv[1];
  const double seconds = std::atof(argv[2]);
  const double silentAfter = argc == 4 ? std::atof(argv[3]) : -1.0;
  Probe p;
  jack_status_t status;
  p.client = jack_client_open("vantrel-probe", JackNoStartServer, &status);
  if (!p.client) return fail("no JACK server to connect to");
  p.rate = jack_get_sample_rate(p.client);
  p.capacity = size_t(seconds * p.rate);
  p.recorded[0].assign(p.capacity, 0.0f);
  p.recorded[1].assign(p.capacity, 0.0f);
  p.midi = jack_port_register(p.client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  p.in[0] = jack_port_register(p.client, "in_left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  p.in[1] = jack_port_register(p.client, "in_right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  if (!p.midi || !p.in[0] || !p.in[1]) return fail("cannot register ports");
  jack_set_process_callback(p.client, process, &p);
  jack_set_xrun_callback(
    p.client, [](void *arg) { return ++static_cast<Probe *>(arg)->xruns, 0; }, &p);
  if (jack_activate(p.client) != 0) return fail("cannot activate");

  const std::string own = jack_get_client_name(p.client);
  const std::pair<std::string, std::string> links[] = {
    {own + ":midi_out", target + ":midi_in"},
    {target + ":out_left", own + ":in_left"},
    {target + ":out_right", own + ":in_right"},
  };
  // The plug-in's client may still be starting.
  for (const auto &[from, to] : links) {
    int result = -1;
    for (int tries = 0; tries < 200 && result != 0 && result != EEXIST; ++tries) {
      result = jack_connect(p.client, from.c_str(), to.c_str());
      if (result != 0 && result != EEXIST)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (result != 0 && result != EEXIST) return fail("cannot connect " + from + " to " + to);
  }
  // A connection counts from the server's next cycle on: let a few pass before playing.
  for (int tries = 0; tries < 100; ++tries) {
    if (jack_port_connected(p.midi) > 0 && jack_port_connected(p.in[0]) > 0
        && jack_port_connected(p.in[1]) > 0)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  p.connected.store(true, std::memory_order_release);

  const auto deadline =
    std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * 4 + 10);
  while (p.frames.load(std::memory_order_acquire) < p.capacity
         && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const jack_nframes_t period = jack_get_buffer_size(p.client);
  jack_deactivate(p.client);
  jack_client_close(p.client);
  const size_t got = p.frames.load();
  if (got < p.capacity) return fail("recorded " + std::to_string(got) + " frames only");

  const size_t quietFrom = silentAfter >= 0 ? size_t(silentAfter * p.rate) : got;
  double peak = 0, quietPeak = 0;
  size_t differing = 0;
  for (size_t i = 0; i < got; ++i) {
    const float l = p.recorded[0][i], r = p.recorded[1][i];
    if (!std::isfinite(l) || !std::isfinite(r)) return fail("a sample is not finite");
    // The two channels carry the same bits, not merely equal values.
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    if (std::memcmp(&l, &r, sizeof(float)) != 0) ++differing;
    (i < quietFrom ? peak : quietPeak) =
      std::max(i < quietFrom ? peak : quietPeak, double(std::fabs(l)));
  }
  auto dB = [](double x) { return x > 0 ? 20 * std::log10(x) : -INFINITY; };
  std::printf("%zu frames at %u Hz, peak %.1f dBFS, %zu frames differ between the channels, "
              "%d xruns\n",
              got, p.rate, dB(peak), differing, p.xruns.load());
  // A cycle the server ran late may hand a client buffers of different cycles; nothing else
  // may tell the outputs apart.
  if (differing > size_t(p.xruns.load()) * period) return fail("the two outputs differ");
  if (!(peak > 1e-3)) return fail("silence");
  if (quietFrom < got) {
    std::printf("peak after %.1f s: %.1f dBFS\n", silentAfter, dB(quietPeak));
    if (!(quietPeak < 1e-6)) return fail("not silent at the end");
  }
  std::printf("PASS\n");
  return 0;
}
