// SPDX-License-Identifier: GPL-3.0-or-later
#include "pangotext.hpp"
#include "../cfontdesc.hpp"

#include <pango/pangocairo.h>

namespace VSTGUI {
namespace Platform {

namespace {

// Measures and draws text with Pango on cairo. PangoFont holds the font description built once
// from the toolkit's font, and makeLayout combines it with a text and the font options. Both
// measureText and showText go through makeLayout, so measured and drawn text share the same font
// and metric settings. Each of them owns the layout it gets back and must release it.
class PangoFont : public PlatformFont {
public:
  explicit PangoFont(const CFontDesc &font) : desc(pango_font_description_new())
  {
    // A size that is not above zero becomes 0. Pango counts in units of 1/PANGO_SCALE, so 12
    // pixels are passed as 12 * 1024 = 12288.
    const CCoord size = font.getSize();
    const int32_t style = font.getStyle();
    pango_font_description_set_family(desc, font.getName().data());
    // Sizes are pixels, as on the window.
    pango_font_description_set_absolute_size(desc, (size > 0 ? size : 0) * PANGO_SCALE);
    pango_font_description_set_weight(
      desc, (style & kBoldFace) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(
      desc, (style & kItalicFace) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  }
  ~PangoFont() override { pango_font_description_free(desc); }
  // The description is freed in the destructor, so a copy would free it twice.
  PangoFont(const PangoFont &) = delete;
  PangoFont &operator=(const PangoFont &) = delete;

  PangoFontDescription *desc;
};

const PangoFontDescription *descriptionOf(const CFontDesc &font)
{
  // The unchecked cast relies on makePlatformFont making nothing but PangoFont.
  return static_cast<const PangoFont &>(font.getPlatformFont()).desc;
}

// Measuring needs a context but no surface; one small image surface serves all of them.
struct MeasureContext {
  // Must stay declared before `cr`, whose initialiser uses it.
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t *cr = cairo_create(surface);
  ~MeasureContext()
  {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

PangoLayout *makeLayout(cairo_t *cr, const CFontDesc &font, const UTF8String &text, bool antialias)
{
  PangoLayout *layout = pango_cairo_create_layout(cr);
  auto options = cairo_font_options_create();
  cairo_font_options_set_antialias(options,
                                   antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  // Without metric hinting, advances are not rounded to whole pixels.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
  cairo_font_options_destroy(options);
  // The options changed on the layout's own context, and the layout has to be told so that it
  // drops anything computed with the old ones.
  pango_layout_context_changed(layout);
  pango_layout_set_font_description(layout, descriptionOf(font));
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.length()));
  return layout;
}

} // namespace

std::unique_ptr<PlatformFont> makePlatformFont(const CFontDesc &font)
{
  return std::make_unique<PangoFont>(font);
}

TextMetrics measureText(const CFontDesc &font, const UTF8String &text)
{
  // One context per thread, so threads measuring at once do not share a cairo context.
  thread_local MeasureContext measure;
  PangoLayout *layout = makeLayout(measure.cr, font, text, true);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  TextMetrics m;
  // The logical extents count trailing spaces, which the ink extents would miss; 10240 units
  // become 10 pixels.
  m.width = double(logical.width) / PANGO_SCALE;
  // These come from the font and not the text, so empty text still has an ascent and descent.
  PangoFontMetrics *metrics =
    pango_context_get_metrics(pango_layout_get_context(layout), descriptionOf(font), nullptr);
  m.ascent = double(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE;
  m.descent = double(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
  pango_font_metrics_unref(metrics);
  g_object_unref(layout);
  return m;
}

void showText(cairo_t *cr, const CFontDesc &font, const UTF8String &text, double x, double baseline,
              bool antialias)
{
  PangoLayout *layout = makeLayout(cr, font, text, antialias);
  double layoutBaseline = double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
  // Pango places a layout by its top left corner, so the base line is turned into a top: baseline
  // 20 with 11.5 above it starts at y = 8.5.
  cairo_move_to(cr, x, baseline - layoutBaseline);
  pango_cairo_show_layout(cr, layout);
  // Clears the current point set by the move, so that a later path does not start from it.
  cairo_new_path(cr);
  g_object_unref(layout);
}

} // namespace Platform
} // namespace VSTGUI
