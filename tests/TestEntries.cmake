# A test program whose tests together run long is run as several ctest entries, each
# a group of its tests (a GoogleTest filter), so that the groups run side by side and
# each entry's time shows where the suite's time goes. The program's own entry (the
# one sparvik_test adds) runs every test no group names, so a test added later runs
# there unless a group takes it.
#
# sparvik_test_entry(<program> <suffix> TESTS <Suite.Test or Suite.*>...
#                    [TIMEOUT <seconds>] [ENVIRONMENT <var=value>...]
#                    [FIXTURES_SETUP <fixture>] [FIXTURES_REQUIRED <fixture>])
# adds the entry <program>_<suffix>: the tests named, less those an earlier entry of
# the program took (so a test's own entry comes before its suite's "Suite.*"). An
# entry that runs no test fails, so that a renamed test cannot leave it silently empty.
function(sparvik_test_entry program suffix)
  cmake_parse_arguments(E "" "TIMEOUT;FIXTURES_SETUP;FIXTURES_REQUIRED" "TESTS;ENVIRONMENT" ${ARGN})
  if(NOT E_TESTS OR E_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "sparvik_test_entry(${program} ${suffix}): TESTS missing or unknown arguments "
                        "'${E_UNPARSED_ARGUMENTS}'")
  endif()
  if(NOT E_TIMEOUT)
    set(E_TIMEOUT 600)
  endif()
  list(JOIN E_TESTS ":" filter)
  get_property(taken GLOBAL PROPERTY _SPARVIK_GROUPED_${program})
  if(taken)
    list(JOIN taken ":" taken)
    string(APPEND filter "-${taken}")
  endif()
  set(name ${program}_${suffix})
  add_test(NAME ${name} COMMAND ${program})
  set(env "GTEST_FILTER=${filter}" ${E_ENVIRONMENT})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${E_TIMEOUT} ENVIRONMENT "${env}"
                                          FAIL_REGULAR_EXPRESSION "Running 0 tests from")
  if(E_FIXTURES_SETUP)
    set_tests_properties(${name} PROPERTIES FIXTURES_SETUP ${E_FIXTURES_SETUP})
  endif()
  if(E_FIXTURES_REQUIRED)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED ${E_FIXTURES_REQUIRED})
  endif()
  # The program's own entry leaves out every group's tests.
  set_property(GLOBAL APPEND PROPERTY _SPARVIK_GROUPED_${program} ${E_TESTS})
  get_property(grouped GLOBAL PROPERTY _SPARVIK_GROUPED_${program})
  list(JOIN grouped ":" grouped)
  set_tests_properties(${program} PROPERTIES ENVIRONMENT "GTEST_FILTER=-${grouped}")
endfunction()

# A fault sweep too long for one entry runs in shards: a parameterised test whose
# parameter is the shard (instantiated as "Shards", SpTest::SweepShards).
#
# sparvik_test_shards(<program> <suffix> TEST <Suite.Test> SHARDS <n> [TIMEOUT <seconds>])
# adds the entries <program>_<suffix>_<i> for i from 0 to n - 1, each running
# Shards/<Suite.Test>/<i>. The test checks n against its own count of shards, so the
# entries and the test cannot split the sweep differently.
function(sparvik_test_shards program suffix)
  cmake_parse_arguments(S "" "TEST;SHARDS;TIMEOUT" "" ${ARGN})
  if(NOT S_TEST OR NOT S_SHARDS OR S_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "sparvik_test_shards(${program} ${suffix}): TEST or SHARDS missing or unknown arguments "
                        "'${S_UNPARSED_ARGUMENTS}'")
  endif()
  set(timeout)
  if(S_TIMEOUT)
    set(timeout TIMEOUT ${S_TIMEOUT})
  endif()
  math(EXPR last "${S_SHARDS} - 1")
  foreach(shard RANGE ${last})
    sparvik_test_entry(${program} ${suffix}_${shard} TESTS Shards/${S_TEST}/${shard} ${timeout}
                       ENVIRONMENT SP_TEST_SWEEP_SHARDS=${S_SHARDS})
  endforeach()
endfunction()
