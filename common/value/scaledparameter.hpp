// SPDX-License-Identifier: GPL-3.0-or-later
// Host parameter bound to a shared scale, so host, controller and engine agree on every value.
#pragma once

#include "../dsp/scale.hpp"
#include "../text/utf.hpp"
#include "valueobject.hpp"

#include "public.sdk/source/vst/vstparameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

namespace Steinberg {
namespace Vst {

// Text as the host reads it: UTF-16, cut to the field's 127 units, never inside a pair.
inline void toString128(std::string_view text, String128 out)
{
  const std::u16string wide = Utf::toUtf16(text);
  size_t n = std::min<size_t>(wide.size(), 127);
  if (n > 0 && n < wide.size() && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) --n;
  for (size_t i = 0; i < n; ++i) out[i] = TChar(wide[i]);
  out[n] = 0;
}

template<typename Scale> class ScaledParameter : public Parameter {
public:
  ScaledParameter(const TChar *title, ParamID tag, const TChar *units,
                  ParamValue defaultValueNormalized, int32 stepCount, int32 flags, UnitID unitID,
                  const TChar *shortTitle, const Scale &scale, const HostForm *hostForm = nullptr)
    : Parameter(title, tag, units, defaultValueNormalized, stepCount, flags, unitID, shortTitle)
    , scale(scale)
    , hostForm(hostForm)
  {
    precision = 16;
  }

  // Normalized input is limited to 0..1, NaN giving 0, as the store does (the base class
  // would keep a NaN).
  static ParamValue limit(ParamValue normalized) { return SomeDSP::clamp01(normalized); }

  bool setNormalized(ParamValue normalized) override
  {
    return Parameter::setNormalized(limit(normalized));
  }

  void toString(ParamValue normalized, String128 string) const override
  {
    if (hostForm) {
      toString128(hostForm->text(info.id, limit(normalized)), string);
      return;
    }
    char text[512];
    std::snprintf(text, sizeof(text), "%.*lf", int(precision), toPlain(normalized));
    size_t i = 0;
    for (; text[i] != 0 && i < 127; ++i) string[i] = TChar(static_cast<unsigned char>(text[i]));
    string[i] = 0;
  }

  // A text that reads as no number, or as nan/inf, is refused and the output left as it was.
  bool fromString(const TChar *string, ParamValue &normalized) const override
  {
    if (string == nullptr) return false;
    if (hostForm) {
      // A host's field holds 128 units; a text without its end stops at 1024.
      std::u16string wide;
      for (size_t i = 0; i < 1024 && string[i] != 0; ++i) wide.push_back(char16_t(string[i]));
      return hostForm->read(info.id, Utf::toUtf8(wide), normalized);
    }
    std::string narrow;
    for (size_t i = 0; string[i] != 0 && i < 1024; ++i) {
      const auto c = string[i];
      narrow.push_back(c < 128 ? char(c) : '\x7f');
    }
    double plain = 0;
    if (std::sscanf(narrow.c_str(), "%lf", &plain) != 1) return false;
    if (!std::isfinite(plain)) return false;
    normalized = toNormalized(plain);
    return true;
  }

  ParamValue toPlain(ParamValue normalized) const override
  {
    if constexpr (std::is_same_v<Scale, SomeDSP::UIntScale<double>>) {
      return double(scale.map(limit(normalized)));
    } else {
      return scale.map(limit(normalized));
    }
  }

  ParamValue toNormalized(ParamValue plain) const override
  {
    if constexpr (std::is_same_v<Scale, SomeDSP::UIntScale<double>>) {
      return scale.invmap(double(scale.fromReal(plain)));
    } else {
      return scale.invmap(plain);
    }
  }

  OBJ_METHODS(ScaledParameter, Parameter)

protected:
  const Scale &scale;
  const HostForm *hostForm; // not owned; null: the raw value as text
};

} // namespace Vst
} // namespace Steinberg
