# Libraries taken from Debian. A cross build cannot use the host's compiled libraries, so it
# builds GoogleTest from Debian's source package and borrows only the JSON headers.

# nlohmann_json: header-only.
find_package(nlohmann_json 3 QUIET)
if(NOT nlohmann_json_FOUND)
  set(_json_headers "/usr/include/nlohmann")
  if(NOT EXISTS "${_json_headers}/json.hpp")
    message(FATAL_ERROR "nlohmann/json.hpp not found: apt-get install nlohmann-json3-dev")
  endif()
  # Only that folder, never the host's whole /usr/include, reaches the cross compiler.
  set(_json_root "${CMAKE_BINARY_DIR}/host-headers")
  file(MAKE_DIRECTORY "${_json_root}")
  file(CREATE_LINK "${_json_headers}" "${_json_root}/nlohmann" SYMBOLIC)
  add_library(nlohmann_json INTERFACE)
  target_include_directories(nlohmann_json SYSTEM INTERFACE "${_json_root}")
  add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)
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
