// SPDX-License-Identifier: GPL-3.0-or-later
// What the plug-in asks of its editor: the extensions through which the host shows it (gui,
// and on Linux the timer and file-descriptor callbacks that drive its window). A build without
// the editor answers none of them.
#pragma once

#include <clap/clap.h>

namespace Steinberg {
namespace Synth {
namespace Clap {

class Panel;
class Plugin;

struct EditorDeleter {
  void operator()(Panel *panel) const noexcept;
};

// The editor's extension of that id, or null.
const void *editorExtension(const char *id) noexcept;

// Main thread, when the host calls back as the plug-in asked: an open panel takes the values
// that changed.
void panelOnMainThread(Plugin &plugin) noexcept;

} // namespace Clap
} // namespace Synth
} // namespace Steinberg
