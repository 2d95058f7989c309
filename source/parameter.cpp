// SPDX-License-Identifier: GPL-3.0-or-later
#include "parameter.hpp"
#include "parametertext.hpp"

#include <string>

namespace Steinberg {
namespace Synth {

namespace {
// The ID numbers an array element's name and, for a descending default, lowers it by a step per
// element: from 1.0 with step 0.1, the third element gets 0.8.
std::unique_ptr<ValueInterface> makeValue(const ParameterRow &row, uint32_t id)
{
  const std::string name = parameterIdentifier(id);
  const double normalized = defaultNormalized(id);
  const HostForm *form = &parameterHostForm();
  switch (row.scale.kind) {
    case ValueKind::linear:
      return std::make_unique<DoubleValue<Scales::Linear>>(normalized, *row.scale.linear,
                                                           name.c_str(), row.flags, form);
    case ValueKind::decibel:
      return std::make_unique<DoubleValue<Scales::Decibel>>(normalized, *row.scale.decibel,
                                                            name.c_str(), row.flags, form);
    case ValueKind::negativeDecibel:
      return std::make_unique<DoubleValue<Scales::NegativeDecibel>>(
        normalized, *row.scale.negativeDecibel, name.c_str(), row.flags, form);
    default:
      // Integers take the raw default, not the normalized one; the table's static check admits
      // only whole numbers from 0 up, so the cast loses nothing.
      return std::make_unique<UIntValue>(uint32_t(row.defaultValue.value), *row.scale.integer,
                                         name.c_str(), row.flags, form);
  }
}
} // namespace

GlobalParameter::GlobalParameter()
{
  value.reserve(ParameterID::ID_ENUM_LENGTH);
  // An ID serves as the index into the store, so rows must stand in ID order without gaps: a row
  // at 10 with count 3 fills 10, 11 and 12.
  for (const auto &row : ParameterTable::parameterRows)
    for (uint32_t k = 0; k < row.count; ++k) value.push_back(makeValue(row, row.id + k));
  for (size_t i = 0; i < value.size(); ++i) value[i]->setId(uint32_t(i));
}

double GlobalParameter::getDefaultNormalized(int32_t id)
{
  // An ID outside the store gives 0.0 and reads nothing.
  if (id < 0 || size_t(id) >= value.size()) return 0.0;
  return value[size_t(id)]->getDefaultNormalized();
}

} // namespace Synth
} // namespace Steinberg
