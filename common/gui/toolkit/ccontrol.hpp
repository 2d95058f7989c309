// SPDX-License-Identifier: GPL-3.0-or-later
// A view that holds one value with a tag and tells a listener when the user changes it.
#pragma once

#include "cview.hpp"
#include "ifocusdrawing.hpp"

#include <cstdint>

namespace VSTGUI {

class CControl;

struct CButtonState {
  uint32_t state = 0;
};

class IControlListener {
public:
  virtual ~IControlListener() = default;
  virtual void valueChanged(CControl *control) = 0;
  virtual int32_t controlModifierClicked(CControl *, CButtonState) { return 0; }
  virtual void controlBeginEdit(CControl *) {}
  virtual void controlEndEdit(CControl *) {}
};

class CControl : public CView,
                 public IFocusDrawing {
public:
  CControl(const CRect &size, IControlListener *listener = nullptr, int32_t tag = 0);
  CControl(const CControl &other);

  CView *newCopy() const override { return new CControl(*this); }

  virtual void setValue(float val) { value = val; }
  float getValue() const { return value; }
  // The value mapped from min..max onto 0..1, and back.
  virtual void setValueNormalized(float val);
  float getValueNormalized() const;
  virtual void setMin(float val) { vmin = val; }
  float getMin() const { return vmin; }
  virtual void setMax(float val) { vmax = val; }
  float getMax() const { return vmax; }
  float getRange() const { return vmax - vmin; }
  virtual void setDefaultValue(float val) { defaultValue = val; }
  float getDefaultValue() const { return defaultValue; }
  // The value last drawn (recorded by setDirty(false)).
  float getOldValue() const { return oldValue; }
  void setOldValue(float val) { oldValue = val; }

  virtual void setTag(int32_t val) { tag = val; }
  int32_t getTag() const { return tag; }
  virtual void setListener(IControlListener *l) { listener = l; }
  IControlListener *getListener() const { return listener; }

  // Edits nest; the first begin and the last end reach the frame (and so the editor).
  virtual void beginEdit();
  virtual void endEdit();
  bool isEditing() const { return editing > 0; }
  int32_t getEditing() const { return editing; }

  virtual void valueChanged();
  // Limits the value to min..max.
  virtual void bounceValue();

  // Dirty while the value differs from the one drawn last.
  bool isDirty() const override;
  void setDirty(bool state = true) override;

  // Runs the reset gesture (Control + left button: back to the default value) before the
  // control's own handlers see the event.
  void dispatchEvent(Event &event) override;

  bool drawFocusOnTop() override { return true; }
  bool getFocusPath(CGraphicsPath &path) override;

protected:
  float value = 0;
  float vmin = 0;
  float vmax = 1;
  float defaultValue = 0.5f;
  float oldValue = 1;
  int32_t tag;
  IControlListener *listener;
  int32_t editing = 0;
};

} // namespace VSTGUI
