// SPDX-License-Identifier: GPL-3.0-or-later
// The whole toolkit in one include.
#pragma once

#include "cbaseobject.hpp"
#include "ccolor.hpp"
#include "ccontrol.hpp"
#include "cdrawcontext.hpp"
#include "cfontdesc.hpp"
#include "cframe.hpp"
#include "cgraphicspath.hpp"
#include "coptionmenu.hpp"
#include "cparamdisplay.hpp"
#include "cpoint.hpp"
#include "crect.hpp"
#include "cview.hpp"
#include "events.hpp"
#include "ifocusdrawing.hpp"
#include "imouseobserver.hpp"
#include "init.hpp"
#include "utf8string.hpp"
#include "vstguieditorinterface.hpp"
