// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the ALSA sequencer where the kernel has none (containers, CI): preloaded into
// Qtractor, it answers the sequencer calls Qtractor makes at start-up and while playing, so its
// engine starts. It carries no MIDI anywhere: a MIDI track's plug-ins get the clips' notes from
// Qtractor itself, not through the sequencer, and those are what the test plays. Only the
// calls' names matter to the dynamic linker, so opaque handles are plain pointers here.
#include <sound/asequencer.h>

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
int sequencerPipe[2] = {-1, -1}; // a descriptor to poll that never becomes readable
int nextPort = 0;
} // namespace

// NOLINTBEGIN(readability-identifier-naming): the library's own names.
extern "C" {

int snd_seq_open(void **seq, const char *, int, int)
{
  if (sequencerPipe[0] < 0 && pipe(sequencerPipe) != 0) return -errno;
  *seq = sequencerPipe;
  return 0;
}
int snd_seq_close(void *) { return 0; }
int snd_seq_client_id(void *) { return 128; }
int snd_seq_set_client_name(void *, const char *) { return 0; }

int snd_seq_create_simple_port(void *, const char *, unsigned, unsigned) { return nextPort++; }
int snd_seq_delete_simple_port(void *, int) { return 0; }
int snd_seq_get_port_info(void *, int, void *) { return 0; }
int snd_seq_set_port_info(void *, int, void *) { return 0; }
// No other clients or ports to list or connect to.
int snd_seq_get_any_client_info(void *, int, void *) { return -ENOENT; }
int snd_seq_get_any_port_info(void *, int, int, void *) { return -ENOENT; }
int snd_seq_query_next_client(void *, void *) { return -ENOENT; }
int snd_seq_query_next_port(void *, void *) { return -ENOENT; }
int snd_seq_query_port_subscribers(void *, void *) { return -ENOENT; }
int snd_seq_subscribe_port(void *, void *) { return 0; }
int snd_seq_unsubscribe_port(void *, void *) { return 0; }

int snd_seq_alloc_queue(void *) { return 0; }
int snd_seq_free_queue(void *, int) { return 0; }
int snd_seq_control_queue(void *, int, int, int, void *) { return 0; }
int snd_seq_set_queue_tempo(void *, int, void *) { return 0; }
int snd_seq_get_queue_tempo(void *, int queue, snd_seq_queue_tempo *tempo)
{
  std::memset(tempo, 0, sizeof *tempo);
  tempo->queue = queue;
  tempo->tempo = 500000;
  tempo->ppq = 96;
  tempo->skew_value = 0x10000;
  tempo->skew_base = 0x10000;
  return 0;
}
int snd_seq_set_queue_timer(void *, int, void *) { return 0; }
int snd_seq_get_queue_status(void *, int queue, snd_seq_queue_status *status)
{
  std::memset(status, 0, sizeof *status);
  status->queue = queue;
  return 0;
}

int snd_seq_poll_descriptors_count(void *, short) { return 1; }
int snd_seq_poll_descriptors(void *, pollfd *descriptors, unsigned space, short events)
{
  if (space < 1) return 0;
  descriptors[0] = pollfd{sequencerPipe[0], events, 0};
  return 1;
}
int snd_seq_event_input(void *, void **event)
{
  *event = nullptr;
  return -EAGAIN;
}
int snd_seq_event_input_pending(void *, int) { return 0; }
int snd_seq_event_output(void *, void *) { return 0; }
int snd_seq_event_output_direct(void *, void *) { return 0; }
int snd_seq_drain_output(void *) { return 0; }
int snd_seq_drop_output(void *) { return 0; }
int snd_seq_drop_input(void *) { return 0; }
int snd_seq_remove_events(void *, void *) { return 0; }
int snd_seq_free_event(void *) { return 0; }

} // extern "C"
// NOLINTEND(readability-identifier-naming)
