# The window's tests are Qt Test binaries, one ctest entry each (Qt Test has
# no per-case discovery like GoogleTest's). These two functions give every
# such entry the same properties from the same few words.

# sg_qt_test_entry(NAME COMMAND ... LABELS ...
#                  [PLATFORM offscreen|xcb] [ENVIRONMENT VAR=value...] [MAY_SKIP] [TIMEOUT seconds])
# A ctest entry running COMMAND. PLATFORM sets QT_QPA_PLATFORM; MAY_SKIP
# counts a run that prints Qt Test's "SKIP   :" as skipped (no test server or
# display).
function(sg_qt_test_entry name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "MAY_SKIP" "PLATFORM;TIMEOUT" "COMMAND;LABELS;ENVIRONMENT")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "sg_qt_test_entry(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_COMMAND OR NOT arg_LABELS)
    message(FATAL_ERROR "sg_qt_test_entry(${name}): COMMAND and LABELS are needed")
  endif()
  add_test(NAME ${name} COMMAND ${arg_COMMAND})
  # The window speaks its texts as written whatever the machine's language;
  # a test of another language sets its own.
  set(environment LANGUAGE= LC_ALL=C.UTF-8 ${arg_ENVIRONMENT})
  if(arg_PLATFORM)
    list(PREPEND environment "QT_QPA_PLATFORM=${arg_PLATFORM}")
  endif()
  # One property a call: a list value cannot sit inside a list of properties.
  set_tests_properties(${name} PROPERTIES LABELS "${arg_LABELS}")
  if(environment)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
  endif()
  if(arg_MAY_SKIP)
    set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "SKIP   :")
  endif()
  if(arg_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT})
  endif()
endfunction()

# sg_qt_test(NAME SOURCES ... LIBRARIES ... LABELS ...
#            [RUNS_PROGRAM] [ARTIFACTS] [INCLUDES dir...] and the options of sg_qt_test_entry)
# A test binary NAME built from SOURCES and its ctest entry of the same name.
# RUNS_PROGRAM: the test starts the real songguo-mic (SONGGUO_MIC_PATH), built
# first. ARTIFACTS: it keeps files under artifacts/ in the build folder
# (SONGGUO_ARTIFACT_DIR).
function(sg_qt_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "RUNS_PROGRAM;ARTIFACTS;MAY_SKIP" "PLATFORM;TIMEOUT"
                        "SOURCES;LIBRARIES;INCLUDES;LABELS;ENVIRONMENT")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "sg_qt_test(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
  if(arg_INCLUDES)
    target_include_directories(${name} PRIVATE ${arg_INCLUDES})
  endif()
  if(arg_RUNS_PROGRAM)
    target_compile_definitions(${name} PRIVATE SONGGUO_MIC_PATH="$<TARGET_FILE:songguo-mic>")
    add_dependencies(${name} songguo-mic)
  endif()
  if(arg_ARTIFACTS)
    target_compile_definitions(${name} PRIVATE SONGGUO_ARTIFACT_DIR="${CMAKE_BINARY_DIR}/artifacts")
  endif()
  set(entry LABELS ${arg_LABELS})
  foreach(option PLATFORM TIMEOUT)
    if(arg_${option})
      list(APPEND entry ${option} ${arg_${option}})
    endif()
  endforeach()
  if(arg_ENVIRONMENT)
    list(APPEND entry ENVIRONMENT ${arg_ENVIRONMENT})
  endif()
  if(arg_MAY_SKIP)
    list(APPEND entry MAY_SKIP)
  endif()
  sg_qt_test_entry(${name} COMMAND ${name} ${entry})
endfunction()
