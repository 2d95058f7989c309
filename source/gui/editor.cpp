// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor.hpp"
#include "../parameter.hpp"
#include "../version.hpp"
#include "credits.hpp"

#include "../../common/gui/barbox.hpp"

#include <string>
#include <type_traits>
#include <vector>

namespace Steinberg {
namespace Synth {

Editor::Editor(Vst::EditController *controller) : PlugEditor(controller)
{
  param = std::make_unique<GlobalParameter>();
  viewRect = ViewRect{0, 0, width, height};
  setPanelSize(viewRect);
}

// The whole panel at fixed places. Rows are 20 high and 30 apart; a caption is 80 wide with
// its control right beside it. Later widgets draw above earlier ones, so the credit overlay
// comes last. Captions, scales and how each number is shown come from the parameter table.
bool Editor::prepareUI()
{
  if (!frame) return false;

  using namespace ParameterID;
  using S = Scales;
  using VSTGUI::Style;
  namespace Section = PanelSection;

  constexpr double textSize = 12;
  constexpr double rowHeight = 20;
  constexpr double knobWidth = 80;

  auto label = [&](double x, double y, const char *text) {
    addLabel(x, y, knobWidth, rowHeight, textSize, text, VSTGUI::kCenterText);
  };
  auto caption = [&](double x, double y, Vst::ParamID id) {
    label(x, y, parameterRow(id).panel.label);
  };
  auto section = [&](double x, double y, double w, const char *text) {
    addGroupLabel(x, y, w, rowHeight, textSize, text);
  };
  // A number knob as its row shows it: the row's scale, decibels or not, digits and offset.
  auto knob = [&](auto styleTag, double x, double y, Vst::ParamID id) -> VSTGUI::KnobBase * {
    constexpr Style style = decltype(styleTag)::value;
    const ParameterRow &row = parameterRow(id);
    const bool isDecibel = row.panel.display == PanelDisplay::decibel;
    const int32_t precision = panelPrecision(id);
    const int32_t offset = row.panel.offset;
    switch (row.scale.kind) {
      case ValueKind::linear:
        return addTextKnob<S::Linear, style>(x, y, knobWidth, rowHeight, textSize, id,
                                             *row.scale.linear, isDecibel, precision, offset);
      case ValueKind::decibel:
        return addTextKnob<S::Decibel, style>(x, y, knobWidth, rowHeight, textSize, id,
                                              *row.scale.decibel, isDecibel, precision, offset);
      case ValueKind::negativeDecibel:
        return addTextKnob<S::NegativeDecibel, style>(x, y, knobWidth, rowHeight, textSize, id,
                                                      *row.scale.negativeDecibel, isDecibel,
                                                      precision, offset);
      default:
        return addTextKnob<S::UInt, style>(x, y, knobWidth, rowHeight, textSize, id,
                                           *row.scale.integer, isDecibel, precision, offset);
    }
  };
  // The usual row: the caption, and the knob right of it.
  auto captioned = [&](auto styleTag, double x, double y, Vst::ParamID id) {
    caption(x, y, id);
    return knob(styleTag, x + knobWidth, y, id);
  };
  // List parameters show their choices by name.
  auto menu = [&](auto styleTag, double x, double y, Vst::ParamID id) {
    caption(x, y, id);
    const ChoiceNames &list = parameterRow(id).choices;
    addOptionMenu<decltype(styleTag)::value>(
      x + knobWidth, y, knobWidth, rowHeight, textSize, id,
      std::vector<std::string>(list.names, list.names + list.count));
  };
  // The bars of an array, named by its row.
  auto bars = [&](double x, double y, double w, Vst::ParamID id) {
    constexpr double boxHeight = 170;
    const ParameterRow &row = parameterRow(id);
    return addBarBox(x, y, w, boxHeight, id, row.count, *row.scale.linear, row.panel.label);
  };
  const std::integral_constant<Style, Style::main> main{};
  const std::integral_constant<Style, Style::accent> accent{};
  const std::integral_constant<Style, Style::warning> warning{};

  section(20, 20, 160, Section::gain);
  captioned(accent, 20, 50, gain);
  captioned(accent, 20, 80, gateAttackSecond);
  captioned(accent, 20, 110, gateReleaseSecond);

  section(20, 140, 160, Section::tuning);
  captioned(accent, 20, 170, octave);
  captioned(accent, 20, 200, semitone);
  // One step of a thousand is a pixel of drag; a quarter of that with Shift.
  auto knobMilli = captioned(accent, 20, 230, milli);
  knobMilli->sensitivity = 0.001;
  knobMilli->lowSensitivity = 0.00025;
  captioned(accent, 20, 260, equalTemperament);
  captioned(accent, 20, 290, pitchA4Hz);
  captioned(accent, 20, 320, pitchBendRange);

  section(20, 350, 160, Section::tremolo);
  captioned(accent, 20, 380, tremoloMix);
  captioned(accent, 20, 410, tremoloDepth);
  captioned(accent, 20, 440, tremoloDelayTime);
  captioned(accent, 20, 470, tremoloModulationToDelayTimeOffset);
  captioned(accent, 20, 500, tremoloModulationSmoothingHz);

  section(20, 530, 160, Section::misc);
  captioned(accent, 20, 560, commonSmoothingTimeSecond);
  captioned(accent, 20, 590, slideTimeSecond);
  menu(main, 20, 620, slideType);

  // Oscillator: two columns of caption and knob.
  section(200, 20, 330, Section::oscillator);
  captioned(main, 200, 50, impulseGain);
  captioned(main, 200, 80, oscGain);
  captioned(accent, 200, 110, oscNoisePulseRatio);
  captioned(main, 200, 140, oscAttack);
  captioned(main, 200, 170, oscDecay);
  captioned(accent, 200, 230, oscLowpassCutoffSemi);
  captioned(accent, 200, 260, oscLowpassQ);
  captioned(main, 200, 290, oscLowpassKeyFollow);
  captioned(accent, 370, 50, oscDensityHz);
  captioned(accent, 370, 80, oscDensityKeyFollow);
  captioned(accent, 370, 140, oscNoiseDecay);
  captioned(accent, 370, 170, oscBounce);
  captioned(accent, 370, 200, oscBounceCurve);
  captioned(accent, 370, 230, oscJitter);
  captioned(accent, 370, 260, oscPulseAmpRandomness);

  // FDN: the section title is the network's on/off switch.
  addToggleButton<Style::main>(200, 330, 330, rowHeight, textSize,
                               parameterRow(fdnEnable).panel.label, fdnEnable);
  captioned(main, 200, 360, fdnMatrixIdentityAmount);
  captioned(accent, 200, 390, fdnFeedback);
  captioned(accent, 200, 420, fdnInterpRate);
  captioned(accent, 200, 450, fdnInterpLowpassSecond);
  // 2^23 seeds: a pixel of drag is 1024 seeds, with Shift or a wheel step half a seed.
  auto knobSeed = captioned(main, 200, 480, fdnSeed);
  knobSeed->sensitivity = 1.0 / 8192.0;
  knobSeed->lowSensitivity = 1.0 / 16777216.0;
  knobSeed->wheelSensitivity = 1.0 / 16777216.0;
  captioned(main, 200, 510, fdnRandomizeRatio);
  captioned(accent, 370, 360, fdnOvertoneAdd);
  captioned(accent, 370, 390, fdnOvertoneMul);
  captioned(accent, 370, 420, fdnOvertoneOffset);
  captioned(accent, 370, 450, fdnOvertoneModulo);
  captioned(main, 370, 480, fdnOvertoneRandomness);
  addCheckbox<Style::warning>(370, 510, 160, rowHeight, textSize,
                              parameterRow(resetAtNoteOn).panel.label, resetAtNoteOn);

  // The network's filters: one column for the low-pass, one for the high-pass, and each row's
  // caption (the same for both) on the left.
  label(310, 545, PanelColumn::lowpass);
  label(400, 545, PanelColumn::highpass);
  auto filterRow = [&](double y, Vst::ParamID lowpass, Vst::ParamID highpass) {
    caption(220, y, lowpass);
    knob(accent, 310, y, lowpass);
    knob(accent, 400, y, highpass);
  };
  filterRow(575, fdnLowpassCutoffSemi, fdnHighpassCutoffSemi);
  filterRow(605, fdnLowpassCutoffSlope, fdnHighpassCutoffSlope);
  filterRow(635, fdnLowpassQ, fdnHighpassQ);
  filterRow(665, fdnLowpassQSlope, fdnHighpassQSlope);
  caption(220, 695, fdnLowpassKeyFollow);
  addCheckbox<Style::main>(345, 695, knobWidth, rowHeight, textSize, "", fdnLowpassKeyFollow);
  addCheckbox<Style::main>(435, 695, knobWidth, rowHeight, textSize, "", fdnHighpassKeyFollow);

  // FDN Filter: per-line offsets, which grow both ways from the middle.
  section(550, 330, 512, Section::fdnFilter);
  constexpr float centre = 0.5f;
  bars(550, 360, 256, lowpassCutoffSemi0)->setZeroLevel(centre);
  bars(550, 550, 256, fdnLowpassQ0)->setZeroLevel(centre);
  bars(806, 360, 256, fdnHighpassCutoffSemi0)->setZeroLevel(centre);
  bars(806, 550, 256, fdnHighpassQ0)->setZeroLevel(centre);

  section(550, 20, 512, Section::envelope);
  captioned(main, 550, 65, modEnvelopeTime);
  menu(accent, 550, 95, modEnvelopeInterpolation);
  captioned(accent, 720, 50, modEnvelopeToFdnLowpassCutoff);
  captioned(accent, 720, 80, modEnvelopeToFdnHighpassCutoff);
  captioned(accent, 720, 110, modEnvelopeToOscJitter);
  captioned(accent, 890, 50, modEnvelopeToFdnOvertoneAdd);
  // Fine steps: a pixel is a tenth of a semitone over the knob's 240 semitones.
  auto knobPitch = captioned(warning, 890, 80, modEnvelopeToFdnPitch);
  knobPitch->sensitivity = 1.0 / 2400.0;
  knobPitch->lowSensitivity = 1.0 / 24000.0;
  knobPitch->wheelSensitivity = 1.0 / 240000.0;
  captioned(accent, 890, 110, modEnvelopeToOscNoisePulseRatio);
  bars(550, 140, 512, modEnvelopeWavetable0);

  addSplashScreen(20, 680, 160, 40, 20, 20, 1042, 700, 18, pluginName, credits());
  return true;
}

} // namespace Synth
} // namespace Steinberg
