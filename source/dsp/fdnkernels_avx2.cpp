// SPDX-License-Identifier: GPL-3.0-or-later
// The line kernels built for AVX2 (8 floats per instruction), without fused
// multiply-add. Only called when the processor has it.
#include "source/dsp/fdnkernelbody.hpp"

namespace Steinberg {
namespace Synth {

extern const LineKernels avx2LineKernels;
const LineKernels avx2LineKernels = {
  mixSumWide,        finishMixBody, readLinesBody,           filterBody,
  filterSettledBody, reflectBody,   SomeDSP::SimdLevel::avx2};

} // namespace Synth
} // namespace Steinberg
