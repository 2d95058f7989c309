// SPDX-License-Identifier: GPL-3.0-or-later
// What the module tells hosts about itself.
#pragma once

#include "versionnumber.hpp"

namespace Steinberg {
namespace Synth {

constexpr const char *pluginName = "Vantrel";
constexpr const char *controllerName = "VantrelController";
constexpr const char *vendorUrl = "";
constexpr const char *vendorEmail = "vantrel@mirelo.example";
constexpr const char *classVersion = fullVersionNumber;
// The SDK generation the module is written against (the interfaces on the build machine may
// be an older point release; hosts only display this text).
constexpr const char *sdkVersion = "VST 3.7.5";
constexpr const char *processorSubCategories = "Instrument|Synth";

} // namespace Synth
} // namespace Steinberg
