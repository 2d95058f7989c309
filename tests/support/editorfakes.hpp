// SPDX-License-Identifier: GPL-3.0-or-later
// What an editor talks to, standing in for the real thing in editor tests: an edit controller
// that records the calls it gets, the host's component handler with its parameter menu, and an
// editor without a panel of its own whose widgets the test builds.
#pragma once

#include "common/gui/plugeditor.hpp"

#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

namespace VantrelTest {

// One call of an edit gesture, as the controller or the host hears it.
struct EditCall {
  enum Kind { begin, set, perform, end } kind;
  Steinberg::Vst::ParamID id;
  Steinberg::Vst::ParamValue value; // set, perform: the value; 0 otherwise
  bool operator==(const EditCall &o) const
  {
    return kind == o.kind && id == o.id && value == o.value;
  }
};

inline std::ostream &operator<<(std::ostream &os, const EditCall &c)
{
  static const char *const names[] = {"begin", "set", "perform", "end"};
  return os << names[c.kind] << "(" << c.id << ", " << c.value << ")";
}

// Records the calls an editor makes and keeps the values it is given; like the real
// controller, it hands every value it is set on to its editor.
class RecordingController : public Steinberg::Vst::EditController {
public:
  using ParamID = Steinberg::Vst::ParamID;
  using ParamValue = Steinberg::Vst::ParamValue;

  Steinberg::tresult beginEdit(ParamID id) override
  {
    calls.push_back({EditCall::begin, id, 0});
    return Steinberg::kResultOk;
  }
  Steinberg::tresult performEdit(ParamID id, ParamValue v) override
  {
    calls.push_back({EditCall::perform, id, v});
    return Steinberg::kResultOk;
  }
  Steinberg::tresult endEdit(ParamID id) override
  {
    calls.push_back({EditCall::end, id, 0});
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue v) override
  {
    calls.push_back({EditCall::set, id, v});
    values[id] = v;
    if (editor) editor->updateUI(id, v);
    return Steinberg::kResultOk;
  }
  ParamValue PLUGIN_API getParamNormalized(ParamID id) override
  {
    const auto it = values.find(id);
    return it == values.end() ? unset : it->second;
  }

  std::vector<EditCall> calls;
  std::map<ParamID, ParamValue> values;
  ParamValue unset = 0; // the value of a parameter never set
  Steinberg::Vst::PlugEditor *editor = nullptr;
};

// The host's parameter menu: remembers where it was opened. Owned by its handler, which holds
// the first reference.
class FakeMenu final : public Steinberg::Vst::IContextMenu {
public:
  using UCoord = Steinberg::UCoord;

  Steinberg::int32 PLUGIN_API getItemCount() override { return 0; }
  Steinberg::tresult PLUGIN_API getItem(Steinberg::int32, Item &,
                                        Steinberg::Vst::IContextMenuTarget **) override
  {
    return Steinberg::kResultFalse;
  }
  Steinberg::tresult PLUGIN_API addItem(const Item &, Steinberg::Vst::IContextMenuTarget *) override
  {
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API removeItem(const Item &,
                                           Steinberg::Vst::IContextMenuTarget *) override
  {
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API popup(UCoord x, UCoord y) override
  {
    popups.emplace_back(x, y);
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void **obj) override
  {
    *obj = nullptr;
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return ++refs; }
  Steinberg::uint32 PLUGIN_API release() override { return --refs; }

  std::vector<std::pair<UCoord, UCoord>> popups;
  Steinberg::uint32 refs = 1;
};

// The host's component handler: records the edits it is told of and the parameter menus it is
// asked for. `menuInterface` false: a host without IComponentHandler3; `givesMenu` false: one
// that has it but offers no menu.
class FakeComponentHandler final : public Steinberg::Vst::IComponentHandler,
                                   public Steinberg::Vst::IComponentHandler3 {
public:
  using ParamID = Steinberg::Vst::ParamID;
  using ParamValue = Steinberg::Vst::ParamValue;

  explicit FakeComponentHandler(bool menuInterface = true) : menuInterface(menuInterface) {}

  Steinberg::tresult PLUGIN_API beginEdit(ParamID id) override { return log(EditCall::begin, id); }
  Steinberg::tresult PLUGIN_API performEdit(ParamID id, ParamValue v) override
  {
    return log(EditCall::perform, id, v);
  }
  Steinberg::tresult PLUGIN_API endEdit(ParamID id) override { return log(EditCall::end, id); }
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32) override
  {
    return Steinberg::kResultOk;
  }
  Steinberg::Vst::IContextMenu *PLUGIN_API createContextMenu(Steinberg::IPlugView *view,
                                                             const ParamID *id) override
  {
    EXPECT_NE(view, nullptr);
    menuRequests.push_back(id ? *id : ParamID(-1));
    if (!givesMenu) return nullptr;
    menu.addRef();
    return &menu;
  }
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void **obj) override
  {
    using namespace Steinberg;
    if (FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler::iid)
        || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
      *obj = static_cast<Vst::IComponentHandler *>(this);
      addRef();
      return kResultOk;
    }
    if (menuInterface && FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler3::iid)) {
      *obj = static_cast<Vst::IComponentHandler3 *>(this);
      addRef();
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return ++refs; }
  Steinberg::uint32 PLUGIN_API release() override { return --refs; } // lives on the test's stack

  const bool menuInterface;
  bool givesMenu = true;
  std::vector<EditCall> edits;
  std::vector<ParamID> menuRequests;
  FakeMenu menu;
  Steinberg::uint32 refs = 1;

private:
  Steinberg::tresult log(EditCall::Kind kind, ParamID id, ParamValue v = 0)
  {
    edits.push_back({kind, id, v});
    return Steinberg::kResultOk;
  }
};

// An editor without a panel: `build` makes the widgets when the host attaches it, and the
// store's defaults come from `defaultOf`.
class TestEditor : public Steinberg::Vst::PlugEditor {
public:
  using Build = std::function<void(TestEditor &)>;
  using Defaults = std::function<double(int32_t id)>;

  TestEditor(Steinberg::Vst::EditController *controller, const Steinberg::ViewRect &size,
             Defaults defaultOf, Build build = {})
    : PlugEditor(controller), build(std::move(build))
  {
    param = std::make_unique<DefaultsOf>(std::move(defaultOf));
    viewRect = size;
    setRect(viewRect);
  }
  bool prepareUI() override
  {
    if (build) build(*this);
    return true;
  }

  Build build;

private:
  class DefaultsOf : public ::ParameterInterface {
  public:
    explicit DefaultsOf(Defaults f) : f(std::move(f)) {}
    double getDefaultNormalized(int32_t id) override { return f(id); }

  private:
    Defaults f;
  };
};

} // namespace VantrelTest
