# The window's tests are Qt Test classes, one ctest entry each (Qt Test has
# no per-case discovery like GoogleTest's). These functions give every such
# entry the same properties from the same few words.
#
# Most classes share a binary with others of their kind: a group binary
# (sg_qt_test_group) holds several test files in a few unity batches, so that
# the Qt and Qt Test headers are parsed a few times instead of once per test
# and a few binaries are linked instead of one per test. Its first argument
# names the class to run (alone in the process, as in a binary of its own);
# the arguments after it are Qt Test's. A test file in a group ends with
# SG_QTEST_MAIN(Class) or SG_QTEST_GUILESS_MAIN(Class) (tests/support/
# QtTestGroup.h) in place of Qt's QTEST_MAIN, and keeps its file-local
# helpers and its class in a namespace of its own, since the files of a
# batch share one translation unit. A new test is one sg_qt_test call:
#   sg_qt_test(app_foo_tests GROUP app_window_group SOURCES FooTest.cpp
#              LIBRARIES sg_test_support_qt LABELS qt PLATFORM offscreen)
# Everything a group's binary links or defines is seen by all of its tests
# (a leak suppression, a module beside it): a test that must not see it goes
# to another group.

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

# sg_qt_test_group(GROUP [SOURCES ...])
# A binary GROUP for the tests that name it, with the main that picks a class
# and SOURCES of the whole binary (its one leak suppression, for example).
function(sg_qt_test_group group)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "sg_qt_test_group(${group}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  add_executable(${group} ${CMAKE_SOURCE_DIR}/tests/support/QtTestGroup.cpp ${arg_SOURCES})
endfunction()

# sg_qt_test(NAME [GROUP group] SOURCES ... LIBRARIES ... LABELS ...
#            [RUNS_PROGRAM] [ARTIFACTS] [INCLUDES dir...] and the options of sg_qt_test_entry)
# A ctest entry NAME for the test class of the first of SOURCES (FooTest.cpp:
# FooTest). With GROUP, SOURCES go into that group's binary and the entry
# runs the class there; without, NAME is a binary of its own (QTEST_MAIN).
# RUNS_PROGRAM: the test starts the real songguo-mic (SONGGUO_MIC_PATH), built
# first. ARTIFACTS: it keeps files under artifacts/ in the build folder
# (SONGGUO_ARTIFACT_DIR).
function(sg_qt_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "RUNS_PROGRAM;ARTIFACTS;MAY_SKIP" "GROUP;PLATFORM;TIMEOUT"
                        "SOURCES;LIBRARIES;INCLUDES;LABELS;ENVIRONMENT")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "sg_qt_test(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(arg_GROUP)
    if(NOT TARGET ${arg_GROUP})
      message(FATAL_ERROR "sg_qt_test(${name}): no group ${arg_GROUP} (sg_qt_test_group)")
    endif()
    set(binary ${arg_GROUP})
    list(GET arg_SOURCES 0 first_source)
    get_filename_component(class ${first_source} NAME_WE)
    target_sources(${binary} PRIVATE ${arg_SOURCES})
    set(command ${binary} ${class})
  else()
    set(binary ${name})
    add_executable(${binary} ${arg_SOURCES})
    set(command ${binary})
  endif()
  target_link_libraries(${binary} PRIVATE ${arg_LIBRARIES})
  if(arg_INCLUDES)
    target_include_directories(${binary} PRIVATE ${arg_INCLUDES})
  endif()
  if(arg_RUNS_PROGRAM)
    target_compile_definitions(${binary} PRIVATE SONGGUO_MIC_PATH="$<TARGET_FILE:songguo-mic>")
    add_dependencies(${binary} songguo-mic)
  endif()
  if(arg_ARTIFACTS)
    target_compile_definitions(${binary} PRIVATE SONGGUO_ARTIFACT_DIR="${CMAKE_BINARY_DIR}/artifacts")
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
  sg_qt_test_entry(${name} COMMAND ${command} ${entry})
endfunction()
