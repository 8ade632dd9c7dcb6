# Which build flags the configuration refuses for the match model (run with cmake -P).
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/KovratFloatFlags.cmake")

# Each case: the flags text, then the refused flags it holds ("" for none), separated by "|".
set(cases
  "-O2 -g|"
  "-ffp-contract=off -fno-fast-math|"
  "-ffast-math|-ffast-math"
  "-O3 -ffast-math -g|-ffast-math"
  "-Ofast|-Ofast"
  "-ffp-contract=fast|-ffp-contract=fast"
  "-ffp-contract=on|-ffp-contract=on"
  "-ffp-contract=fast-honor-pragmas|-ffp-contract=fast-honor-pragmas"
  "-ffp-contract=off -ffp-contract=fast|-ffp-contract=fast"
  "-fno-fast-math|")
set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 flags)
  list(LENGTH parts count)
  set(expected "")
  if(count GREATER 1)
    list(GET parts 1 expected)
  endif()
  kovrat_refused_float_flags(refused "${flags}")
  if(NOT "${refused}" STREQUAL "${expected}")
    string(APPEND failures "\n  \"${flags}\": refused \"${refused}\", expected \"${expected}\"")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "float flag check:${failures}")
endif()
message(STATUS "float flag check: every case as expected")
