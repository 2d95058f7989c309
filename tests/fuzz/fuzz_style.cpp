// SPDX-License-Identifier: GPL-3.0-or-later
// Style files into the palette, through the real path: the file under a private AppData folder,
// read, parsed and applied. No exception escapes; each message is one line, at most one per
// style key plus one for the file; a file that is not a JSON object leaves every default.
#include "fuzzsupport.hpp"

#include "common/gui/style.hpp"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

using namespace VantrelFuzz;
using namespace Steinberg;
namespace fs = std::filesystem;

namespace {
fs::path appData;
std::unique_ptr<Vst::Palette> defaults;

bool samePalette(const Vst::Palette &a, const Vst::Palette &b)
{
  return a.fontName() == b.fontName() && a.fontFace() == b.fontFace()
    && a.foreground() == b.foreground() && a.background() == b.background()
    && a.highlightMain() == b.highlightMain() && a.overlayFaint() == b.overlayFaint();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  std::string pattern = (fs::temp_directory_path() / "vantrel-fuzz-style-XXXXXX").string();
  if (!mkdtemp(pattern.data())) finding("no scratch folder");
  appData = pattern;
  fs::create_directories(appData / "MireloPlugins" / "style");
  std::ostringstream none;
  defaults = std::make_unique<Vst::Palette>(
    [](const char *name) -> std::optional<std::string> {
      if (std::string(name) == "AppData") return appData.string(); // no style file yet
      return std::nullopt;
    },
    none);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  {
    std::ofstream out(appData / "MireloPlugins" / "style" / "style.json", std::ios::binary);
    out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
  }
  const Vst::EnvironmentLookup env = [](const char *name) -> std::optional<std::string> {
    if (std::string(name) == "AppData") return appData.string();
    return std::nullopt;
  };
  std::ostringstream messages;
  try {
    Vst::Palette palette(env, messages);
    const std::string text = messages.str();
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    if (!text.empty() && text.back() != '\n') finding("message without a line end");
    if (lines > 17) finding("too many messages", long(lines));

    // Read as the loader reads it: a value that is not an object applies nothing.
    nlohmann::json json;
    std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
    try {
      in >> json;
    } catch (const std::exception &) {
      json = nullptr;
    }
    if (!json.is_object() && !samePalette(palette, *defaults))
      finding("a style that is not an object changed the palette");
  } catch (...) {
    finding("exception escaped the palette");
  }
  return 0;
}
