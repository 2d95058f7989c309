// SPDX-License-Identifier: GPL-3.0-or-later
#include "dwritetext.hpp"
#include "../cfontdesc.hpp"

#include "../../../text/utf.hpp"

namespace VSTGUI {
namespace Platform {

namespace {

// Turns a font description into a DirectWrite text format, then lays out and measures single lines
// of text with it. The DWriteFont constructor does the costly work once: it picks a font
// collection, creates the format and stores ascent and descent. layoutText builds each line from
// that stored format, and measureText joins the stored heights with the width of such a line. When
// no format could be made, layouts are null and widths stay 0, so callers must check the layout
// before using it.
constexpr const wchar_t *defaultFamily = L"Tinos";

class DWriteFont : public PlatformFont {
public:
  explicit DWriteFont(const CFontDesc &desc)
  {
    IDWriteFactory *factory = dwriteFactory();
    const float size = float(desc.getSize() > 0 ? desc.getSize() : 0);
    // Leaves `format` null and both heights 0; layoutText tests for that null.
    if (!factory || !(size > 0)) return;
    std::wstring family = Utf::toWide({desc.getName().data(), desc.getName().length()});
    const auto weight =
      (desc.getStyle() & kBoldFace) ? DWRITE_FONT_WEIGHT_BOLD : DWRITE_FONT_WEIGHT_NORMAL;
    const auto style =
      (desc.getStyle() & kItalicFace) ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL;
    // The bundle's faces first, then the system's; a family found in neither draws with the
    // default family, as a font configuration would substitute one.
    IDWriteFontCollection *bundle = privateFonts();
    ComPtr<IDWriteFontCollection> system;
    factory->GetSystemFontCollection(&system, FALSE);
    UINT32 index = 0;
    BOOL exists = FALSE;
    // FindFamilyName can succeed and still report that the family is absent, so both results are
    // tested. Each call overwrites `index`, which is why the chosen family is looked up again
    // further down.
    auto holds = [&](IDWriteFontCollection *c, const std::wstring &name) {
      return c && SUCCEEDED(c->FindFamilyName(name.c_str(), &index, &exists)) && exists;
    };
    // If neither collection has the family and the bundle lacks the default one too, the system
    // collection stays with the requested name.
    IDWriteFontCollection *collection = system.Get(); // also DirectWrite's own fallback
    if (holds(bundle, family)) {
      collection = bundle;
    } else if (!holds(system.Get(), family) && holds(bundle, defaultFamily)) {
      collection = bundle;
      family = defaultFamily;
    }
    // The null test keeps two missing collections from comparing equal and counting as bundled.
    bundled = collection && collection == bundle;
    if (FAILED(factory->CreateTextFormat(family.c_str(), collection, weight, style,
                                         DWRITE_FONT_STRETCH_NORMAL, size, L"", &format))) {
      format.Reset();
      return;
    }
    format->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    // Ascent and descent of the face that draws: the family's nearest match.
    ComPtr<IDWriteFontFamily> fontFamily;
    ComPtr<IDWriteFont> font;
    if (collection && SUCCEEDED(collection->FindFamilyName(family.c_str(), &index, &exists))
        && exists && SUCCEEDED(collection->GetFontFamily(index, &fontFamily))
        && SUCCEEDED(
          fontFamily->GetFirstMatchingFont(weight, DWRITE_FONT_STRETCH_NORMAL, style, &font))) {
      DWRITE_FONT_METRICS m;
      font->GetMetrics(&m);
      if (m.designUnitsPerEm > 0) {
        // Font metrics come in design units: at size 12, an ascent of 1800 with 2048 units per em
        // gives 12 * 1800 / 2048 = 10.55.
        ascent = size * m.ascent / m.designUnitsPerEm;
        descent = size * m.descent / m.designUnitsPerEm;
        return;
      }
    }
    // Otherwise from a layout of the format itself.
    ComPtr<IDWriteTextLayout> layout;
    DWRITE_LINE_METRICS line;
    UINT32 lines = 0;
    if (SUCCEEDED(factory->CreateTextLayout(L"H", 1, format.Get(), 1e6f, 1e6f, &layout))
        && SUCCEEDED(layout->GetLineMetrics(&line, 1, &lines)) && lines == 1) {
      // The line's height splits at its base line: height 16 with baseline 12.5 gives descent 3.5.
      ascent = line.baseline;
      descent = line.height - line.baseline;
    }
  }

  ComPtr<IDWriteTextFormat> format;
  bool bundled = false;
  double ascent = 0;
  double descent = 0;
};

const DWriteFont &fontOf(const CFontDesc &font)
{
  // The unchecked cast holds because makePlatformFont below creates nothing but DWriteFont.
  return static_cast<const DWriteFont &>(font.getPlatformFont());
}

} // namespace

std::unique_ptr<PlatformFont> makePlatformFont(const CFontDesc &font)
{
  return std::make_unique<DWriteFont>(font);
}

bool isBundledFont(const CFontDesc &font) { return fontOf(font).bundled; }

TextLine layoutText(const CFontDesc &font, const UTF8String &text)
{
  TextLine line;
  const DWriteFont &f = fontOf(font);
  IDWriteFactory *factory = dwriteFactory();
  if (!factory || !f.format) return line;
  const std::wstring wide = Utf::toWide({text.data(), text.length()});
  if (FAILED(factory->CreateTextLayout(wide.c_str(), UINT32(wide.size()), f.format.Get(), 1e6f,
                                       1e6f, &line.layout)))
    return TextLine();
  DWRITE_LINE_METRICS metrics[1];
  UINT32 count = 0;
  // One line: the text has no breaks that matter here; a longer list reports its first.
  HRESULT hr = line.layout->GetLineMetrics(metrics, 1, &count);
  if ((SUCCEEDED(hr) || hr == E_NOT_SUFFICIENT_BUFFER) && count > 0)
    line.baseline = metrics[0].baseline;
  return line;
}

TextMetrics measureText(const CFontDesc &font, const UTF8String &text)
{
  TextMetrics m;
  const DWriteFont &f = fontOf(font);
  m.ascent = f.ascent;
  m.descent = f.descent;
  // Empty text needs no layout: the width is 0, yet the font's heights are still reported.
  if (text.empty()) return m;
  TextLine line = layoutText(font, text);
  DWRITE_TEXT_METRICS t;
  if (line.layout && SUCCEEDED(line.layout->GetMetrics(&t)))
    m.width = t.widthIncludingTrailingWhitespace;
  return m;
}

} // namespace Platform
} // namespace VSTGUI
