// SPDX-License-Identifier: GPL-3.0-or-later
// The line kernels built for AVX-512 F (16 floats per instruction), without fused
// multiply-add. Only called when the processor has it.
#include "source/dsp/fdnkernelbody.hpp"

namespace Steinberg {
namespace Synth {

extern const LineKernels avx512LineKernels;
const LineKernels avx512LineKernels = {mixSumWide,
                                       finishMixBody,
                                       readLinesBody,
                                       filterBody,
                                       filterSettledBody,
                                       reflectBody,
                                       SomeDSP::SimdLevel::avx512};

} // namespace Synth
} // namespace Steinberg
