// SPDX-License-Identifier: GPL-3.0-or-later
// What a host expects of the edits a controller reports: every performEdit inside a
// beginEdit/endEdit pair of its own parameter, no end without a begin, nothing left open.
#pragma once

#include "host/componenthandler.hpp"

#include <map>
#include <string>
#include <vector>

namespace VantrelTest {

// One line per broken rule, empty when the log is well formed; at most `limit` lines.
inline std::vector<std::string> editBracketFaults(const std::vector<Vantrel::Host::EditRecord> &log,
                                                  size_t limit = 20)
{
  using Kind = Vantrel::Host::EditRecord::Kind;
  std::vector<std::string> faults;
  std::map<Steinberg::Vst::ParamID, int> open;
  auto fault = [&](size_t i, const std::string &what, Steinberg::Vst::ParamID id) {
    if (faults.size() < limit)
      faults.push_back("record " + std::to_string(i) + ": " + what + " of parameter "
                       + std::to_string(id));
  };
  for (size_t i = 0; i < log.size(); ++i) {
    const auto &r = log[i];
    switch (r.kind) {
      case Kind::begin: ++open[r.id]; break;
      case Kind::perform:
        if (open[r.id] <= 0) fault(i, "performEdit outside beginEdit/endEdit", r.id);
        break;
      case Kind::end:
        if (open[r.id] <= 0) fault(i, "endEdit without beginEdit", r.id);
        else --open[r.id];
        break;
      case Kind::restart: break;
    }
  }
  for (const auto &entry : open)
    if (entry.second > 0) fault(log.size(), "beginEdit never ended", entry.first);
  return faults;
}

inline size_t performCount(const std::vector<Vantrel::Host::EditRecord> &log)
{
  size_t n = 0;
  for (const auto &r : log) n += r.kind == Vantrel::Host::EditRecord::Kind::perform;
  return n;
}

} // namespace VantrelTest
