# add_dialclock_test(<binary>
#     SOURCES <file>...                  the test binary's sources
#     [LIBRARIES <library>...]           linked privately
#     [INCLUDES <folder>...]             private include folders
#     [DEFINITIONS <name>=<value>...]    private compile definitions
#     [RUNS <target>...]                 programs the tests start: built before the binary
#     [PREFIX <text>]                    put before the name of every test found in the binary
#     [PROPERTIES <name> <value>...]     ctest properties of every test
#     [APART <filter> APART_PROPERTIES <name> <value>...]
#                                        the GoogleTest cases the filter matches, with properties
#                                        of their own instead of PROPERTIES
#     [TEST <test name> COMMAND <program> <argument>...])
#                                        one test that runs this command, instead of the
#                                        GoogleTest cases found in the binary
function(add_dialclock_test binary)
  cmake_parse_arguments(PARSE_ARGV 1 test "" "PREFIX;APART;TEST"
                        "SOURCES;LIBRARIES;INCLUDES;DEFINITIONS;RUNS;PROPERTIES;APART_PROPERTIES;COMMAND")
  if(test_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "add_dialclock_test(${binary}): unknown arguments ${test_UNPARSED_ARGUMENTS}")
  endif()

  add_executable(${binary} ${test_SOURCES})
  target_link_libraries(${binary} PRIVATE ${test_LIBRARIES})
  target_include_directories(${binary} PRIVATE ${test_INCLUDES})
  target_compile_definitions(${binary} PRIVATE ${test_DEFINITIONS})
  if(test_RUNS)
    add_dependencies(${binary} ${test_RUNS})
  endif()

  if(DEFINED test_TEST)
    add_test(NAME ${test_TEST} COMMAND ${test_COMMAND})
    if(test_PROPERTIES)
      set_tests_properties(${test_TEST} PROPERTIES ${test_PROPERTIES})
    endif()
    return()
  endif()

  set(discovery)
  if(DEFINED test_PREFIX)
    list(APPEND discovery TEST_PREFIX ${test_PREFIX})
  endif()
  if(test_PROPERTIES)
    set(properties PROPERTIES ${test_PROPERTIES})
  endif()
  if(DEFINED test_APART)
    gtest_discover_tests(${binary} ${discovery} TEST_FILTER "-${test_APART}" ${properties})
    gtest_discover_tests(${binary} ${discovery} TEST_FILTER "${test_APART}" PROPERTIES ${test_APART_PROPERTIES})
  else()
    gtest_discover_tests(${binary} ${discovery} ${properties})
  endif()
endfunction()
