# Shared settings for every KOVRAT target.

# The match model must produce identical floats on every device: no fused multiply-add contraction, no fast-math.
set(KOVRAT_COMPILE_OPTIONS -Wall -Wextra -Wpedantic -ffp-contract=off -fno-fast-math)
# The trees that `make test` and `make fuzz-smoke` build turn every warning into an error, so that a warning
# fails CI instead of piling up.
option(KOVRAT_WERROR "Treat the project's own warnings as errors" OFF)
if(KOVRAT_WERROR)
  list(APPEND KOVRAT_COMPILE_OPTIONS -Werror)
endif()
# Lets ccache see through the precompiled headers (see the top-level CMakeLists.txt).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CCACHE_PROGRAM)
  list(APPEND KOVRAT_COMPILE_OPTIONS -fpch-preprocess)
endif()
set(KOVRAT_SANITIZE_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
# The fuzz tree: every target carries the fuzzer's coverage (the fuzz targets link the fuzzer itself).
if(KOVRAT_FUZZ)
  list(APPEND KOVRAT_SANITIZE_FLAGS -fsanitize=fuzzer-no-link)
endif()

# Headers that nearly every file includes, compiled once for the whole tree (kovrat_pch below): a copy per
# target would cost about 150 MB of disk each in a debug tree.
set(KOVRAT_PCH_HEADERS
  <algorithm> <cmath> <cstdint> <functional> <memory> <optional> <string> <utility> <vector>
  <QByteArray> <QHash> <QList> <QObject> <QString> <QStringList> <QVariant> <QVariantList> <QVariantMap>)

# kovrat_target_settings(<target> [OWN_PCH]): the shared compile options, and the tree's one precompiled header
# (OWN_PCH: a header of the target's own, for a target compiled with other code-generation flags).
function(kovrat_target_settings target)
  cmake_parse_arguments(ARG "OWN_PCH" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE ${KOVRAT_COMPILE_OPTIONS})
  if(KOVRAT_SANITIZE OR KOVRAT_FUZZ)
    target_compile_options(${target} PRIVATE ${KOVRAT_SANITIZE_FLAGS})
    target_link_options(${target} PRIVATE ${KOVRAT_SANITIZE_FLAGS})
  endif()
  if(ARG_OWN_PCH OR target STREQUAL "kovrat_pch" OR NOT TARGET kovrat_pch)
    target_precompile_headers(${target} PRIVATE ${KOVRAT_PCH_HEADERS})
  else()
    target_precompile_headers(${target} REUSE_FROM kovrat_pch)
  endif()
endfunction()

# The target that owns the shared precompiled header: the standard library and Qt Core headers above, compiled
# with the tree's options.
function(kovrat_shared_pch)
  add_library(kovrat_pch STATIC "${PROJECT_SOURCE_DIR}/cmake/kovrat_pch.cpp")
  target_link_libraries(kovrat_pch PRIVATE Qt6::Core)
  kovrat_target_settings(kovrat_pch)
endfunction()

# kovrat_library(<name> LINKS <targets...>): a static library of every source file in the calling folder
# (subfolders included). Its public links are exactly the subsystems it may use, so a link against the order
# of building fails at link time.
function(kovrat_library name)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  if(NOT sources MATCHES "\\.cpp")
    # A subsystem whose folder holds no code yet: its place in the order of building stands all the same.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  kovrat_target_settings(${name})
endfunction()

# kovrat_test(<name> SOURCES_DIR <dir> LINKS <targets...> [LABELS <labels...>] [GUI]):
# one GoogleTest executable from the test sources directly in <dir> (subfolders are executables of their own), discovered by CTest. Tests without the gl label run
# headless on the offscreen platform; gl tests get the real display of xvfb-run.
function(kovrat_test name)
  cmake_parse_arguments(ARG "" "SOURCES_DIR" "LINKS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${ARG_SOURCES_DIR}/*.cpp" "${ARG_SOURCES_DIR}/*.h")
  if(NOT sources MATCHES "\\.cpp")
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} kovrat_test_support GTest::gtest GTest::gmock)
  kovrat_target_settings(${name})
  # Non-gl tests run on the offscreen platform even under the virtual display.
  if("gl" IN_LIST ARG_LABELS)
    set(env "KOVRAT_TEST=1")
  else()
    set(env "QT_QPA_PLATFORM=offscreen")
  endif()
  set(properties ENVIRONMENT "${env}")
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ${properties})
endfunction()
