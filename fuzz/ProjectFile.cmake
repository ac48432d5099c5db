# The project file reader's fuzz target (fuzz_projectfile): the host library, built
# with the fuzz flags, and its internal headers.
if(SPARVIK_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  foreach(dir platform/records platform/api platform/host)
    add_subdirectory(${SPARVIK_ROOT}/${dir} ${dir})
  endforeach()
  add_executable(fuzz_projectfile FuzzProjectFile.cpp)
  target_include_directories(fuzz_projectfile PRIVATE ${SPARVIK_ROOT}/platform/host/src)
  target_link_libraries(fuzz_projectfile PRIVATE sp_host sparvik_warnings)
  target_link_options(fuzz_projectfile PRIVATE -fsanitize=fuzzer)
endif()
