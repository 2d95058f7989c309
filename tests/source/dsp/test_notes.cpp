// SPDX-License-Identifier: GPL-3.0-or-later
// Held notes and note storms: the held-note list against a plain list, note-ons that share a
// frame, blocks with more note-ons than the voice starts, and note-offs inside storms.
#include "enginefixture.hpp"
#include "source/dsp/heldnotes.hpp"
#include "tests/support/allocationcounter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

using namespace Steinberg::Synth;
using namespace VantrelTest;
namespace PID = Steinberg::Synth::ParameterID;

namespace {

// What the held-note list means: oldest first, a full list forgets its oldest, a note-off
// removes the oldest note of its id.
struct PlainHeldList {
  size_t capacity;
  std::vector<HeldNote> notes;

  void push(const HeldNote &n)
  {
    if (notes.size() == capacity) notes.erase(notes.begin());
    notes.push_back(n);
  }
  bool removeFirst(int32_t id)
  {
    auto it =
      std::find_if(notes.begin(), notes.end(), [&](const HeldNote &n) { return n.id == id; });
    if (it == notes.end()) return false;
    notes.erase(it);
    return true;
  }
};

template<typename List> bool sameNotes(const List &list, const std::vector<HeldNote> &notes)
{
  if (list.size() != notes.size()) return false;
  size_t i = 0;
  for (const HeldNote &n : list) {
    const HeldNote &m = notes[i++];
    if (n.id != m.id || n.pitch != m.pitch || n.velocity != m.velocity) return false;
  }
  return i == notes.size();
}

bool sameBits(const std::vector<float> &a, const std::vector<float> &b)
{
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

} // namespace

TEST(HeldNotes, PushesAndRemovalsMatchAPlainList)
{
  const struct {
    size_t capacity;
    uint32_t idRange; // small ranges hold one id many times and crowd the index
  } cases[] = {{1, 3}, {8, 5}, {64, 40}, {2048, 100}, {2048, 5000}, {2048, 0xffffffffu}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.capacity);
    SCOPED_TRACE(c.idRange);
    HeldNoteList list(c.capacity);
    PlainHeldList plain{c.capacity, {}};
    std::mt19937 random(uint32_t(c.capacity * 7 + c.idRange));
    for (int step = 0; step < 30000; ++step) {
      const int32_t id = int32_t(uint32_t(random()) % c.idRange - c.idRange / 2);
      // Fill up in the first third, empty out in the second, mixed in the last.
      const unsigned pushShare = step < 10000 ? 12 : step < 20000 ? 3 : 8;
      const unsigned op = random() % 16;
      if (op < pushShare) {
        const HeldNote n{id, float(step), float(op)};
        list.push(n);
        plain.push(n);
      } else if (op < 15) {
        ASSERT_EQ(list.removeFirst(id), plain.removeFirst(id)) << step;
      } else if (random() % 512 == 0) {
        list.clear();
        plain.notes.clear();
      }
      ASSERT_EQ(list.size(), plain.notes.size()) << step;
      if (!plain.notes.empty()) {
        ASSERT_EQ(list.front().pitch, plain.notes.front().pitch) << step;
        ASSERT_EQ(list.back().pitch, plain.notes.back().pitch) << step;
      }
      if (step % 101 == 0 || c.capacity <= 8) {
        ASSERT_TRUE(sameNotes(list, plain.notes)) << step;
      }
    }
    EXPECT_TRUE(sameNotes(list, plain.notes));
  }
}

// Past two note-ons in a block, a chord on one frame sounds exactly as its last note alone, and
// the others are held behind it.
TEST(NoteStorms, ChordOnOneFrameSoundsAsItsLastNoteAlone)
{
  const struct {
    bool reset;
    bool sounding; // a note plays when the chord comes
    int32_t notes;
  } cases[] = {{true, true, 3},    {false, true, 3},    {true, false, 3},
               {true, true, 2048}, {false, true, 2048}, {false, false, 2048}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.reset);
    SCOPED_TRACE(c.sounding);
    SCOPED_TRACE(c.notes);
    EngineFixture chord, alone;
    for (EngineFixture *f : {&chord, &alone}) {
      f->set(PID::resetAtNoteOn, c.reset ? 1 : 0);
      if (c.sounding) f->noteOn(1, 60);
      f->render(100);
    }
    const auto before = chord.engine->getNoteWork();
    auto pitchOf = [](int32_t k) { return 40 + k % 50; };
    auto velocityOf = [](int32_t k) { return k % 2 ? 0.9f : 0.6f; };
    for (int32_t k = 0; k < c.notes; ++k) chord.noteOn(100 + k, pitchOf(k), 17, velocityOf(k));
    const int32_t last = c.notes - 1;
    alone.noteOn(100 + last, pitchOf(last), 17, velocityOf(last));

    for (size_t frames : {64, 32, 200})
      ASSERT_TRUE(sameBits(chord.render(frames), alone.render(frames)));
    const auto after = chord.engine->getNoteWork();
    EXPECT_EQ(after.voiceNoteOns - before.voiceNoteOns, 1u);
    EXPECT_EQ(after.transitions - before.transitions, c.reset && c.sounding ? 1u : 0u);

    // Every note of the chord is held, oldest first, within the list's capacity.
    const auto &held = chord.engine->getHeldNotes();
    const size_t expected =
      std::min<size_t>(size_t(c.notes) + (c.sounding ? 1 : 0), SynthEngine::heldNoteCapacity);
    ASSERT_EQ(held.size(), expected);
    EXPECT_EQ(held.back().id, 100 + last);
    EXPECT_EQ(held.front().id,
              c.sounding && expected > size_t(c.notes) ? 1 : 100 + c.notes - int32_t(expected));
    EXPECT_EQ(chord.voice().noteId, 100 + last);

    // Released, the last note hands the voice to the one before it, which never sounded.
    chord.noteOff(100 + last);
    chord.render(8);
    EXPECT_EQ(chord.voice().noteId, 100 + last - 1);
    EXPECT_EQ(chord.voice().velocity, VelocityMap().map(velocityOf(last - 1)));
    EXPECT_EQ(chord.voice().pitchRatio.target,
              chord.voice().pitchToRatio(float(pitchOf(last - 1))));
    EXPECT_EQ(chord.voice().state, Voice::playing);
  }
}

// Two note-ons in a block each start the voice. Past that, a frame starts it once, with its last
// note-on; past two such frames, a block starts it on its last one and on earlier ones at least
// the storm spacing before the next start; the rest are only held.
TEST(NoteStorms, VoiceStartsPerBlockStayWithinTheBound)
{
  struct Case {
    size_t frames;
    std::vector<int64_t> noteOnFrames; // empty: two note-ons on every frame
    size_t starts;
  };
  EngineFixture probe; // 8 kHz
  const int64_t spacing = probe.engine->getStormSpacingFrames();
  ASSERT_EQ(spacing, 96);
  const Case cases[] = {
    {64, {}, 1},
    {512, {}, 1 + 511 / 96},
    {1000, {}, 1 + 999 / 96},
    {1, {}, 2}, // two note-ons: each starts, also on one frame
    {64, {5, 5}, 2},
    {64, {0, 63}, 2},        // however close
    {64, {0, 0, 0}, 1},      // three on one frame: the last starts
    {64, {3, 3, 40, 40}, 2}, // two frames: the last of each
    {64, {3, 3, 3, 40, 40}, 2},
    {64, {3, 3, 40}, 2},
    {64, {0, 1, 2}, 1},             // three frames: a storm
    {512, {0, 96, 192, 288}, 4},    // a storm, but spaced widely enough
    {512, {0, 95, 191, 287}, 3},    // the first is too close to the second
    {512, {500, 10, 400, 9, 11}, 3} // unsorted: 9..11 give one start, 400, 500
  };
  for (const auto &c : cases) {
    for (bool reset : {false, true}) {
      SCOPED_TRACE(c.frames);
      SCOPED_TRACE(c.noteOnFrames.size());
      SCOPED_TRACE(reset);
      EngineFixture f;
      f.set(PID::resetAtNoteOn, reset ? 1 : 0);
      f.noteOn(1, 60);
      f.render(100);
      std::vector<int64_t> frames = c.noteOnFrames;
      if (frames.empty())
        for (size_t i = 0; i < c.frames; ++i) frames.insert(frames.end(), 2, int64_t(i));
      int32_t id = 10;
      for (int64_t frame : frames) {
        f.noteOn(id, 40 + id % 40, frame);
        ++id;
      }
      const auto before = f.engine->getNoteWork();
      f.render(c.frames);
      const auto after = f.engine->getNoteWork();
      EXPECT_EQ(after.voiceNoteOns - before.voiceNoteOns, c.starts);
      EXPECT_EQ(after.transitions - before.transitions, reset ? c.starts : 0u);
      // The newest note sounds; the notes of the block are all held behind it.
      const int64_t lastFrame = *std::max_element(frames.begin(), frames.end());
      int32_t newest = 0;
      for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i] == lastFrame) newest = int32_t(10 + i);
      EXPECT_EQ(f.voice().noteId, newest);
      EXPECT_EQ(f.engine->getHeldNotes().size(), 1 + frames.size());
      EXPECT_EQ(f.engine->getHeldNotes().back().id, newest);
      EXPECT_TRUE(allFinite(f.left));
    }
  }
}

// Random blocks of note-ons and note-offs, in and out of order, some past the queue's capacity:
// the held notes are what the events say, the newest of them sounds, none is ever stuck, and
// nothing allocates.
// Once a note-off finds the queue full of note-offs, the block releases every note whatever
// else comes: callers may stop queueing events that could only be dropped.
TEST(NoteStorms, AQueueThatReleasesEverythingIgnoresWhatFollows)
{
  std::mt19937 random(7);
  EngineFixture more, none;
  for (EngineFixture *f : {&more, &none}) {
    f->noteOn(1, 60);
    f->noteOn(2, 64);
    f->render(64);
    for (size_t i = 0; i < SynthEngine::noteEventCapacity; ++i) f->noteOff(int32_t(100 + i), 5);
    EXPECT_FALSE(f->engine->releasesAllAtBlockEnd());
    f->noteOff(1, 6);
    EXPECT_TRUE(f->engine->releasesAllAtBlockEnd());
  }
  for (int e = 0; e < 3000; ++e) {
    if (random() % 2)
      more.noteOn(int32_t(random() % 50), 40 + int32_t(random() % 40), random() % 64);
    else more.noteOff(int32_t(random() % 50), int64_t(random() % 64));
  }
  EXPECT_TRUE(more.engine->releasesAllAtBlockEnd());
  for (int b = 0; b < 4; ++b) {
    more.render(64);
    none.render(64);
    ASSERT_EQ(more.left, none.left) << b;
  }
  EXPECT_TRUE(more.engine->getHeldNotes().empty());
  EXPECT_TRUE(none.engine->getHeldNotes().empty());
  EXPECT_FALSE(more.engine->releasesAllAtBlockEnd());
}

TEST(NoteStorms, RandomStormsKeepTheHeldNotesAndReleaseEveryNote)
{
  constexpr size_t queueCapacity = SynthEngine::noteEventCapacity;
  std::mt19937 random(20);
  EngineFixture f;
  f.set(PID::gateReleaseSecond, 0.02);
  PlainHeldList plain{SynthEngine::heldNoteCapacity, {}};
  AllocationCounter counter;
  uint64_t allocations = 0;

  auto block = [&](size_t frames, size_t events, int32_t idRange) {
    // What the engine must do with the block: the queue's overflow rules, then the events in
    // frame order, queue order within a frame.
    std::vector<NoteEvent> queue;
    bool releaseAll = false;
    f.left.assign(std::max<size_t>(frames, 1), 0.0f);
    f.right.assign(std::max<size_t>(frames, 1), 0.0f);
    counter.start();
    for (size_t e = 0; e < events; ++e) {
      const bool on = random() % 3 != 0;
      const int64_t frame = int64_t(random() % (frames + 10)) - 5;
      const int32_t id = int32_t(random() % uint32_t(idRange));
      const int32_t pitch = 30 + int32_t(random() % 60);
      const float velocity = float(random() % 128) / 127.0f;
      counter.stop();
      allocations += counter.count();
      NoteEvent event;
      event.isNoteOn = on;
      event.frame = std::clamp<int64_t>(frame, 0, frames == 0 ? 0 : int64_t(frames) - 1);
      event.id = id;
      event.pitch = pitch;
      event.velocity = on ? VelocityMap().map(velocity) : 0.0f;
      if (queue.size() < queueCapacity) {
        queue.push_back(event);
      } else if (!on) {
        auto newestOn =
          std::find_if(queue.rbegin(), queue.rend(), [](const NoteEvent &q) { return q.isNoteOn; });
        if (newestOn == queue.rend()) releaseAll = true;
        else *newestOn = event;
      }
      counter.start();
      f.engine->pushNoteEvent(on, frame, id, on ? pitch : 0, 0.0f, on ? velocity : 0.0f);
    }
    counter.stop();
    allocations += counter.count();
    ASSERT_EQ(f.engine->releasesAllAtBlockEnd(), releaseAll);
    const auto before = f.engine->getNoteWork();
    counter.start();
    f.engine->setParameters();
    f.engine->process(frames, f.left.data(), f.right.data());
    counter.stop();
    allocations += counter.count();
    // Two note-ons or fewer each start the voice; more start it within the bound.
    const auto after = f.engine->getNoteWork();
    const uint64_t starts = after.voiceNoteOns - before.voiceNoteOns;
    const uint64_t noteOns = uint64_t(
      std::count_if(queue.begin(), queue.end(), [](const NoteEvent &q) { return q.isNoteOn; }));
    const int64_t lastFrame = int64_t(std::max<size_t>(frames, 1)) - 1;
    const uint64_t bound =
      std::max<uint64_t>(2, 1 + uint64_t(lastFrame / f.engine->getStormSpacingFrames()));
    if (noteOns <= 2) ASSERT_EQ(starts, noteOns);
    else ASSERT_LE(starts, std::min(noteOns, bound));
    ASSERT_LE(after.transitions - before.transitions, starts);

    std::stable_sort(queue.begin(), queue.end(),
                     [](const NoteEvent &a, const NoteEvent &b) { return a.frame < b.frame; });
    for (const NoteEvent &e : queue) {
      if (e.isNoteOn) plain.push({e.id, float(e.pitch), e.velocity});
      else plain.removeFirst(e.id);
    }
    if (releaseAll) plain.notes.clear();

    ASSERT_TRUE(sameNotes(f.engine->getHeldNotes(), plain.notes));
    if (plain.notes.empty()) {
      ASSERT_NE(f.voice().state, Voice::playing);
    } else {
      // The newest held note owns the voice, at its own pitch and velocity.
      ASSERT_EQ(f.voice().state, Voice::playing);
      ASSERT_EQ(f.voice().noteId, plain.notes.back().id);
      ASSERT_EQ(f.voice().velocity, plain.notes.back().velocity);
      ASSERT_EQ(f.voice().pitchRatio.target, f.voice().pitchToRatio(plain.notes.back().pitch));
    }
    ASSERT_TRUE(allFinite(f.left));
  };

  for (int b = 0; b < 300; ++b) {
    SCOPED_TRACE(b);
    f.set(PID::resetAtNoteOn, random() % 2);
    const unsigned kind = random() % 10;
    const size_t frames = kind == 0 ? 0 : size_t(random() % 600);
    if (kind < 6) block(frames, random() % 8, 12);               // a few notes
    else if (kind < 9) block(frames, 200 + random() % 1800, 64); // a storm
    else block(frames, 2100 + random() % 1500, 3000);            // past the queue's capacity
    if (HasFatalFailure()) return;
  }

  // Every note still held is released; the voice falls silent and rests.
  while (!plain.notes.empty()) {
    const int32_t id = plain.notes.front().id;
    plain.removeFirst(id);
    f.noteOff(id, int64_t(random() % 64));
  }
  f.render(64);
  EXPECT_TRUE(f.engine->getHeldNotes().empty());
  EXPECT_NE(f.voice().state, Voice::playing);
  for (int b = 0; b < 200 && f.voice().state != Voice::resting; ++b) f.render(64);
  EXPECT_EQ(f.voice().state, Voice::resting);
  EXPECT_EQ(allocations, 0u);
}
