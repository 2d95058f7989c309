// SPDX-License-Identifier: GPL-3.0-or-later
// Edit controller: publishes the store's values as host parameters, decodes state blobs,
// creates editors and keeps every open editor in step with the host's values.
#pragma once

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstnoteexpression.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

#include "../dsp/scale.hpp"
#include "../value/statestreamer.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace Steinberg {
namespace Synth {

namespace Detail {
template<typename T, typename = void> struct HasRemember : std::false_type {
};
template<typename T>
struct HasRemember<
  T, std::void_t<decltype(std::declval<T &>().remember()), decltype(std::declval<T &>().forget())>>
  : std::true_type {
};
} // namespace Detail

// EditorType = void builds a controller without an editor (createView answers null).
// ParameterType says which parameter a MIDI controller drives: `parameterOfMidiController`
// (the host protocol's controller numbers; the count of parameters when none).
//
// The editor list holds the GUI toolkit's reference (remember/forget) on each editor, not the
// host-facing one: an editor holds its controller, so a strong host-side reference here would
// keep both alive forever. The host's release therefore destroys the editor, whose base calls
// editorDestroyed and so takes it off the list.
template<typename EditorType, typename ParameterType>
class PlugController : public Vst::EditController,
                       public Vst::IMidiMapping,
                       public Vst::INoteExpressionController {
public:
  using Base = Vst::EditController;

  PlugController() = default;
  PlugController(const PlugController &) = delete;
  PlugController &operator=(const PlugController &) = delete;

  ~PlugController() override
  {
    if constexpr (!std::is_void_v<EditorType>) {
      auto remaining = std::move(editors);
      editors.clear();
      for (auto *editor : remaining) forget(editor);
    }
  }

  tresult PLUGIN_API initialize(FUnknown *context) SMTG_OVERRIDE
  {
    const tresult result = Base::initialize(context);
    if (result != kResultTrue) return result;
    try {
      ParameterType store;
      for (auto &value : store.value)
        if (value->addParameter(parameters) != kResultOk) return kResultFalse;
    } catch (...) {
      return kResultFalse;
    }
    return kResultOk;
  }

  // All or nothing: the blob is decoded into a fresh store first and applied only when
  // every value could be read.
  tresult PLUGIN_API setComponentState(IBStream *state) SMTG_OVERRIDE
  {
    if (!state) return kResultFalse;
    try {
      ParameterType store;
      StateStreamer streamer(state);
      for (auto &value : store.value)
        if (value->setState(streamer) != kResultOk) return kResultFalse;
      for (auto &value : store.value)
        if (setParamNormalized(value->getId(), value->getNormalized()) != kResultOk)
          return kResultFalse;
    } catch (...) {
      return kResultFalse;
    }
    return kResultOk;
  }

  // The base indexes its container with a checked access that throws past the end; a host's
  // out-of-range index gets kResultFalse instead of an exception through the module boundary.
  tresult PLUGIN_API getParameterInfo(int32 index, Vst::ParameterInfo &info) SMTG_OVERRIDE
  {
    if (index < 0 || index >= parameters.getParameterCount()) return kResultFalse;
    return Base::getParameterInfo(index, info);
  }

  tresult PLUGIN_API setParamNormalized(Vst::ParamID tag, Vst::ParamValue value) SMTG_OVERRIDE
  {
    auto *parameter = parameters.getParameter(tag);
    if (!parameter) return kResultFalse;
    parameter->setNormalized(value);
    // Editors get the value as stored (limited, NaN as 0), never the host's raw input, so
    // nothing an editor sends back can be out of range.
    if constexpr (!std::is_void_v<EditorType>) {
      const Vst::ParamValue stored = parameter->getNormalized();
      for (auto *editor : editors) editor->updateUI(tag, stored);
    }
    return kResultOk;
  }

  // The host hears only values its parameters can hold: 0..1, NaN as 0.
  tresult performEdit(Vst::ParamID tag, Vst::ParamValue value) override
  {
    return Base::performEdit(tag, SomeDSP::clamp01(value));
  }

  IPlugView *PLUGIN_API createView(FIDString name) SMTG_OVERRIDE
  {
    if constexpr (std::is_void_v<EditorType>) {
      return nullptr;
    } else {
      if (!name || std::strcmp(name, Vst::ViewType::kEditor) != 0) return nullptr;
      EditorType *editor = nullptr;
      try {
        editor = new EditorType(this);
        editors.reserve(editors.size() + 1);
      } catch (...) {
        if (editor) editor->release();
        return nullptr;
      }
      remember(editor);
      editors.push_back(editor);
      return editor;
    }
  }

  void editorDestroyed(Vst::EditorView *editor) SMTG_OVERRIDE
  {
    if constexpr (!std::is_void_v<EditorType>) {
      auto it = std::find_if(editors.begin(), editors.end(), [&](EditorType *e) {
        return static_cast<Vst::EditorView *>(e) == editor;
      });
      // Called from the editor's own destructor: its reference goes with it, and nothing more
      // may be called on the dying object.
      if (it != editors.end()) editors.erase(it);
    }
  }

  tresult PLUGIN_API openHelp(TBool) SMTG_OVERRIDE { return kResultFalse; }
  tresult PLUGIN_API openAboutBox(TBool) SMTG_OVERRIDE { return kResultFalse; }

  // IMidiMapping: bus and channel do not matter.
  tresult PLUGIN_API getMidiControllerAssignment(int32, int16, Vst::CtrlNumber number,
                                                 Vst::ParamID &tag) SMTG_OVERRIDE
  {
    const uint32_t id = ParameterType::parameterOfMidiController(number);
    if (!parameters.getParameter(id)) return kResultFalse;
    tag = id;
    return kResultOk;
  }

  // INoteExpressionController: no note expressions.
  int32 PLUGIN_API getNoteExpressionCount(int32, int16) SMTG_OVERRIDE { return 0; }
  tresult PLUGIN_API getNoteExpressionInfo(int32, int16, int32,
                                           Vst::NoteExpressionTypeInfo &) SMTG_OVERRIDE
  {
    return kResultFalse;
  }
  tresult PLUGIN_API getNoteExpressionStringByValue(int32, int16, Vst::NoteExpressionTypeID,
                                                    Vst::NoteExpressionValue,
                                                    Vst::String128) SMTG_OVERRIDE
  {
    return kResultFalse;
  }
  tresult PLUGIN_API getNoteExpressionValueByString(int32, int16, Vst::NoteExpressionTypeID,
                                                    const Vst::TChar *,
                                                    Vst::NoteExpressionValue &) SMTG_OVERRIDE
  {
    return kResultFalse;
  }

  // The editors currently open, in creation order.
  template<typename E = EditorType>
  std::enable_if_t<!std::is_void_v<E>, const std::vector<E *> &> openEditors() const
  {
    return editors;
  }

  OBJ_METHODS(PlugController, EditController)
  DEFINE_INTERFACES
  DEF_INTERFACE(Vst::IMidiMapping)
  DEF_INTERFACE(Vst::INoteExpressionController)
  END_DEFINE_INTERFACES(EditController)
  REFCOUNT_METHODS(EditController)

private:
  struct NoEditor {};
  using EditorList = std::conditional_t<
    std::is_void_v<EditorType>, NoEditor,
    std::vector<std::conditional_t<std::is_void_v<EditorType>, int, EditorType> *>>;

  template<typename E> static void remember(E *editor)
  {
    if constexpr (Detail::HasRemember<E>::value) editor->remember();
  }
  template<typename E> static void forget(E *editor)
  {
    if constexpr (Detail::HasRemember<E>::value) editor->forget();
  }

  EditorList editors;
};

} // namespace Synth
} // namespace Steinberg
