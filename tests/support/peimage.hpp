// SPDX-License-Identifier: GPL-3.0-or-later
// A loaded Windows DLL's export and import tables, read from its image as the loader mapped it
// (the module handle is the image's base): what a module offers and what it needs.
#pragma once

#if defined(_WIN32)
  #include <windows.h>

  #include <algorithm>
  #include <cctype>
  #include <string>
  #include <vector>

namespace VantrelTest {
namespace PeImage {

// One of the image's data directories; null when the DLL has none of that kind.
template<typename Entry> const Entry *directoryOf(const void *image, int kind)
{
  const auto *base = static_cast<const unsigned char *>(image);
  const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
  const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
  const auto &directory = nt->OptionalHeader.DataDirectory[kind];
  if (directory.VirtualAddress == 0) return nullptr;
  return reinterpret_cast<const Entry *>(base + directory.VirtualAddress);
}

// The exported names, sorted.
inline std::vector<std::string> exportedNames(const void *image)
{
  std::vector<std::string> names;
  const auto *exports = directoryOf<IMAGE_EXPORT_DIRECTORY>(image, IMAGE_DIRECTORY_ENTRY_EXPORT);
  if (!exports) return names;
  const auto *base = static_cast<const unsigned char *>(image);
  const auto *nameTable = reinterpret_cast<const DWORD *>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i)
    names.emplace_back(reinterpret_cast<const char *>(base + nameTable[i]));
  std::sort(names.begin(), names.end());
  return names;
}

// The DLLs it imports from, in lower case.
inline std::vector<std::string> importedLibraries(const void *image)
{
  std::vector<std::string> names;
  const auto *base = static_cast<const unsigned char *>(image);
  const auto *import = directoryOf<IMAGE_IMPORT_DESCRIPTOR>(image, IMAGE_DIRECTORY_ENTRY_IMPORT);
  for (; import && import->Name != 0; ++import) {
    std::string name = reinterpret_cast<const char *>(base + import->Name);
    for (auto &c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    names.push_back(name);
  }
  return names;
}

// What every Windows installation has (Direct2D and DirectWrite since Windows 7): all a module
// may import, its compiler's runtime being linked in.
inline const std::vector<std::string> &systemLibraries()
{
  static const std::vector<std::string> system = {"kernel32.dll", "user32.dll",   "ole32.dll",
                                                  "msvcrt.dll",   "advapi32.dll", "shell32.dll",
                                                  "d2d1.dll",     "dwrite.dll"};
  return system;
}

} // namespace PeImage
} // namespace VantrelTest
#endif
