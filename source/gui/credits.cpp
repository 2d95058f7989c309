// SPDX-License-Identifier: GPL-3.0-or-later
#include "credits.hpp"

#include "../version.hpp"

#include <string>

namespace Steinberg {
namespace Synth {

// Holds the text of the credits view and hands it out as one object. The help texts are single
// literals joined by the compiler, with a newline ending each row and a bar between a gesture and
// its action. `credits` combines them with the plug-in's name and version on its first call and
// returns the same object afterwards.
const char *const authorLine = "Copyright 2026 Vantrel developers, vantrel@example.org";

// The menu gestures called "Right" here are made with the middle button: the right button
// belongs to the host's parameter menu.
const char *const barBoxHelp = "- Overtone -\n"
                               "Ctrl + Left Drag|Reset to Default\n"
                               "Ctrl + Shift + Left Drag|Skip Between Frames\n"
                               "Right Drag|Draw Line\n"
                               "Ctrl + Shift + Right Drag|Toggle Lock\n"
                               "D|Reset to Default\n"
                               "Shift + D|Toggle Min/Mid/Max\n"
                               "E|Emphasize Low\n"
                               "Shift + E|Emphasize High\n"
                               "F|Low-pass Filter\n"
                               "Shift + F|High-pass Filter\n"
                               "I|Invert\n"
                               "Shift + I|Full Invert\n"
                               "L|Toggle Lock\n"
                               "Shift + L|Toggle Lock for All\n"
                               "N|Normalize (Preserve Min)\n"
                               "Shift + N|Normalize\n"
                               "P|Permute\n"
                               "R|Randomize\n"
                               "Shift + R|Sparse Randomize\n"
                               "S|Sort Decending Order\n"
                               "Shift + S|Sort Ascending Order\n"
                               "T|Random Walk\n"
                               "Shift + T|Random Walk to 0";

// Rows holding only a newline are blank lines, used as spacing; the one at the start sets this
// text off from its top. The last row has no newline. A missing "\n" elsewhere would join two rows
// without any compiler message.
const char *const knobHelp = "\n"
                             "Z|Undo\n"
                             "Shift + Z|Redo\n"
                             ", (Comma)|Rotate Back\n"
                             ". (Period)|Rotate Forward\n"
                             "1|Decrease\n"
                             "2-9|Decrease 2n-9n\n"
                             "\n"
                             "- Number Knob -\n"
                             "Shift + Left Drag|Fine Adjustment\n"
                             "Ctrl + Left Click|Reset to Default\n"
                             "Right Click|Toggle Min/Mid/Max\n"
                             "\n"
                             "\n"
                             "Vantrel outputs peaky signal.\n"
                             "Recommend to use with limiter.\n"
                             "\n"
                             "\n"
                             "Have a nice day!";

const VSTGUI::CreditText &credits()
{
  // A local static is built once, on the first call, and since C++11 that is thread-safe. The
  // explicit `std::string` makes the `+` a string concatenation. The texts are matched to the
  // fields by position, so their order matters.
  static const VSTGUI::CreditText text{std::string(pluginName) + " " + versionNumber, authorLine,
                                       barBoxHelp, knobHelp};
  // The reference stays valid after the call because the object is static.
  return text;
}

} // namespace Synth
} // namespace Steinberg
