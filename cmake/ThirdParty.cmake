# Libraries taken from Debian. A cross build cannot use the host's compiled libraries, so it
# builds GoogleTest from Debian's source package and borrows only the JSON headers.

# A header-only library from the build machine's /usr/include: only its own folder, never the
# host's whole /usr/include, reaches the (cross) compiler.
function(vantrel_host_headers target folder package)
  if(NOT EXISTS "/usr/include/${folder}")
    message(FATAL_ERROR "/usr/include/${folder} not found: apt-get install ${package}")
  endif()
  set(_root "${CMAKE_BINARY_DIR}/host-headers")
  file(MAKE_DIRECTORY "${_root}")
  if(NOT EXISTS "${_root}/${folder}")
    file(CREATE_LINK "/usr/include/${folder}" "${_root}/${folder}" SYMBOLIC)
  endif()
  add_library(${target} INTERFACE)
  target_include_directories(${target} SYSTEM INTERFACE "${_root}")
endfunction()

# nlohmann_json: header-only.
find_package(nlohmann_json 3 QUIET)
if(NOT nlohmann_json_FOUND)
  vantrel_host_headers(nlohmann_json nlohmann nlohmann-json3-dev)
  add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)
endif()

# CLI11: header-only, the tools' command lines.
find_package(CLI11 2 QUIET CONFIG)
if(NOT CLI11_FOUND)
  vantrel_host_headers(vantrel_cli11 CLI libcli11-dev)
  add_library(CLI11::CLI11 ALIAS vantrel_cli11)
endif()

# GoogleTest, for the test suite.
if(VANTREL_TESTS)
  if(CMAKE_CROSSCOMPILING)
    set(GOOGLETEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "GoogleTest sources")
    if(NOT EXISTS "${GOOGLETEST_SOURCE_DIR}/googletest/CMakeLists.txt")
      message(FATAL_ERROR "GoogleTest sources not found: apt-get install googletest")
    endif()
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory("${GOOGLETEST_SOURCE_DIR}/googletest" "${CMAKE_BINARY_DIR}/googletest"
                     EXCLUDE_FROM_ALL)
    target_compile_options(gtest PRIVATE -w)
    target_compile_options(gtest_main PRIVATE -w)
    if(NOT TARGET GTest::gtest) # GoogleTest 1.12 names them itself
      add_library(GTest::gtest ALIAS gtest)
      add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
  else()
    find_package(GTest REQUIRED)
  endif()
endif()
