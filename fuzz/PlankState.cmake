# The fuzz target of a plank's whole stored state among its partners
# (fuzz_plankstate): the add-on's core with the stand-in host in process, built
# with the fuzz flags. It needs the rest of the tree, its packages and the tests'
# support (tests/support: the core's, the plank model's and the operations').
if(SPARVIK_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  if(CMAKE_SOURCE_DIR STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    find_package(PkgConfig REQUIRED)
    find_package(Threads REQUIRED)
    find_package(GTest REQUIRED)
    find_package(Boost REQUIRED)
    pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.1-c++)
    pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet-float64)
    pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
    pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
    foreach(dir platform/geometry3d platform/spreadsheet platform/acapi platform/testhost foundation/geometry
                kl/ui kl/host kl/lua core plank operations)
      add_subdirectory(${SPARVIK_ROOT}/${dir} ${dir})
    endforeach()
  endif()
  add_executable(fuzz_plankstate FuzzPlankState.cpp ${SPARVIK_ROOT}/tests/support/plank/WallPlates.cpp
                                 ${SPARVIK_ROOT}/tests/support/operations/HouseSteps.cpp)
  target_include_directories(fuzz_plankstate PRIVATE ${SPARVIK_ROOT}/tests/support/core ${SPARVIK_ROOT}/tests/support/plank
                           ${SPARVIK_ROOT}/tests/support/operations)
  target_link_libraries(fuzz_plankstate PRIVATE sp_operations sp_testhost GTest::gtest sparvik_warnings)
  # The tree's data and resource folders, for a build whose project is fuzz/ alone.
  target_compile_definitions(fuzz_plankstate PRIVATE SPARVIK_TREE="${SPARVIK_ROOT}"
                             SPARVIK_WALL_RULES="${SPARVIK_ROOT}/tests/support/operations/WallRules.xml")
  target_link_options(fuzz_plankstate PRIVATE -fsanitize=fuzzer)
endif()
