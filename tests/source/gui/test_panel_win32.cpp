// SPDX-License-Identifier: GPL-3.0-or-later
// The panel of the built module on Windows: drawn with Direct2D it matches the Linux pictures
// in structure, and in a host's window it takes real clicks, keys and slow drags.
#include "hostfixture.hpp"
#include "tests/support/offscreenview.hpp"
#include "common/gui/toolkit/platform/pngfile.hpp"
#include "source/parameter.hpp"
#include "tests/support/echohost.hpp"
#include "tests/support/environment.hpp"
#include "tests/support/win32session.hpp"

#include <wincodec.h>
#include <windows.h>
#include <wrl/client.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace VantrelTest {
namespace {

using Microsoft::WRL::ComPtr;

// Grey levels, with transparency shown on white: structure, not the rasteriser's colours.
struct Grey {
  int width = 0;
  int height = 0;
  std::vector<double> v;
  double at(int x, int y) const { return v[size_t(y) * size_t(width) + size_t(x)]; }
};

Grey greyOfPremultiplied(const std::vector<uint32_t> &pixels, int w, int h)
{
  Grey g{w, h, std::vector<double>(pixels.size())};
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t p = pixels[i];
    const double a = double(p >> 24);
    const double sum = double((p >> 16) & 0xff) + double((p >> 8) & 0xff) + double(p & 0xff);
    g.v[i] = sum / 3 + (255 - a); // premultiplied over white
  }
  return g;
}

// The Linux pictures in docs/ are what vantrel-snapshot writes there.
Grey loadPNG(const std::string &path)
{
  Grey g;
  ComPtr<IWICImagingFactory> wic;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  const std::wstring file(path.begin(), path.end());
  UINT w = 0, h = 0;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&wic)))
      || FAILED(wic->CreateDecoderFromFilename(file.c_str(), nullptr, GENERIC_READ,
                                               WICDecodeMetadataCacheOnDemand, &decoder))
      || FAILED(decoder->GetFrame(0, &frame)) || FAILED(wic->CreateFormatConverter(&converter))
      || FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA,
                                      WICBitmapDitherTypeNone, nullptr, 0,
                                      WICBitmapPaletteTypeCustom))
      || FAILED(converter->GetSize(&w, &h)))
    return g;
  std::vector<uint32_t> pixels(size_t(w) * h);
  if (FAILED(converter->CopyPixels(nullptr, w * 4, UINT(pixels.size() * 4),
                                   reinterpret_cast<BYTE *>(pixels.data()))))
    return g;
  return greyOfPremultiplied(pixels, int(w), int(h));
}

// Mean absolute difference of the two pictures averaged over 4 x 4 blocks: small offsets of
// glyphs vanish, missing or recoloured areas do not.
double blockDifference(const Grey &a, const Grey &b)
{
  constexpr int f = 4;
  double total = 0;
  int blocks = 0;
  for (int by = 0; by + f <= a.height; by += f)
    for (int bx = 0; bx + f <= a.width; bx += f) {
      double d = 0;
      for (int y = by; y < by + f; ++y)
        for (int x = bx; x < bx + f; ++x) d += a.at(x, y) - b.at(x, y);
      total += std::abs(d) / (f * f);
      ++blocks;
    }
  return total / blocks;
}

// The straight dark runs of at least 12 pixels (frames, separators, check boxes): bit 1 for
// horizontal, bit 2 for vertical. Text makes almost none.
std::vector<uint8_t> lineMap(const Grey &g)
{
  constexpr int run = 12;
  std::vector<uint8_t> m(g.v.size());
  auto mark = [&](int count, auto pixelAt, uint8_t bit, int end) {
    for (int k = end - count; k < end; ++k) m[pixelAt(k)] |= bit;
  };
  for (int y = 0; y < g.height; ++y) {
    int n = 0;
    for (int x = 0; x <= g.width; ++x) {
      if (x < g.width && g.at(x, y) < 128) {
        ++n;
        continue;
      }
      if (n >= run)
        mark(
          n, [&](int k) { return size_t(y) * g.width + k; }, 1, x);
      n = 0;
    }
  }
  for (int x = 0; x < g.width; ++x) {
    int n = 0;
    for (int y = 0; y <= g.height; ++y) {
      if (y < g.height && g.at(x, y) < 128) {
        ++n;
        continue;
      }
      if (n >= run)
        mark(
          n, [&](int k) { return size_t(k) * g.width + x; }, 2, y);
      n = 0;
    }
  }
  return m;
}

// Line pixels of either picture with no line of the same direction within a pixel in the other.
int unmatchedLines(const Grey &a, const Grey &b)
{
  const auto la = lineMap(a), lb = lineMap(b);
  auto missing = [&](const std::vector<uint8_t> &from, const std::vector<uint8_t> &in) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x)
        for (uint8_t bit : {uint8_t(1), uint8_t(2)}) {
          if (!(from[size_t(y) * a.width + x] & bit)) continue;
          bool found = false;
          for (int dy = -1; dy <= 1 && !found; ++dy)
            for (int dx = -1; dx <= 1 && !found; ++dx) {
              const int xx = x + dx, yy = y + dy;
              found = xx >= 0 && yy >= 0 && xx < a.width && yy < a.height
                && (in[size_t(yy) * a.width + xx] & bit);
            }
          n += !found;
        }
    return n;
  };
  return missing(la, lb) + missing(lb, la);
}

// The picture with a rectangle of it moved right by `dx` pixels, leaving white behind: a
// widget placed a little off.
Grey moved(const Grey &g, int left, int top, int right, int bottom, int dx)
{
  Grey out = g;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) out.v[size_t(y) * g.width + x] = 255;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) out.v[size_t(y) * g.width + x + dx] = g.at(x, y);
  return out;
}

// Measured between this back end and cairo: 1.4 and 1.2 (panel, credits) for the blocks,
// 29 unmatched line pixels for the panel. A knob moved by 2 pixels leaves over 100.
constexpr double maxBlockDifference = 2.5;
constexpr int maxUnmatchedLines = 60;

struct Win32Panel : HostTest {
  void SetUp() override
  {
    setEnvironment("AppData", "/nonexistent-vantrel-style"); // not the user's file
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HostTest::SetUp();
  }
  void TearDown() override
  {
    HostTest::TearDown();
    CoUninitialize();
  }
  RunLoop loop;
};

TEST_F(Win32Panel, PanelAndCreditsMatchTheLinuxPicturesAndAMovedKnobWouldNot)
{
  const Grey linuxPanel = loadPNG(VANTREL_DOCS "/panel.png");
  const Grey linuxCredits = loadPNG(VANTREL_DOCS "/credits.png");
  ASSERT_EQ(linuxPanel.width, width);
  ASSERT_EQ(linuxPanel.height, height);
  ASSERT_EQ(linuxCredits.width, width);

  OffscreenView view(instance->controller(), loop);
  const Grey panel = greyOfPremultiplied(view.region(0, 0, width, height), width, height);
  const double panelBlocks = blockDifference(panel, linuxPanel);
  const int panelLines = unmatchedLines(panel, linuxPanel);
  std::printf("panel: block difference %.3f, unmatched line pixels %d\n", panelBlocks, panelLines);
  EXPECT_LT(panelBlocks, maxBlockDifference);
  EXPECT_LT(panelLines, maxUnmatchedLines);

  // What the snapshot tool writes (WIC's PNG encoder) reads back as drawn.
  wchar_t folder[MAX_PATH], file[MAX_PATH];
  ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
  ASSERT_NE(GetTempFileNameW(folder, L"vsn", 0, file), 0u);
  const std::wstring wide(file);
  const std::string path(wide.begin(), wide.end()); // the temporary folder's name is ASCII here
  const auto pixels = view.region(0, 0, width, height);
  ASSERT_TRUE(VSTGUI::Platform::writePNG(path,
                                         reinterpret_cast<const unsigned char *>(pixels.data()),
                                         width, height, size_t(width) * 4));
  const Grey written = loadPNG(path);
  DeleteFileW(file);
  EXPECT_EQ(written.v, panel.v);

  // The check sees a widget two pixels off: the Output knob, the wave menu, the name label.
  struct {
    int left, top, right, bottom;
  } widgets[] = {{99, 49, 181, 71}, {629, 94, 711, 116}, {19, 679, 181, 721}};
  for (const auto &w : widgets) {
    const int lines = unmatchedLines(moved(panel, w.left, w.top, w.right, w.bottom, 2), linuxPanel);
    EXPECT_GE(lines, maxUnmatchedLines) << w.left << "," << w.top;
  }
  // A blank or wrongly coloured picture fails the block measure.
  Grey blank = panel;
  std::fill(blank.v.begin(), blank.v.end(), 255.0);
  EXPECT_GT(blockDifference(blank, linuxPanel), maxBlockDifference);

  view.click(100, 700);
  const Grey credits = greyOfPremultiplied(view.region(0, 0, width, height), width, height);
  const double creditBlocks = blockDifference(credits, linuxCredits);
  std::printf("credits: block difference %.3f\n", creditBlocks);
  EXPECT_LT(creditBlocks, maxBlockDifference);
  EXPECT_GT(blockDifference(credits, linuxPanel), maxBlockDifference); // the overlay is there
}

void pump(RunLoop &loop, int milliseconds) { loop.pump(std::chrono::milliseconds(milliseconds)); }

void clickAt(RunLoop &loop, HWND window, int x, int y)
{
  placePointer(window, x, y);
  pump(loop, 50);
  sendInputs({mouseInput(MOUSEEVENTF_LEFTDOWN), mouseInput(MOUSEEVENTF_LEFTUP)});
  pump(loop, 100);
}

void typeKey(RunLoop &loop, WORD vk)
{
  sendInputs({keyInput(vk), keyInput(vk, true)});
  pump(loop, 100);
}

TEST_F(Win32Panel, InAHostWindowClicksChooseAnOptionAndAKeyEditsTheBars)
{
  using Synth::ParameterID::slideType;
  constexpr Vst::ParamID waveFirst = Synth::ParameterID::modEnvelopeWavetable0;
  constexpr Vst::ParamID waveCount = 128;
  auto *controller = instance->controller();
  const Win32HostWindow hostWindow(0, 0, width, height);
  const HWND host = hostWindow.hwnd;
  ASSERT_NE(host, nullptr);
  IPlugView *view = controller->createView(Vst::ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultTrue);
  view->setFrame(&loop);
  ASSERT_EQ(view->attached(host, kPlatformTypeHWND), kResultOk);
  ASSERT_EQ(childCount(host), 1);
  HWND editor = GetWindow(host, GW_CHILD);
  RECT r;
  GetClientRect(editor, &r);
  EXPECT_EQ(r.right - r.left, width);
  EXPECT_EQ(r.bottom - r.top, height);
  pump(loop, 300);

  // The slide type menu opens its list below itself; the third entry is "Reset to 0".
  ASSERT_EQ(controller->getParamNormalized(slideType), 0.0);
  clickAt(loop, editor, 140, 630);
  HWND list = FindWindowW(L"VantrelEditorPopup", nullptr);
  ASSERT_NE(list, nullptr) << "no option list opened";
  RECT l;
  GetWindowRect(list, &l);
  POINT corner{100, 640};
  ClientToScreen(editor, &corner);
  EXPECT_EQ(l.left, corner.x);
  EXPECT_EQ(l.top, corner.y);
  instance->componentHandler().clearRecords();
  clickAt(loop, list, 20, 50);
  EXPECT_EQ(FindWindowW(L"VantrelEditorPopup", nullptr), nullptr);
  EXPECT_EQ(controller->getParamNormalized(slideType), 1.0);
  bool performed = false;
  for (const auto &e : instance->componentHandler().records())
    performed |= e.kind == Vantrel::Host::EditRecord::Kind::perform && e.id == slideType;
  EXPECT_TRUE(performed);

  // A press in the envelope wave gives it the keys; "i" there inverts the bars.
  clickAt(loop, editor, 552, 300);
  std::vector<double> wave(waveCount);
  for (Vst::ParamID i = 0; i < waveCount; ++i)
    wave[i] = controller->getParamNormalized(waveFirst + i);
  typeKey(loop, 'I');
  int changedBars = 0;
  for (Vst::ParamID i = 0; i < waveCount; ++i)
    changedBars += controller->getParamNormalized(waveFirst + i) != wave[i];
  EXPECT_GE(changedBars, int(waveCount) - 1); // all but a bar at half height

  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(childCount(host), 0);

  // Open and close again and again (under wine each window's first paint makes a Direct3D
  // device, half a second: a tenth of the openings paint), then several editors at once.
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(view->attached(host, kPlatformTypeHWND), kResultOk) << i;
    if (i % 10 == 0) pump(loop, 20);
    ASSERT_EQ(view->removed(), kResultOk) << i;
  }
  IPlugView *second = controller->createView(Vst::ViewType::kEditor);
  ASSERT_NE(second, nullptr);
  second->setFrame(&loop);
  ASSERT_EQ(view->attached(host, kPlatformTypeHWND), kResultOk);
  ASSERT_EQ(second->attached(host, kPlatformTypeHWND), kResultOk);
  EXPECT_EQ(childCount(host), 2);
  pump(loop, 100);
  EXPECT_EQ(second->removed(), kResultOk);
  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(childCount(host), 0);
  second->setFrame(nullptr);
  second->release();
  view->setFrame(nullptr);
  view->release();
}

// A hand moving the mouse a pixel at a time over a whole-number knob, under a host that
// answers each edit with the whole number it falls in: it moves as far as the drag says.
TEST_F(Win32Panel, ASlowDragMovesAWholeNumberKnobUnderAnEchoingHost)
{
  auto *controller = instance->controller();
  EchoingHost echo(controller);
  controller->setComponentHandler(&echo);
  const Win32HostWindow hostWindow(0, 0, width, height);
  const HWND host = hostWindow.hwnd;
  ASSERT_NE(host, nullptr);
  IPlugView *view = controller->createView(Vst::ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  view->setFrame(&loop);
  ASSERT_EQ(view->attached(host, kPlatformTypeHWND), kResultOk);
  ASSERT_EQ(childCount(host), 1);
  HWND editor = GetWindow(host, GW_CHILD);
  pump(loop, 300);

  struct DragCase {
    Vst::ParamID id;
    int x, y;
    int direction; // -1 up, 1 down
  };
  // Under wine each move is redrawn in software, a quarter of a second: one knob here, every
  // kind in the panel's offscreen test.
  const DragCase cases[] = {
    {Synth::ParameterID::octave, 140, 180, -1},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(Synth::parameterIdentifier(k.id));
    const double start = controller->getParamNormalized(k.id);
    placePointer(editor, k.x, k.y);
    pump(loop, 50);
    sendInputs({mouseInput(MOUSEEVENTF_LEFTDOWN)});
    pump(loop, 50);
    int heard = 0;
    for (int i = 1; i <= 60; ++i) {
      const int before = echo.performs;
      placePointer(editor, k.x, k.y + k.direction * i);
      loop.pump(std::chrono::milliseconds(1000), [&] { return echo.performs > before; });
      heard += echo.performs > before;
    }
    sendInputs({mouseInput(MOUSEEVENTF_LEFTUP)});
    pump(loop, 100);
    std::printf("%d of 60 one-pixel moves reached the host\n", heard);
    EXPECT_EQ(controller->getParamNormalized(k.id),
              echo.rounded(k.id, start - k.direction * 60 * 0.002));
    EXPECT_NE(controller->getParamNormalized(k.id), start);
  }

  EXPECT_EQ(view->removed(), kResultOk);
  view->setFrame(nullptr);
  view->release();
  controller->setComponentHandler(&instance->componentHandler());
}

} // namespace
} // namespace VantrelTest
