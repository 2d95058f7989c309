// SPDX-License-Identifier: GPL-3.0-or-later
// Without the editor the plug-in offers no gui: hosts show their generic parameter list.
#include "editorface.hpp"

namespace Steinberg {
namespace Synth {
namespace Clap {

class Panel {};

void EditorDeleter::operator()(Panel *panel) const noexcept { delete panel; }

const void *editorExtension(const char *) noexcept { return nullptr; }

void panelOnMainThread(Plugin &) noexcept {}

} // namespace Clap
} // namespace Synth
} // namespace Steinberg
