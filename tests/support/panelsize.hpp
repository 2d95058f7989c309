// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's size at the host's scale factor 1, as the editor opens.
#pragma once

namespace VantrelTest {

constexpr int width = 1082;
constexpr int height = 740;

} // namespace VantrelTest
