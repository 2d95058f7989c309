// SPDX-License-Identifier: GPL-3.0-or-later
// Third-party text layout, not ours, that the sanitizers would report:
// - fontconfig keeps the patterns that layout looked up in process-wide caches it never frees;
// - the text layout library loads fonts on a helper thread of its own, and fontconfig's
//   internal locking is invisible to the race detector.
// Only reports whose stacks run through fontconfig are dropped.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char *__tsan_default_suppressions() { return "race:libfontconfig.so\n"; }
