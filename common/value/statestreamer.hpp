// SPDX-License-Identifier: GPL-3.0-or-later
// The reader of state blobs. A host's stream may deliver fewer bytes per read than asked, so a
// read goes on until the bytes asked for are in, or a call gives none or fails: the end. The
// bytes a failing call reports still count, as they always did. Values are little-endian.
#pragma once

#include "base/source/fstreamer.h"
#include "pluginterfaces/base/ibstream.h"

#include <algorithm>

namespace Steinberg {

class StateStreamer : public IBStreamer {
public:
  explicit StateStreamer(IBStream *stream) : IBStreamer(stream, kLittleEndian) {}

  TSize readRaw(void *buffer, TSize size) SMTG_OVERRIDE
  {
    auto *bytes = static_cast<char *>(buffer);
    TSize done = 0;
    while (done < size) {
      const int32 ask = int32(std::min<TSize>(size - done, 0x7fffffff));
      int32 got = 0;
      const tresult result = stream->read(bytes + done, ask, &got);
      if (got > 0) done += std::min(got, ask); // never past what was asked for
      if (result != kResultOk || got <= 0) break;
    }
    return done;
  }
};

} // namespace Steinberg
