// SPDX-License-Identifier: GPL-3.0-or-later
// Where a module finds itself: the entry code keeps the platform's handle of the library and
// its folder (UTF-8, with a trailing separator), also in a folder named outside ASCII.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#if defined(_WIN32)
  #include <windows.h>
#else
  #include <dlfcn.h>
#endif

#ifndef VANTREL_PROBE_PATH
  #error "VANTREL_PROBE_PATH must name the module entry probe library"
#endif

namespace {

namespace fs = std::filesystem;

using FolderFunction = const char *(*)();
using HandleFunction = void *(*)();
using EntryFunction = bool (*)(void *);
using ExitFunction = bool (*)();

// A copy of the probe library in a temporary folder whose leaf name mixes Latin, Greek and CJK
// letters, so a path that goes through a narrow code page on its way out would no longer match.
// The copy lasts as long as the object, and a failed copy throws out of the constructor.
struct ProbeCopy {
  fs::path top, folder, file;
  ProbeCopy()
  {
    // The clock's tick count gives each run a folder of its own, so copy_file does not meet a file
    // left by an earlier run.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    top = fs::temp_directory_path() / ("vantrel-probe-" + std::to_string(stamp));
    folder = top / fs::u8path("M\u00f6dul \u03a9 \u6771\u4eac");
    fs::create_directories(folder);
    file = folder / fs::u8path(VANTREL_PROBE_PATH).filename();
    fs::copy_file(fs::u8path(VANTREL_PROBE_PATH), file);
  }
  ~ProbeCopy()
  {
    // With an error_code the removal cannot throw out of the destructor; a folder that cannot be
    // removed simply stays.
    std::error_code ec;
    fs::remove_all(top, ec);
  }
};

#if defined(_WIN32)
TEST(ModuleEntry, DllMainKeepsTheInstanceAndTheFolderOfTheDll)
{
  ProbeCopy probe;
  HMODULE library = LoadLibraryW(probe.file.wstring().c_str());
  ASSERT_NE(library, nullptr) << GetLastError();
  auto folder = reinterpret_cast<FolderFunction>(
    reinterpret_cast<void *>(GetProcAddress(library, "probeModuleFolder")));
  auto handle = reinterpret_cast<HandleFunction>(
    reinterpret_cast<void *>(GetProcAddress(library, "probeModuleHandle")));
  ASSERT_TRUE(folder && handle);
  EXPECT_EQ(handle(), static_cast<void *>(library)); // no InitDll needed: the loader's call
  EXPECT_EQ(std::string(folder()), probe.folder.u8string() + "\\");
  // Unloading comes before the destructor of probe, because Windows does not delete a DLL that is
  // still loaded.
  FreeLibrary(library);
}
#else
TEST(ModuleEntry, ModuleEntryKeepsTheHandleAndTheFolderOfTheLibrary)
{
  ProbeCopy probe;
  void *library = dlopen(probe.file.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto folder = reinterpret_cast<FolderFunction>(dlsym(library, "probeModuleFolder"));
  auto handle = reinterpret_cast<HandleFunction>(dlsym(library, "probeModuleHandle"));
  auto entry = reinterpret_cast<EntryFunction>(dlsym(library, "ModuleEntry"));
  auto exit = reinterpret_cast<ExitFunction>(dlsym(library, "ModuleExit"));
  ASSERT_TRUE(folder && handle && entry && exit);
  EXPECT_EQ(handle(), nullptr); // only ModuleEntry hands the handle over
  ASSERT_TRUE(entry(library));
  EXPECT_EQ(handle(), library);
  // canonical resolves symbolic links, so a temporary directory reached through a link still
  // compares equal to the real path that the library reports.
  EXPECT_EQ(std::string(folder()), fs::canonical(probe.folder).u8string() + "/");
  EXPECT_TRUE(exit());
  dlclose(library);
}
#endif

} // namespace
