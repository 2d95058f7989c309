// SPDX-License-Identifier: GPL-3.0-or-later
// A bar box on an offscreen frame, with a controller that records what the box sends.
#pragma once

#include "common/gui/barbox.hpp"
#include "common/gui/toolkit/platform/offscreen.hpp"

#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace BarBoxTest {

using namespace Steinberg;
using namespace Steinberg::Vst;
using Box = BarBox<SomeDSP::LinearScale<double>>;
using Values = std::vector<double>;

// Records what a bar box sends to its controller and asks of its host, so that tests can compare
// it afterwards. RecordingController appends one Call per edit step in order and passes set values
// on to the editor, while FakeHandler answers the interface query for host menus and lends out its
// own FakeMenu. Comparison and printing of Call let an assertion show whole sequences. The menu
// and handler do not delete themselves on release, so whoever declares them owns them.
struct Call {
  enum Kind { begin, set, perform, end } kind;
  ParamID id;
  double value;
  bool operator==(const Call &o) const
  {
    // The values are compared exactly; a value reached by different arithmetic needs a tolerance
    // instead.
    return kind == o.kind && id == o.id && value == o.value;
  }
};

inline std::ostream &operator<<(std::ostream &os, const Call &c)
{
  // Indexed by Kind, so the order must follow the enumerators.
  static const char *names[] = {"begin", "set", "perform", "end"};
  return os << names[c.kind] << "(" << c.id << ", " << c.value << ")";
}

// Records the four calls a bar gesture makes; setParamNormalized forwards to the editor like
// the real controller does.
class RecordingController : public EditController {
public:
  std::vector<Call> calls;
  // Covers IDs 0 to 63. A set beyond that is still recorded but not kept, and reads back as 0.
  std::vector<ParamValue> normalized = std::vector<ParamValue>(64, 0.25);
  // Not owned; while it is null, a set is only recorded and stored.
  PlugEditor *editor = nullptr;

  tresult beginEdit(ParamID id) override
  {
    // Begin and end carry no value, so 0 is stored and expected calls must use 0 as well.
    calls.push_back({Call::begin, id, 0});
    return kResultOk;
  }
  tresult performEdit(ParamID id, ParamValue v) override
  {
    calls.push_back({Call::perform, id, v});
    return kResultOk;
  }
  tresult endEdit(ParamID id) override
  {
    calls.push_back({Call::end, id, 0});
    return kResultOk;
  }
  tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue v) override
  {
    calls.push_back({Call::set, id, v});
    if (id < normalized.size()) normalized[id] = v;
    // Comes after the store, so an editor that reads the parameter back sees the new value.
    if (editor) editor->updateUI(id, v);
    return kResultOk;
  }
  ParamValue PLUGIN_API getParamNormalized(ParamID id) override
  {
    return id < normalized.size() ? normalized[id] : 0;
  }
};

// A host menu that remembers where it was opened.
class FakeMenu : public IContextMenu {
public:
  // The first reference stands for the handler's own member; a balanced borrower brings the count
  // back to 1.
  int refs = 1;
  bool popped = false;
  UCoord x = -1, y = -1;
  int32 PLUGIN_API getItemCount() override { return 0; }
  tresult PLUGIN_API getItem(int32, Item &, IContextMenuTarget **) override { return kResultFalse; }
  tresult PLUGIN_API addItem(const Item &, IContextMenuTarget *) override { return kResultOk; }
  tresult PLUGIN_API removeItem(const Item &, IContextMenuTarget *) override { return kResultOk; }
  tresult PLUGIN_API popup(UCoord px, UCoord py) override
  {
    popped = true;
    x = px;
    y = py;
    return kResultOk;
  }
  tresult PLUGIN_API queryInterface(const TUID, void **obj) override
  {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return uint32(++refs); }
  uint32 PLUGIN_API release() override { return uint32(--refs); }
};

class FakeHandler : public IComponentHandler, public IComponentHandler3 {
public:
  FakeMenu menu;
  bool offerMenu = true;
  std::vector<ParamID> menuRequests;

  tresult PLUGIN_API beginEdit(ParamID) override { return kResultOk; }
  tresult PLUGIN_API performEdit(ParamID, ParamValue) override { return kResultOk; }
  tresult PLUGIN_API endEdit(ParamID) override { return kResultOk; }
  tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
  IContextMenu *PLUGIN_API createContextMenu(IPlugView *, const ParamID *paramID) override
  {
    // Noted even when no menu is offered. A request without a parameter is kept as the largest
    // ParamID.
    menuRequests.push_back(paramID ? *paramID : ParamID(-1));
    if (!offerMenu) return nullptr;
    // The caller receives its own reference and has to release it.
    menu.addRef();
    return &menu;
  }
  tresult PLUGIN_API queryInterface(const TUID iid, void **obj) override
  {
    if (FUnknownPrivate::iidEqual(iid, IComponentHandler3::iid)) {
      addRef();
      *obj = static_cast<IComponentHandler3 *>(this);
      return kResultOk;
    }
    // Both bases derive from FUnknown, so a request for it is answered through one fixed base;
    // that keeps the cast unambiguous and the identity pointer the same.
    if (FUnknownPrivate::iidEqual(iid, IComponentHandler::iid)
        || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
      addRef();
      *obj = static_cast<IComponentHandler *>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  // Nothing is counted: the handler's lifetime is that of the variable that holds it.
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
};

} // namespace BarBoxTest
