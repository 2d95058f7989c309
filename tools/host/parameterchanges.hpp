// SPDX-License-Identifier: GPL-3.0-or-later
// A block's input parameter changes: one queue per parameter. Through the interface (the
// plug-in's side) and `add` the capacity is fixed, so a block never allocates; the host's
// `append` grows a queue, or the set of queues, instead of dropping a point, and is called
// between blocks only.
#pragma once

#include "hostobject.hpp"

#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <algorithm>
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
    return insert(sampleOffset, value, index, false);
  }

  // As addPoint, but a full queue doubles its capacity.
  void appendPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value)
  {
    Steinberg::int32 index = 0;
    insert(sampleOffset, value, index, true);
  }

private:
  Steinberg::tresult insert(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                            Steinberg::int32 &index, bool grow)
  {
    size_t at = count > 0 && points[count - 1].first < sampleOffset ? count : 0;
    while (at < count && points[at].first < sampleOffset) ++at;
    if (at < count && points[at].first == sampleOffset) {
      points[at].second = value;
      index = Steinberg::int32(at);
      return Steinberg::kResultTrue;
    }
    if (count >= points.size()) {
      if (!grow) return Steinberg::kResultFalse;
      points.resize(std::max<size_t>(16, 2 * points.size()));
    }
    for (size_t i = count; i > at; --i) points[i] = points[i - 1];
    points[at] = {sampleOffset, value};
    ++count;
    index = Steinberg::int32(at);
    return Steinberg::kResultTrue;
  }

  Steinberg::Vst::ParamID id = 0;
  std::vector<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>> points;
  size_t count = 0;
};

class ParameterChanges final : public OwnedObject<Steinberg::Vst::IParameterChanges> {
public:
  explicit ParameterChanges(size_t maxQueues = 512, size_t pointsPerQueue = 64)
    : pointsPerQueue(pointsPerQueue)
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

  Steinberg::Vst::IParamValueQueue *PLUGIN_API addParameterData(const Steinberg::Vst::ParamID &id,
                                                                Steinberg::int32 &index) override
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

  // One point in the queue of `id`, never dropped: a full queue or a full set of queues grows.
  void append(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value,
              Steinberg::int32 sampleOffset = 0)
  {
    Steinberg::int32 index = 0;
    auto *queue = addParameterData(id, index);
    if (!queue) {
      queues.emplace_back(pointsPerQueue);
      queue = addParameterData(id, index);
    }
    static_cast<ParamValueQueue *>(queue)->appendPoint(sampleOffset, value);
  }

  void clear() { used = 0; }

private:
  size_t pointsPerQueue;
  std::vector<ParamValueQueue> queues;
  size_t used = 0;
};

} // namespace Host
} // namespace Vantrel
