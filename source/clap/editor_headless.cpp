// SPDX-License-Identifier: GPL-3.0-or-later
// Without the editor the plug-in offers no gui: hosts show their generic parameter list.
#include "editorface.hpp"

namespace Steinberg {
namespace Synth {
namespace Clap {

class Editor {};

void EditorDeleter::operator()(Editor *editor) const noexcept { delete editor; }

const void *editorExtension(const char *) noexcept { return nullptr; }

} // namespace Clap
} // namespace Synth
} // namespace Steinberg
