// SPDX-License-Identifier: GPL-3.0-or-later
// A stable sort for the audio thread: bottom-up merges between the data and a scratch of the
// same length that the caller reserved, so nothing is allocated. Sorted input costs one pass.
#pragma once

#include <algorithm>
#include <cstddef>

namespace SomeDSP {

template<typename T, typename Less>
void stableSortWithScratch(T *data, T *scratch, size_t n, Less less) noexcept
{
  if (std::is_sorted(data, data + n, less)) return;
  T *from = data;
  T *to = scratch;
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      const size_t mid = std::min(lo + width, n);
      const size_t hi = std::min(lo + 2 * width, n);
      std::merge(from + lo, from + mid, from + mid, from + hi, to + lo, less);
    }
    std::swap(from, to);
  }
  if (from != data) std::copy(from, from + n, data);
}

} // namespace SomeDSP
