// SPDX-License-Identifier: GPL-3.0-or-later
// Fontconfig keeps the patterns that text layout looked up in process-wide caches that it never
// frees; the leak checker would report them at exit. Nothing of ours is hidden by this.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
