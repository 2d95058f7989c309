// SPDX-License-Identifier: GPL-3.0-or-later
// The portable kernels, built for whatever the whole project targets, and the choice among
// the builds.
#include "source/dsp/fdnkernelbody.hpp"

#include <atomic>

namespace Steinberg {
namespace Synth {

// Entries are positional and must follow the member order of LineKernels. mixSumBody<32> covers
// the 64 lines in two passes, and only the first also sums the outputs.
const LineKernels portableLineKernels = {mixSumBody<32>,
                                         finishMixBody,
                                         readLinesBody,
                                         filterBody,
                                         filterSettledBody,
                                         reflectBody,
                                         SomeDSP::SimdLevel::baseline};

#if defined(VANTREL_X86_KERNELS)
extern const LineKernels avx2LineKernels;
extern const LineKernels avx512LineKernels;
#endif

namespace {
std::atomic<int> limitLevel{int(SomeDSP::SimdLevel::avx512)};
}

// A network keeps the kernels it holds until its next setup.
void setLineKernelLimit(SomeDSP::SimdLevel limit) { limitLevel.store(int(limit)); }
SomeDSP::SimdLevel lineKernelLimit() { return SomeDSP::SimdLevel(limitLevel.load()); }

const LineKernels &selectLineKernels()
{
#if defined(VANTREL_X86_KERNELS)
  // Detected once, on the first call; the limit is read again on each call.
  static const int detected = int(SomeDSP::detectSimdLevel());
  // The lower level wins: avx512 detected under an avx2 limit fails the first test below and takes
  // the AVX2 table.
  const int level = detected < limitLevel.load() ? detected : limitLevel.load();
  if (level >= int(SomeDSP::SimdLevel::avx512)) return avx512LineKernels;
  if (level >= int(SomeDSP::SimdLevel::avx2)) return avx2LineKernels;
#endif
  return portableLineKernels;
}

} // namespace Synth
} // namespace Steinberg
