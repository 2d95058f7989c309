// SPDX-License-Identifier: GPL-3.0-or-later
// The host's component handler: records what the controller reports (edits, restarts) and, if
// asked, passes every performEdit on to the processor's next block as a parameter change.
#pragma once

#include "hostobject.hpp"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <mutex>
#include <vector>

namespace Vantrel {
namespace Host {

class ParameterChanges;

struct EditRecord {
  enum class Kind { begin, perform, end, restart };
  Kind kind;
  Steinberg::Vst::ParamID id;
  Steinberg::Vst::ParamValue value; // perform: the value; restart: the flags
};

class ComponentHandler final : public OwnedObject<Steinberg::Vst::IComponentHandler> {
public:
  ComponentHandler()
  {
    pending.reserve(1024);
    // winpthreads builds a mutex's state on its first lock; let that happen here rather than
    // in the first audio block.
    std::lock_guard<std::mutex> lock(mutex);
  }

  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                            Steinberg::Vst::ParamValue value) override;
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

  void setForwardEdits(bool forward) { forwardEdits = forward; }

  // Everything the controller reported so far, in order.
  std::vector<EditRecord> records() const;
  void clearRecords();

  // Moves the forwarded edits into a block's changes (called by the host before each block;
  // no allocation). Returns how many were moved.
  size_t drainInto(ParameterChanges &changes);

private:
  void record(const EditRecord &r);

  mutable std::mutex mutex;
  std::vector<EditRecord> log;
  std::vector<EditRecord> pending;
  bool forwardEdits = true;
};

} // namespace Host
} // namespace Vantrel
