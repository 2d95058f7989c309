// SPDX-License-Identifier: GPL-3.0-or-later
// Views that shape the ring the frame draws around the focus view.
#pragma once

namespace VSTGUI {

class CGraphicsPath;

class IFocusDrawing {
public:
  virtual ~IFocusDrawing() = default;
  virtual bool drawFocusOnTop() = 0;
  // Adds the ring's outline, in frame coordinates, to `path`; the frame fills it with the
  // even-odd rule. False: no ring.
  virtual bool getFocusPath(CGraphicsPath &path) = 0;
};

} // namespace VSTGUI
