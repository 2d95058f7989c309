// SPDX-License-Identifier: GPL-3.0-or-later
// The engine builds, tests and profiles without the plug-in SDK: none of its headers may be
// reachable from the engine's include path.
#if __has_include("pluginterfaces/base/funknown.h") || __has_include("base/source/fstreamer.h")
  #error "the VST 3 SDK is on the engine's include path"
#endif
