// SPDX-License-Identifier: GPL-3.0-or-later
// The name, version, author line and help texts of the credit overlay.
#pragma once

#include "../../common/gui/splash.hpp"

namespace Steinberg {
namespace Synth {

// Lines split by "\n", cells by "|".
extern const char *const barBoxHelp;
extern const char *const knobHelp;
extern const char *const authorLine;

// "Vantrel 0.0.1" and the rest, for the overlay.
const VSTGUI::CreditText &credits();

} // namespace Synth
} // namespace Steinberg
