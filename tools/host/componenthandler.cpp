// SPDX-License-Identifier: GPL-3.0-or-later
#include "componenthandler.hpp"
#include "parameterchanges.hpp"

namespace Vantrel {
namespace Host {

using namespace Steinberg;

void ComponentHandler::record(const EditRecord &r)
{
  // One lock covers both lists, so forwarded edits keep the order in which they were logged.
  std::lock_guard<std::mutex> lock(mutex);
  log.push_back(r);
  if (r.kind == EditRecord::Kind::perform && forwardEdits) pending.push_back(r);
}

tresult PLUGIN_API ComponentHandler::beginEdit(Vst::ParamID id)
{
  record({EditRecord::Kind::begin, id, 0.0});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(Vst::ParamID id, Vst::ParamValue value)
{
  record({EditRecord::Kind::perform, id, value});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit(Vst::ParamID id)
{
  record({EditRecord::Kind::end, id, 0.0});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent(int32 flags)
{
  // A double holds any int32 exactly, so the flags can be cast back without loss.
  record({EditRecord::Kind::restart, 0, double(flags)});
  return kResultOk;
}

std::vector<EditRecord> ComponentHandler::records() const
{
  std::lock_guard<std::mutex> lock(mutex);
  return log;
}

void ComponentHandler::clearRecords()
{
  std::lock_guard<std::mutex> lock(mutex);
  // Edits still waiting in `pending` are left alone and reach the next block.
  log.clear();
}

size_t ComponentHandler::drainInto(ParameterChanges &changes)
{
  std::lock_guard<std::mutex> lock(mutex);
  size_t moved = 0;
  // Each edit goes in at offset 0, where a later point replaces an earlier one: 0.2 then 0.7 for
  // one parameter leaves a single point of 0.7, yet counts as two moved.
  for (const auto &r : pending)
    if (changes.add(r.id, r.value)) ++moved;
  pending.clear();
  return moved;
}

} // namespace Host
} // namespace Vantrel
