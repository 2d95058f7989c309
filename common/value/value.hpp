// SPDX-License-Identifier: GPL-3.0-or-later
// The value objects together with the SDK types their state and host-parameter operations take.
#pragma once

#include "scaledparameter.hpp"
#include "valueobject.hpp"

#include "base/source/fstreamer.h"
#include "pluginterfaces/base/funknown.h"
#include "public.sdk/source/vst/vstparameters.h"
