// SPDX-License-Identifier: GPL-3.0-or-later
// The LV2 UI in real X11 windows on an X server of the test's own, loaded by our host as hosts
// load it: it opens in the host's window at its size, a drag on a knob writes the knob's port
// between touch brackets, a port the host changes reaches the panel (through port_event, or
// through what the plug-in tells on its notify port when the host tells the panel nothing; and
// its echo of a write holds no slow drag back), and hundreds of open/close cycles under random
// input leave no window and no connection behind.
#include "editbrackets.hpp"
#include "lv2fixture.hpp"
#include "tests/support/opensockets.hpp"
#include "tests/support/x11host.hpp"

#include "lv2host/lv2ui.hpp"
#include "source/lv2/portvalue.hpp"
#include "source/parametertable.hpp"

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <thread>

namespace VantrelTest {
namespace {

using namespace std::chrono_literals;
using Vantrel::Lv2Host::UiInstance;
namespace PortValue = Steinberg::Synth::PortValue;
namespace ParameterID = Steinberg::Synth::ParameterID;

struct Lv2Ui : X11Host {
  void SetUp() override
  {
    X11Host::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    world = loadLv2World();
    ASSERT_TRUE(world);
  }

  std::unique_ptr<UiInstance> open(xcb_window_t parent, float scale = 1.0f)
  {
    std::string error;
    auto ui = UiInstance::create(*world, world->plugin(Lv2::pluginUri), parent, error, scale);
    EXPECT_TRUE(ui) << error;
    return ui;
  }

  // The host's idle calls, every few milliseconds, for `duration` or until `until` holds.
  void pump(const std::vector<UiInstance *> &uis, std::chrono::milliseconds duration,
            const std::function<bool()> &until = {})
  {
    const auto end = std::chrono::steady_clock::now() + duration;
    do {
      for (auto *ui : uis) EXPECT_TRUE(ui->idle());
      if (until && until()) return;
      std::this_thread::sleep_for(2ms);
    } while (std::chrono::steady_clock::now() < end);
  }

  // A vertical drag of `pixels` upwards from (x, y), until the panel ends its gesture.
  void drag(xcb_window_t w, UiInstance &ui, int x, int y, int pixels)
  {
    sendMotion(c, screen->root, w, x, y);
    sendButton(c, screen->root, w, true, x, y);
    pump({&ui}, 20ms);
    sendMotion(c, screen->root, w, x, y - pixels, XCB_BUTTON_MASK_1);
    pump({&ui}, 20ms);
    sendButton(c, screen->root, w, false, x, y - pixels);
    pump({&ui}, 2000ms, [&] {
      return !ui.records().empty() && ui.records().back().kind == UiInstance::Record::Kind::release;
    });
  }

  std::unique_ptr<World> world;
};

using Record = UiInstance::Record;

// The writes of one port, in order.
std::vector<float> writesOf(const std::vector<Record> &log, uint32_t port)
{
  std::vector<float> out;
  for (const auto &r : log)
    if (r.kind == Record::Kind::write && r.port == port) out.push_back(r.value);
  return out;
}

// The UI's records as a host's edit log: a write is an edit, a touch a gesture's bracket.
std::vector<Vantrel::Host::EditRecord> asEdits(const std::vector<Record> &log)
{
  using Kind = Vantrel::Host::EditRecord::Kind;
  std::vector<Vantrel::Host::EditRecord> out;
  out.reserve(log.size());
  for (const auto &r : log)
    out.push_back({r.kind == Record::Kind::write    ? Kind::perform
                     : r.kind == Record::Kind::grab ? Kind::begin
                                                    : Kind::end,
                   r.port, double(r.value)});
  return out;
}

TEST_F(Lv2Ui, OpensInTheHostsWindowWritesItsPortsAndFollowsTheHost)
{
  const int socketsBefore = openSockets();
  const xcb_window_t parent = makeParent(0, 0);
  auto ui = open(parent);
  ASSERT_TRUE(ui);
  // Its window is the parent's only child, at the panel's size, asked of the host.
  ASSERT_EQ(childWindows(c, parent), std::vector<xcb_window_t>{xcb_window_t(ui->widget())});
  EXPECT_EQ(sizeOf(xcb_window_t(ui->widget())), std::make_pair(width, height));
  EXPECT_EQ(ui->resizeCount, 1);
  EXPECT_EQ(std::make_pair(ui->resizeWidth, ui->resizeHeight), std::make_pair(width, height));
  pump({ui.get()}, 3000ms, [&] { return mapped(xcb_window_t(ui->widget())); });
  ASSERT_TRUE(mapped(xcb_window_t(ui->widget())));
  // As hosts do after instantiation: every port's value.
  for (uint32_t id = 0; id < Lv2::controlPortCount; ++id)
    ui->portEvent(id, float(PortValue::range(id).defaultValue));
  pump({ui.get()}, 100ms);
  EXPECT_TRUE(ui->records().empty()) << "the host's own values came back as edits";

  // Ten pixels up "Output [dB]": 0.002 of the range each, from 0 dB.
  const uint32_t gain = ParameterID::gain;
  const auto w = xcb_window_t(ui->widget());
  drag(w, *ui, 140, 60, 10);
  auto written = writesOf(ui->records(), gain);
  ASSERT_FALSE(written.empty()) << "the drag wrote no port";
  EXPECT_NEAR(written.back(), PortValue::ofNormalized(gain, 0.5 + 10 * 0.002), 1e-4);
  // Between the gesture's touches, and only the knob's port.
  ASSERT_GE(ui->records().size(), 3u);
  EXPECT_EQ(ui->records().front().kind, Record::Kind::grab);
  EXPECT_EQ(ui->records().back().kind, Record::Kind::release);
  for (const auto &r : ui->records()) EXPECT_EQ(r.port, gain);
  for (const auto &fault : editBracketFaults(asEdits(ui->records()))) ADD_FAILURE() << fault;

  // The host echoes the value back (nothing moves), then sets -30 dB: the next drag starts
  // there.
  ui->portEvent(gain, written.back());
  ui->portEvent(gain, -30.0f);
  pump({ui.get()}, 50ms);
  ui->clearRecords();
  drag(w, *ui, 140, 60, 10);
  written = writesOf(ui->records(), gain);
  ASSERT_FALSE(written.empty());
  EXPECT_NEAR(written.back(),
              float(PortValue::ofNormalized(gain, PortValue::normalizedOf(gain, -30.0) + 0.02)),
              1e-4);

  ui.reset();
  xcb_flush(c);
  EXPECT_TRUE(childWindows(c, parent).empty());
  EXPECT_EQ(openSockets(), socketsBefore) << "a connection stayed open";
}

// How a host may apply a preset while the panel is open. Qtractor restores it through the state
// interface, sets its own ports and sends the panel nothing; it forwards what the plug-in writes
// to its notify port. Ardour and jalv send a port_event per port.
struct HostBehaviour {
  const char *name;
  bool restore;       // the preset through the state interface (else the host sets the ports)
  bool portEvents;    // a port_event per port, all in one go
  bool forwardNotify; // the plug-in's notify events go to the panel
  bool beforeIdle;    // while the panel has had no idle call yet
  uint32_t notifyCapacity;
};

void PrintTo(const HostBehaviour &host, std::ostream *out) { *out << host.name; }

class Lv2UiFollows : public Lv2Ui,
                     public ::testing::WithParamInterface<HostBehaviour> {};

TEST_P(Lv2UiFollows, APresetTheHostApplies)
{
  const HostBehaviour &host = GetParam();
  auto lv2 = createLv2(*world, 48000.0, 256);
  ASSERT_TRUE(lv2);
  lv2->setAtomOutputCapacity(host.notifyCapacity);
  // What the preset holds: read off a second instance, so the one under test changes only
  // through the host's way.
  auto source = createLv2(*world, 48000.0, 256);
  ASSERT_TRUE(source);
  std::string uri;
  for (const auto &p : world->presets(world->plugin(Lv2::pluginUri)))
    if (p.label == "Cymbals - Crash") uri = p.uri;
  ASSERT_TRUE(source->loadPreset(uri));
  const uint32_t gain = ParameterID::gain;
  const float presetGain = source->control(gain);
  ASSERT_GT(std::fabs(presetGain - lv2->control(gain)), 5.0f) << "the preset must move the knob";

  const xcb_window_t parent = makeParent(0, 0);
  auto ui = open(parent);
  ASSERT_TRUE(ui);
  auto block = [&] {
    lv2->run(256);
    if (host.forwardNotify) ui->forward(Lv2::notifyPort, *lv2->atomOutput(Lv2::notifyPort));
  };
  // As hosts do after instantiation: every port's value.
  for (uint32_t id = 0; id < Lv2::controlPortCount; ++id) ui->portEvent(id, lv2->control(id));
  block();
  if (!host.beforeIdle) {
    pump({ui.get()}, 3000ms, [&] { return mapped(xcb_window_t(ui->widget())); });
    ASSERT_TRUE(mapped(xcb_window_t(ui->widget())));
  }

  if (host.restore) {
    ASSERT_TRUE(lv2->loadPreset(uri));
  } else {
    for (uint32_t id = 0; id < Lv2::controlPortCount; ++id)
      lv2->setControl(id, source->control(id));
  }
  if (host.portEvents)
    for (uint32_t id = 0; id < Lv2::controlPortCount; ++id) ui->portEvent(id, lv2->control(id));
  ASSERT_EQ(lv2->control(gain), presetGain);
  // Blocks and idle calls go on, as in a host.
  const auto end = std::chrono::steady_clock::now() + 300ms;
  do {
    block();
    EXPECT_TRUE(ui->idle());
    std::this_thread::sleep_for(2ms);
  } while (std::chrono::steady_clock::now() < end || !mapped(xcb_window_t(ui->widget())));
  EXPECT_TRUE(writesOf(ui->records(), gain).empty()) << "the preset came back as an edit";
  for (const auto &r : ui->records()) EXPECT_NE(r.kind, Record::Kind::write) << r.port;

  // The panel shows the preset: a drag of ten pixels starts from its value.
  ui->clearRecords();
  drag(xcb_window_t(ui->widget()), *ui, 140, 60, 10);
  const auto written = writesOf(ui->records(), gain);
  ASSERT_FALSE(written.empty()) << "the drag wrote no port";
  EXPECT_NEAR(
    written.back(),
    float(PortValue::ofNormalized(gain, PortValue::normalizedOf(gain, presetGain) + 0.02)), 1e-3)
    << "the panel did not follow the preset (" << presetGain << " dB)";
}

INSTANTIATE_TEST_SUITE_P(
  Hosts, Lv2UiFollows,
  ::testing::Values(HostBehaviour{"StateInterfaceOnlyNoPortEvent", true, false, true, false, 8192},
                    HostBehaviour{"PortsSetWithoutAPortEvent", false, false, true, false, 8192},
                    HostBehaviour{"NotifyBeforeThePanelsFirstIdle", true, false, true, true, 8192},
                    HostBehaviour{"NotifyBufferOfOneMessage", true, false, true, false, 600},
                    HostBehaviour{"APortEventPerPortInOneGo", true, true, false, false, 8192},
                    HostBehaviour{"PortEventsBeforeThePanelsFirstIdle", true, true, false, true,
                                  8192},
                    HostBehaviour{"PortEventsAndNotifyBoth", true, true, true, false, 8192}),
  [](const ::testing::TestParamInfo<HostBehaviour> &info) { return info.param.name; });

// A hand moving the mouse a pixel at a time over the whole-number knobs, under a host that
// sends every port write straight back as the port's value (a whole number for these): they
// move as far as the drag says.
TEST_F(Lv2Ui, ASlowDragMovesWholeNumberKnobsUnderAnEchoingHost)
{
  const xcb_window_t parent = makeParent(0, 0);
  auto ui = open(parent);
  ASSERT_TRUE(ui);
  const auto w = xcb_window_t(ui->widget());
  pump({ui.get()}, 3000ms, [&] { return mapped(w); });
  ASSERT_TRUE(mapped(w));
  for (uint32_t id = 0; id < Lv2::controlPortCount; ++id)
    ui->portEvent(id, float(PortValue::range(id).defaultValue));
  pump({ui.get()}, 100ms);

  struct DragCase {
    uint32_t port;
    int x, y;
    int direction; // -1 up, 1 down
  };
  const DragCase cases[] = {
    {ParameterID::octave, 140, 180, -1},
    {ParameterID::semitone, 140, 210, 1},
    {ParameterID::equalTemperament, 140, 270, -1},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.port);
    const double start = PortValue::normalizedOf(k.port, PortValue::range(k.port).defaultValue);
    ui->clearRecords();
    sendMotion(c, screen->root, w, k.x, k.y);
    sendButton(c, screen->root, w, true, k.x, k.y);
    pump({ui.get()}, 20ms);
    for (int i = 1; i <= 60; ++i) {
      const size_t before = writesOf(ui->records(), k.port).size();
      sendMotion(c, screen->root, w, k.x, k.y + k.direction * i, XCB_BUTTON_MASK_1);
      pump({ui.get()}, 1000ms, [&] { return writesOf(ui->records(), k.port).size() > before; });
      const auto written = writesOf(ui->records(), k.port);
      if (written.size() > before) ui->portEvent(k.port, std::round(written.back()));
    }
    sendButton(c, screen->root, w, false, k.x, k.y + k.direction * 60);
    pump({ui.get()}, 2000ms, [&] {
      return !ui->records().empty() && ui->records().back().kind == Record::Kind::release;
    });
    const auto written = writesOf(ui->records(), k.port);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), float(PortValue::ofNormalized(k.port, start - k.direction * 0.12)));
    EXPECT_NE(written.back(), float(PortValue::range(k.port).defaultValue));
  }
}

TEST_F(Lv2Ui, AtTheHostsScaleFactorTheWindowIsLarger)
{
  const xcb_window_t parent = makeParent(0, 0);
  auto ui = open(parent, 1.5f);
  ASSERT_TRUE(ui);
  EXPECT_EQ(sizeOf(xcb_window_t(ui->widget())), std::make_pair(1623, 1110));
  EXPECT_EQ(std::make_pair(ui->resizeWidth, ui->resizeHeight), std::make_pair(1623, 1110));
}

TEST_F(Lv2Ui, HundredsOfOpenAndCloseCyclesUnderRandomInputLeaveNothingBehind)
{
  const int socketsBefore = openSockets();
  struct Slot {
    xcb_window_t parent;
    std::unique_ptr<UiInstance> ui;
  };
  std::vector<Slot> slots;
  slots.reserve(3);
  for (int i = 0; i < 3; ++i) slots.push_back({makeParent(100 * i, 30 * i), nullptr});
  auto openUis = [&] {
    std::vector<UiInstance *> out;
    for (auto &s : slots)
      if (s.ui) out.push_back(s.ui.get());
    return out;
  };

  std::mt19937 rng(2312);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<Record> log; // of every panel, each closed one after the other
  int opened = 0;
  auto keep = [&](Slot &slot) {
    const auto faults = editBracketFaults(asEdits(slot.ui->records()));
    for (const auto &fault : faults) ADD_FAILURE() << fault;
    log.insert(log.end(), slot.ui->records().begin(), slot.ui->records().end());
    slot.ui.reset();
  };
  constexpr int cycles = 240;
  for (int i = 0; i < cycles; ++i) {
    Slot &slot = slots[size_t(uniform(0, int(slots.size()) - 1))];
    if (slot.ui) {
      keep(slot);
    } else {
      slot.ui = open(slot.parent);
      ASSERT_TRUE(slot.ui);
      ++opened;
    }
    // Input to whatever is open: clicks and drags anywhere, and the host's port values,
    // hostile ones among them.
    for (auto *ui : openUis()) {
      const auto w = xcb_window_t(ui->widget());
      for (int e = 0; e < 6; ++e) {
        const int x = uniform(0, width - 1), y = uniform(0, height - 1);
        sendMotion(c, screen->root, w, x, y);
        sendPointerButton(c, screen->root, w, true, uint8_t(uniform(1, 3)), x, y, 0);
        sendMotion(c, screen->root, w, x + uniform(-9, 9), y + uniform(-9, 9), XCB_BUTTON_MASK_1);
        sendPointerButton(c, screen->root, w, false, 1, x, y, XCB_BUTTON_MASK_1);
        const auto port = uint32_t(uniform(0, int(Lv2::controlPortCount) - 1));
        ui->portEvent(port, uniform(0, 9) == 0 ? nan : float(uniform(-200, 200)));
        // The plug-in's message, whole, cut short, with a header byte changed or of another
        // format, in storage of exactly the size given (a read past it is a fault).
        const auto message = portValuesMessage(
          *world, {int32_t(port), -1, int32_t(Lv2::controlPortCount), 1 << 30, int32_t(port)},
          {float(uniform(-200, 200)), 1.0f, 2.0f, 3.0f, nan});
        const auto *atom = reinterpret_cast<const LV2_Atom *>(message.data());
        std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t *>(atom),
                                   reinterpret_cast<const uint8_t *>(atom) + sizeof(LV2_Atom)
                                     + atom->size);
        uint32_t format = ui->eventTransfer();
        switch (uniform(0, 3)) {
          case 0: bytes.resize(size_t(uniform(0, int(bytes.size())))); break;
          case 1: bytes[size_t(uniform(0, 47))] = uint8_t(uniform(0, 255)); break;
          case 2: format = uint32_t(uniform(0, 3)); break;
          default: break;
        }
        std::vector<uint8_t> exact(bytes.begin(), bytes.end());
        ui->rawEvent(Lv2::notifyPort, uint32_t(exact.size()), format,
                     exact.empty() ? nullptr : exact.data());
      }
      // A click on whatever list a press opened.
      for (xcb_window_t list : popups()) sendButton(c, screen->root, list, true, 5, 5);
    }
    pump(openUis(), std::chrono::milliseconds(i % 10 == 0 ? 20 : 2));
  }
  for (auto &slot : slots)
    if (slot.ui) keep(slot);
  size_t writes = 0;
  for (const auto &r : log) writes += r.kind == Record::Kind::write;
  std::printf("%d panels opened in %d cycles: %zu port writes\n", opened, cycles, writes);
  EXPECT_GT(writes, size_t(cycles / 4)) << "the input hardly reached the widgets";

  // Every write is a value the port holds: the host's hostile values never came back.
  for (const auto &r : log) {
    ASSERT_LT(r.port, Lv2::controlPortCount);
    if (r.kind != Record::Kind::write) continue;
    const auto range = PortValue::range(r.port);
    ASSERT_TRUE(std::isfinite(r.value));
    ASSERT_GE(r.value, float(range.minimum));
    ASSERT_LE(r.value, float(range.maximum));
  }

  xcb_flush(c);
  for (const auto &slot : slots) EXPECT_TRUE(childWindows(c, slot.parent).empty());
  EXPECT_TRUE(popups().empty());
  EXPECT_EQ(openSockets(), socketsBefore) << "a connection stayed open";
}

} // namespace
} // namespace VantrelTest
