# Helpers shared by every folder's CMakeLists.

# sparvik_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2)
# One GoogleTest executable, run by ctest under its own name. Tests run with
# the working directory set to the build folder; SPARVIK_SOURCE_DIR points at the
# source tree for test data.
function(sparvik_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock sparvik_warnings)
  target_compile_definitions(${name} PRIVATE SPARVIK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()
