// SPDX-License-Identifier: GPL-3.0-or-later
// A feature the host offers, for the plug-in and the panel alike.
#pragma once

#include <lv2/core/lv2.h>

#include <cstring>

namespace Steinberg {
namespace Synth {
namespace Lv2 {

// The data of the feature `uri` in the host's null-terminated list, or null when the host does
// not offer it (or gives no list).
inline const void *feature(const LV2_Feature *const *features, const char *uri) noexcept
{
  for (auto f = features; f && *f; ++f)
    if ((*f)->URI && std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
  return nullptr;
}

} // namespace Lv2
} // namespace Synth
} // namespace Steinberg
