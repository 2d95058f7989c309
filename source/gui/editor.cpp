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
// comes last.
bool Editor::prepareUI()
{
  if (!frame) return false;

  using namespace ParameterID;
  using S = Scales;
  using VSTGUI::Style;

  constexpr double textSize = 12;
  constexpr double rowHeight = 20;
  constexpr double knobWidth = 80;
  constexpr int32_t valuePrecision = 5;
  constexpr int32_t integerPrecision = 0;

  auto label = [&](double x, double y, const char *text) {
    addLabel(x, y, knobWidth, rowHeight, textSize, text, VSTGUI::kCenterText);
  };
  auto section = [&](double x, double y, double w, const char *text) {
    addGroupLabel(x, y, w, rowHeight, textSize, text);
  };
  // Knobs that show their scale's value or its decibels.
  auto value = [&](auto styleTag, double x, double y, Vst::ParamID id, const auto &scale,
                   bool isDecibel = false) {
    using Scale = std::decay_t<decltype(scale)>;
    return addTextKnob<Scale, decltype(styleTag)::value>(x, y, knobWidth, rowHeight, textSize,
                                                         id, scale, isDecibel, valuePrecision);
  };
  // Integer knobs show their raw count shifted into the musician's range.
  auto integer = [&](auto styleTag, double x, double y, Vst::ParamID id) {
    const ParameterRow &row = parameterRow(id);
    return addTextKnob<S::UInt, decltype(styleTag)::value>(x, y, knobWidth, rowHeight, textSize,
                                                           id, *row.scale.integer, false,
                                                           integerPrecision, row.displayOffset);
  };
  // List parameters show their choices by name.
  auto choices = [](Vst::ParamID id) {
    const ChoiceNames &list = parameterRow(id).choices;
    return std::vector<std::string>(list.names, list.names + list.count);
  };
  const std::integral_constant<Style, Style::main> main{};
  const std::integral_constant<Style, Style::accent> accent{};
  const std::integral_constant<Style, Style::warning> warning{};
  constexpr bool dB = true;

  // Gain.
  section(20, 20, 160, "Gain");
  label(20, 50, "Output [dB]");
  value(accent, 100, 50, gain, S::gain, dB);
  label(20, 80, "Attack [s]");
  value(accent, 100, 80, gateAttackSecond, S::gateAttack);
  label(20, 110, "Release [s]");
  value(accent, 100, 110, gateReleaseSecond, S::envelopeTime);

  // Tuning.
  section(20, 140, 160, "Tuning");
  label(20, 170, "Octave");
  integer(accent, 100, 170, octave);
  label(20, 200, "Semitone");
  integer(accent, 100, 200, semitone);
  label(20, 230, "Milli");
  // One step of a thousand is a pixel of drag; a quarter of that with Shift.
  auto knobMilli = integer(accent, 100, 230, milli);
  knobMilli->sensitivity = 0.001;
  knobMilli->lowSensitivity = 0.00025;
  label(20, 260, "ET");
  integer(accent, 100, 260, equalTemperament);
  label(20, 290, "A4 [Hz]");
  integer(accent, 100, 290, pitchA4Hz);
  label(20, 320, "P.Bend Range");
  value(accent, 100, 320, pitchBendRange, S::pitchBendRange);

  // Tremolo.
  section(20, 350, 160, "Tremolo");
  label(20, 380, "Mix");
  value(accent, 100, 380, tremoloMix, S::defaultScale);
  label(20, 410, "Depth");
  value(accent, 100, 410, tremoloDepth, S::tremoloDepth);
  label(20, 440, "Delay [s]");
  value(accent, 100, 440, tremoloDelayTime, S::tremoloDelayTime);
  label(20, 470, "Delay Offset");
  value(accent, 100, 470, tremoloModulationToDelayTimeOffset, S::defaultScale);
  label(20, 500, "Smooth [Hz]");
  value(accent, 100, 500, tremoloModulationSmoothingHz, S::tremoloSmoothingHz);

  // Misc.
  section(20, 530, 160, "Misc.");
  label(20, 560, "Smoothing [s]");
  value(accent, 100, 560, commonSmoothingTimeSecond, S::smoothingTime);
  label(20, 590, "Slide [s]");
  value(accent, 100, 590, slideTimeSecond, S::smoothingTime);
  label(20, 620, "Slide Type");
  addOptionMenu<Style::main>(100, 620, knobWidth, rowHeight, textSize, slideType,
                             choices(slideType));

  // Oscillator: two columns of caption and knob.
  section(200, 20, 330, "Oscillator");
  label(200, 50, "Impulse [dB]");
  value(main, 280, 50, impulseGain, S::level, dB);
  label(200, 80, "Gain [dB]");
  value(main, 280, 80, oscGain, S::level, dB);
  label(200, 110, "Noise/Pulse");
  value(accent, 280, 110, oscNoisePulseRatio, S::defaultScale);
  label(200, 140, "Attack [s]");
  value(main, 280, 140, oscAttack, S::envelopeTime);
  label(200, 170, "Decay [s]");
  value(main, 280, 170, oscDecay, S::envelopeTime);
  label(200, 230, "LP Cutoff [st.]");
  value(accent, 280, 230, oscLowpassCutoffSemi, S::cutoffSemi);
  label(200, 260, "LP Q");
  value(accent, 280, 260, oscLowpassQ, S::oscLowpassQ);
  label(200, 290, "LP Key");
  value(main, 280, 290, oscLowpassKeyFollow, S::defaultScale);
  label(370, 50, "Density [Hz]");
  value(accent, 450, 50, oscDensityHz, S::oscDensityHz);
  label(370, 80, "Density Key");
  value(accent, 450, 80, oscDensityKeyFollow, S::oscDensityKeyFollow);
  label(370, 140, "Noise Decay [s]");
  value(accent, 450, 140, oscNoiseDecay, S::envelopeTime);
  label(370, 170, "Bounce");
  value(accent, 450, 170, oscBounce, S::defaultScale);
  label(370, 200, "Bounce Curve");
  value(accent, 450, 200, oscBounceCurve, S::oscBounceCurve);
  label(370, 230, "Jitter");
  value(accent, 450, 230, oscJitter, S::defaultScale);
  label(370, 260, "Amp. Rand.");
  value(accent, 450, 260, oscPulseAmpRandomness, S::defaultScale);

  // FDN: the section title is the network's on/off switch.
  addToggleButton<Style::main>(200, 330, 330, rowHeight, textSize, "FDN", fdnEnable);
  label(200, 360, "Identity");
  value(main, 280, 360, fdnMatrixIdentityAmount, S::matrixIdentityAmount);
  label(200, 390, "Feedback");
  value(accent, 280, 390, fdnFeedback, S::feedback);
  label(200, 420, "Interp. Rate");
  value(accent, 280, 420, fdnInterpRate, S::interpRate);
  label(200, 450, "Interp. LP [s]");
  value(accent, 280, 450, fdnInterpLowpassSecond, S::smoothingTime);
  label(200, 480, "Seed");
  // 2^23 seeds: a pixel of drag is 1024 seeds, with Shift or a wheel step half a seed.
  auto knobSeed = integer(main, 280, 480, fdnSeed);
  knobSeed->sensitivity = 1.0 / 8192.0;
  knobSeed->lowSensitivity = 1.0 / 16777216.0;
  knobSeed->wheelSensitivity = 1.0 / 16777216.0;
  label(200, 510, "Randomize");
  value(main, 280, 510, fdnRandomizeRatio, S::defaultScale);
  label(370, 360, "OT +");
  value(accent, 450, 360, fdnOvertoneAdd, S::overtoneAdd);
  label(370, 390, "OT *");
  value(accent, 450, 390, fdnOvertoneMul, S::overtoneAdd);
  label(370, 420, "OT Offset");
  value(accent, 450, 420, fdnOvertoneOffset, S::overtoneOffset);
  label(370, 450, "OT Modulo");
  value(accent, 450, 450, fdnOvertoneModulo, S::overtoneModulo);
  label(370, 480, "OT Random");
  value(main, 450, 480, fdnOvertoneRandomness, S::defaultScale);
  addCheckbox<Style::warning>(370, 510, 160, rowHeight, textSize, "Reset at Note On",
                              resetAtNoteOn);

  // The network's filters: one column for the low-pass, one for the high-pass.
  label(310, 545, "Lowpass");
  label(400, 545, "Highpass");
  label(220, 575, "Cutoff [st.]");
  value(accent, 310, 575, fdnLowpassCutoffSemi, S::cutoffSemi);
  value(accent, 400, 575, fdnHighpassCutoffSemi, S::cutoffSemi);
  label(220, 605, "Cutoff Slope");
  value(accent, 310, 605, fdnLowpassCutoffSlope, S::cutoffSlope);
  value(accent, 400, 605, fdnHighpassCutoffSlope, S::cutoffSlope);
  label(220, 635, "Q");
  value(accent, 310, 635, fdnLowpassQ, S::filterQ);
  value(accent, 400, 635, fdnHighpassQ, S::filterQ);
  label(220, 665, "Q Slope");
  value(accent, 310, 665, fdnLowpassQSlope, S::qSlope);
  value(accent, 400, 665, fdnHighpassQSlope, S::qSlope);
  label(220, 695, "Key Follow");
  addCheckbox<Style::main>(345, 695, knobWidth, rowHeight, textSize, "", fdnLowpassKeyFollow);
  addCheckbox<Style::main>(435, 695, knobWidth, rowHeight, textSize, "", fdnHighpassKeyFollow);

  // FDN Filter: per-line offsets, which grow both ways from the middle.
  section(550, 330, 512, "FDN Filter");
  constexpr double boxHeight = 170;
  constexpr float centre = 0.5f;
  addBarBox(550, 360, 256, boxHeight, lowpassCutoffSemi0, nDelay, S::cutoffOffsetSemi,
            "LP Cut Offset [st.]")
    ->setZeroLevel(centre);
  addBarBox(550, 550, 256, boxHeight, fdnLowpassQ0, nDelay, S::qOffset, "LP Q Offset")
    ->setZeroLevel(centre);
  addBarBox(806, 360, 256, boxHeight, fdnHighpassCutoffSemi0, nDelay, S::cutoffOffsetSemi,
            "HP Cut Offset [st.]")
    ->setZeroLevel(centre);
  addBarBox(806, 550, 256, boxHeight, fdnHighpassQ0, nDelay, S::qOffset, "HP Q Offset")
    ->setZeroLevel(centre);

  // Envelope.
  section(550, 20, 512, "Envelope");
  label(550, 65, "Time [s]");
  value(main, 630, 65, modEnvelopeTime, S::envelopeTime);
  label(550, 95, "Wave Interp.");
  addOptionMenu<Style::accent>(630, 95, knobWidth, rowHeight, textSize, modEnvelopeInterpolation,
                               choices(modEnvelopeInterpolation));
  label(720, 50, "> LP Cut");
  value(accent, 800, 50, modEnvelopeToFdnLowpassCutoff, S::cutoffOffsetSemi);
  label(720, 80, "> HP Cut");
  value(accent, 800, 80, modEnvelopeToFdnHighpassCutoff, S::cutoffOffsetSemi);
  label(720, 110, "> Jitter");
  value(accent, 800, 110, modEnvelopeToOscJitter, S::bipolarScale);
  label(890, 50, "> FDN OT +");
  value(accent, 970, 50, modEnvelopeToFdnOvertoneAdd, S::overtoneAdd);
  label(890, 80, "> FDN Pitch");
  // Fine steps: a pixel is a tenth of a semitone over the knob's 240 semitones.
  auto knobPitch = value(warning, 970, 80, modEnvelopeToFdnPitch, S::cutoffOffsetSemi);
  knobPitch->sensitivity = 1.0 / 2400.0;
  knobPitch->lowSensitivity = 1.0 / 24000.0;
  knobPitch->wheelSensitivity = 1.0 / 240000.0;
  label(890, 110, "> Noise/Pulse");
  value(accent, 970, 110, modEnvelopeToOscNoisePulseRatio, S::bipolarScale);
  addBarBox(550, 140, 512, boxHeight, modEnvelopeWavetable0, nWavetable, S::defaultScale,
            "Envelope Wave");

  addSplashScreen(20, 680, 160, 40, 20, 20, 1042, 700, 18, pluginName, credits());
  return true;
}

} // namespace Synth
} // namespace Steinberg
