# kovrat_forbid_includes(<target> PATTERNS <regex>...): fails the build of <target> when one of its own source
# files includes a header whose name matches one of the regular expressions (matched against the text between
# the quotes or angle brackets of the #include). The check runs again whenever a source file changes.
#
# Run as a script (cmake -P) with -DKOVRAT_CHECK_LIST=<file> -DKOVRAT_CHECK_STAMP=<file>: the list file holds one
# source per line after "S " and one pattern per line after "P ".
if(CMAKE_SCRIPT_MODE_FILE)
  file(STRINGS "${KOVRAT_CHECK_LIST}" sources REGEX "^S ")
  file(STRINGS "${KOVRAT_CHECK_LIST}" patterns REGEX "^P ")
  list(TRANSFORM sources REPLACE "^S " "")
  list(TRANSFORM patterns REPLACE "^P " "")
  set(failures "")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" header "${line}")
      foreach(pattern IN LISTS patterns)
        if(header MATCHES "${pattern}")
          string(APPEND failures "\n  ${source}: #include ${header} (forbidden here: ${pattern})")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(failures)
    message(FATAL_ERROR "includes that go against the order of the libraries:${failures}")
  endif()
  file(WRITE "${KOVRAT_CHECK_STAMP}" "")
  return()
endif()

function(kovrat_forbid_includes target)
  cmake_parse_arguments(ARG "" "" "PATTERNS" ${ARGN})
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.(cpp|h)$")
  set(lines "")
  foreach(source IN LISTS sources)
    string(APPEND lines "S ${source}\n")
  endforeach()
  foreach(pattern IN LISTS ARG_PATTERNS)
    string(APPEND lines "P ${pattern}\n")
  endforeach()
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include_check.txt")
  # Written only when its content changes, so that a configure run with nothing new reruns no check.
  file(CONFIGURE OUTPUT "${list_file}" CONTENT "${lines}" @ONLY)
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}_include_check.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" -DKOVRAT_CHECK_LIST=${list_file} -DKOVRAT_CHECK_STAMP=${stamp}
            -P "${PROJECT_SOURCE_DIR}/cmake/KovratIncludeCheck.cmake"
    DEPENDS ${sources} "${list_file}" "${PROJECT_SOURCE_DIR}/cmake/KovratIncludeCheck.cmake"
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
  add_custom_target(${target}_include_check DEPENDS "${stamp}")
  add_dependencies(${target} ${target}_include_check)
endfunction()
