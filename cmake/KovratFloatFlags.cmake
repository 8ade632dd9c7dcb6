# The match model replays alike on every device only with the floating-point rules that the sources assume:
# no fast-math (whose start-up code, linked in with the flag, also flushes subnormal numbers to zero before
# main() runs) and no fused multiply-add contraction. The project's own options say so on every target; flags
# given to the build from outside would win over them, so a configuration that carries any is refused here.

# kovrat_refused_float_flags(<out> <flags>): the flags of the command-line text <flags> that the model refuses.
function(kovrat_refused_float_flags out text)
  separate_arguments(flags UNIX_COMMAND "${text}")
  set(refused "")
  foreach(flag IN LISTS flags)
    if(flag STREQUAL "-ffast-math" OR flag STREQUAL "-Ofast" OR
       (flag MATCHES "^-ffp-contract=" AND NOT flag STREQUAL "-ffp-contract=off"))
      list(APPEND refused "${flag}")
    endif()
  endforeach()
  set(${out} "${refused}" PARENT_SCOPE)
endfunction()

# kovrat_refuse_float_flags(): stops the configuration when the compile or link flags, for every
# configuration, carry a refused flag.
function(kovrat_refuse_float_flags)
  set(variables CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS CMAKE_SHARED_LINKER_FLAGS CMAKE_MODULE_LINKER_FLAGS)
  set(configs DEBUG RELEASE RELWITHDEBINFO MINSIZEREL)
  if(CMAKE_BUILD_TYPE)
    string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
    list(APPEND configs "${build_type}")
  endif()
  foreach(config IN LISTS CMAKE_CONFIGURATION_TYPES)
    string(TOUPPER "${config}" config)
    list(APPEND configs "${config}")
  endforeach()
  list(REMOVE_DUPLICATES configs)
  set(names ${variables})
  foreach(variable IN LISTS variables)
    foreach(config IN LISTS configs)
      list(APPEND names "${variable}_${config}")
    endforeach()
  endforeach()
  set(report "")
  foreach(name IN LISTS names)
    kovrat_refused_float_flags(refused "${${name}}")
    foreach(flag IN LISTS refused)
      string(APPEND report "\n  ${name}: ${flag}")
    endforeach()
  endforeach()
  if(report)
    message(FATAL_ERROR "floating-point flags that change the match model's results:${report}\n"
                        "The model needs -ffp-contract=off and no fast-math; remove these flags.")
  endif()
endfunction()
