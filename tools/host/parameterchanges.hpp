// SPDX-License-Identifier: GPL-3.0-or-later
// A block's input parameter changes: one queue per parameter, fixed capacity throughout, so a
// host block never allocates.
#pragma once

#include "hostobject.hpp"

#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <utility>
#include <vector>

namespace Vantrel {
namespace Host {

class ParamValueQueue final : public OwnedObject<Steinberg::Vst::IParamValueQueue> {
public:
  explicit ParamValueQueue(size_t capacity = 64) : points(capacity) {}

  void reset(Steinberg::Vst::ParamID newId)
  {
    id = newId;
    count = 0;
  }

  Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
  Steinberg::int32 PLUGIN_API getPointCount() override { return Steinberg::int32(count); }

  Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32 &sampleOffset,
                                         Steinberg::Vst::ParamValue &value) override
  {
    if (index < 0 || size_t(index) >= count) return Steinberg::kResultFalse;
    sampleOffset = points[size_t(index)].first;
    value = points[size_t(index)].second;
    return Steinberg::kResultTrue;
  }

  // Points are kept in offset order; a point at an existing offset replaces it.
  Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset,
                                         Steinberg::Vst::ParamValue value,
                                         Steinberg::int32 &index) override
  {
    size_t at = 0;
    while (at < count && points[at].first < sampleOffset) ++at;
    if (at < count && points[at].first == sampleOffset) {
      points[at].second = value;
      index = Steinberg::int32(at);
      return Steinberg::kResultTrue;
    }
    if (count >= points.size()) return Steinberg::kResultFalse;
    for (size_t i = count; i > at; --i) points[i] = points[i - 1];
    points[at] = {sampleOffset, value};
    ++count;
    index = Steinberg::int32(at);
    return Steinberg::kResultTrue;
  }

private:
  Steinberg::Vst::ParamID id = 0;
  std::vector<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>> points;
  size_t count = 0;
};

class ParameterChanges final : public OwnedObject<Steinberg::Vst::IParameterChanges> {
public:
  explicit ParameterChanges(size_t maxQueues = 512, size_t pointsPerQueue = 64)
  {
    queues.reserve(maxQueues);
    for (size_t i = 0; i < maxQueues; ++i) queues.emplace_back(pointsPerQueue);
  }

  Steinberg::int32 PLUGIN_API getParameterCount() override { return Steinberg::int32(used); }

  Steinberg::Vst::IParamValueQueue *PLUGIN_API getParameterData(Steinberg::int32 index) override
  {
    if (index < 0 || size_t(index) >= used) return nullptr;
    return &queues[size_t(index)];
  }

  Steinberg::Vst::IParamValueQueue *PLUGIN_API
  addParameterData(const Steinberg::Vst::ParamID &id, Steinberg::int32 &index) override
  {
    for (size_t i = 0; i < used; ++i) {
      if (queues[i].getParameterId() == id) {
        index = Steinberg::int32(i);
        return &queues[i];
      }
    }
    if (used >= queues.size()) return nullptr;
    queues[used].reset(id);
    index = Steinberg::int32(used);
    return &queues[used++];
  }

  // One point in the queue of `id`; false when the queue or the point does not fit.
  bool add(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value,
           Steinberg::int32 sampleOffset = 0)
  {
    Steinberg::int32 index = 0;
    auto *queue = addParameterData(id, index);
    return queue && queue->addPoint(sampleOffset, value, index) == Steinberg::kResultTrue;
  }

  void clear() { used = 0; }

private:
  std::vector<ParamValueQueue> queues;
  size_t used = 0;
};

} // namespace Host
} // namespace Vantrel
