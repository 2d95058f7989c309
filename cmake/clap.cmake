# The CLAP plug-in ABI: its C headers only, nothing built. From a folder holding
# include/clap/clap.h (VANTREL_CLAP_HEADERS), or else fetched from the upstream tag at
# configure time.
set(VANTREL_CLAP_HEADERS "" CACHE PATH "Folder holding include/clap/clap.h (empty: fetch tag 1.2.10)")

if(VANTREL_CLAP_HEADERS STREQUAL "")
  include(FetchContent)
  FetchContent_Declare(clap_headers
    GIT_REPOSITORY https://github.com/free-audio/clap.git
    GIT_TAG 1.2.10
    GIT_SHALLOW TRUE)
  # Populated, never added: its own CMakeLists would build its tests and helpers.
  FetchContent_GetProperties(clap_headers)
  if(NOT clap_headers_POPULATED)
    FetchContent_Populate(clap_headers)
  endif()
  set(_clap_root "${clap_headers_SOURCE_DIR}")
else()
  set(_clap_root "${VANTREL_CLAP_HEADERS}")
endif()

if(NOT EXISTS "${_clap_root}/include/clap/clap.h")
  message(FATAL_ERROR "CLAP headers not found at '${_clap_root}': pass "
    "-DVANTREL_CLAP_HEADERS=<folder with include/clap/clap.h>, or leave it empty to fetch them.")
endif()

if(NOT TARGET vantrel_clap_headers)
  add_library(vantrel_clap_headers INTERFACE)
  target_include_directories(vantrel_clap_headers SYSTEM INTERFACE "${_clap_root}/include")
endif()
