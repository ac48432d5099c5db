# The fuzz targets of the host library's readers of outside files: the project file
# (fuzz_projectfile) and library-part files (fuzz_libpart); the host library built
# with the fuzz flags, and its internal headers.
if(SPARVIK_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  foreach(dir platform/records platform/api platform/dg platform/host)
    add_subdirectory(${SPARVIK_ROOT}/${dir} ${dir})
  endforeach()
  add_executable(fuzz_projectfile FuzzProjectFile.cpp)
  target_include_directories(fuzz_projectfile PRIVATE ${SPARVIK_ROOT}/platform/host/src)
  target_link_libraries(fuzz_projectfile PRIVATE sp_host sparvik_warnings)
  target_link_options(fuzz_projectfile PRIVATE -fsanitize=fuzzer)
  # The library-part file reader (fuzz_libpart), seeded with the data folder's parts.
  add_executable(fuzz_libpart FuzzLibPart.cpp)
  target_include_directories(fuzz_libpart PRIVATE ${SPARVIK_ROOT}/platform/host/src)
  target_link_libraries(fuzz_libpart PRIVATE sp_host sparvik_warnings)
  target_link_options(fuzz_libpart PRIVATE -fsanitize=fuzzer)
endif()
