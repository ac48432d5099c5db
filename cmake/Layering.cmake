# The layering check: docs/architecture.md's table of allowed dependencies, enforced.
#
# At configure time (sparvik_check_layering, called once every library exists):
# - every library and program of platform/, foundation/, kl/, the add-on subsystems
#   and app/ is listed in the table;
# - a library links (PUBLIC, PRIVATE or INTERFACE) only libraries of ours that the
#   table allows it;
# - the table itself runs one way: an allowed dependency lies in the same layer or a
#   lower one (platform < foundation < kl < add-on subsystems), and app/ uses
#   platform/ only.
# At test time (the ctest test "layering", cmake/LayeringCheck.cmake): every
# #include of a library's sources and headers that names a header of one of our
# libraries names its own or one of a library it links itself: a header reached only
# through another library's links is an undeclared use.

set(SPARVIK_LAYER_TABLE ${PROJECT_SOURCE_DIR}/docs/architecture.md)

# The table: lines "    <library>: <dependency> ..." between the markers
# "<!-- layering table -->" and "<!-- end of layering table -->"; a line of names
# alone, indented further, continues the entry above it.
function(_sparvik_read_layer_table out_names)
  file(STRINGS ${SPARVIK_LAYER_TABLE} lines)
  set(inside FALSE)
  set(names)
  set(name "")
  foreach(line IN LISTS lines)
    if(line MATCHES "<!-- layering table -->")
      set(inside TRUE)
    elseif(line MATCHES "<!-- end of layering table -->")
      set(inside FALSE)
    elseif(inside AND line MATCHES "^    ([A-Za-z0-9_.-]+):(.*)$")
      set(name ${CMAKE_MATCH_1})
      string(STRIP "${CMAKE_MATCH_2}" deps)
      separate_arguments(deps UNIX_COMMAND "${deps}")
      list(APPEND names ${name})
      set(allowed_${name} ${deps})
    elseif(inside AND name AND line MATCHES "^     +([A-Za-z0-9_. -]+)$")
      string(STRIP "${CMAKE_MATCH_1}" deps)
      separate_arguments(deps UNIX_COMMAND "${deps}")
      list(APPEND allowed_${name} ${deps})
    elseif(inside AND NOT line STREQUAL "")
      message(FATAL_ERROR "layering: cannot read this line of ${SPARVIK_LAYER_TABLE}'s table: \"${line}\"")
    endif()
  endforeach()
  if(NOT names)
    message(FATAL_ERROR "layering: no table of allowed dependencies in ${SPARVIK_LAYER_TABLE}")
  endif()
  foreach(n IN LISTS names)
    set(SPARVIK_ALLOWED_${n} ${allowed_${n}} PARENT_SCOPE)
  endforeach()
  set(${out_names} ${names} PARENT_SCOPE)
endfunction()

# Targets defined in dir and below.
function(_sparvik_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _sparvik_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# 0 platform, 1 foundation, 2 kl, 3 add-on subsystems, 4 app.
function(_sparvik_layer target out)
  get_target_property(dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
  string(REGEX REPLACE "/.*" "" top "${rel}")
  if(top STREQUAL "platform")
    set(rank 0)
  elseif(top STREQUAL "foundation")
    set(rank 1)
  elseif(top STREQUAL "kl")
    set(rank 2)
  elseif(top STREQUAL "app")
    set(rank 4)
  else()
    set(rank 3)
  endif()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

# Absolute include folders a target names as its own (PUBLIC, PRIVATE or INTERFACE).
function(_sparvik_own_includes target out)
  set(dirs)
  foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
    get_target_property(value ${target} ${property})
    if(value)
      foreach(d IN LISTS value)
        if(NOT d MATCHES "\\$<" AND d MATCHES "^${PROJECT_SOURCE_DIR}/")
          list(APPEND dirs ${d})
        endif()
      endforeach()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

# The files whose includes count for a target: its sources, the headers beside them
# and the headers under its own include folders.
function(_sparvik_checked_files target includes out)
  set(files)
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    foreach(s IN LISTS sources)
      if(NOT IS_ABSOLUTE ${s})
        set(s ${dir}/${s})
      endif()
      list(APPEND files ${s})
      get_filename_component(sdir ${s} DIRECTORY)
      file(GLOB beside ${sdir}/*.hpp ${sdir}/*.h ${sdir}/*.def)
      list(APPEND files ${beside})
    endforeach()
  endif()
  foreach(d IN LISTS includes)
    file(GLOB_RECURSE headers ${d}/*.hpp ${d}/*.h ${d}/*.def)
    list(APPEND files ${headers})
  endforeach()
  list(REMOVE_DUPLICATES files)
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(sparvik_check_layering)
  _sparvik_read_layer_table(listed)
  set(checked)
  foreach(dir platform foundation kl core plank operations elements boards script palettes elementtools mcdialogs
              demo module cladding drawings trusses foundationdrawings app)
    if(EXISTS ${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      _sparvik_targets_below(${PROJECT_SOURCE_DIR}/${dir} targets)
      list(APPEND checked ${targets})
    endif()
  endforeach()

  set(errors)
  foreach(t IN LISTS checked)
    if(NOT t IN_LIST listed)
      list(APPEND errors "${t} is not in the table of allowed dependencies")
    endif()
  endforeach()
  foreach(t IN LISTS listed)
    if(NOT TARGET ${t})
      continue()  # a library of a subsystem not built yet
    endif()
    _sparvik_layer(${t} rank)
    foreach(dep IN LISTS SPARVIK_ALLOWED_${t})
      if(NOT dep IN_LIST listed)
        list(APPEND errors "${t} is allowed ${dep}, which the table does not list")
      elseif(TARGET ${dep})
        _sparvik_layer(${dep} depRank)
        if((rank EQUAL 4 AND NOT (depRank EQUAL 0 OR depRank EQUAL 4)) OR
           (NOT rank EQUAL 4 AND depRank GREATER rank))
          list(APPEND errors "${t} is allowed ${dep} of a higher layer")
        endif()
      endif()
    endforeach()
    set(links)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(value ${t} ${property})
      if(value)
        list(APPEND links ${value})
      endif()
    endforeach()
    set(declared)
    foreach(dep IN LISTS links)
      if(dep IN_LIST checked AND NOT dep STREQUAL t)
        list(APPEND declared ${dep})
        if(NOT dep IN_LIST SPARVIK_ALLOWED_${t})
          list(APPEND errors "${t} links ${dep}, which the table does not allow it")
        endif()
      endif()
    endforeach()
    list(REMOVE_DUPLICATES declared)
    set(SPARVIK_DECLARED_${t} ${declared})
  endforeach()
  if(errors)
    list(JOIN errors "\n  " text)
    message(FATAL_ERROR "layering (docs/architecture.md):\n  ${text}")
  endif()

  # The manifest the include check reads.
  set(manifest "# Written by cmake/Layering.cmake; read by cmake/LayeringCheck.cmake.\n")
  string(APPEND manifest "set(LAYER_ROOT \"${PROJECT_SOURCE_DIR}\")\nset(LAYER_LIBRARIES ${checked})\n")
  foreach(t IN LISTS checked)
    _sparvik_own_includes(${t} includes)
    _sparvik_checked_files(${t} "${includes}" files)
    string(APPEND manifest "set(LAYER_${t}_INCLUDES \"${includes}\")\n"
                           "set(LAYER_${t}_LINKS \"${SPARVIK_DECLARED_${t}}\")\n"
                           "set(LAYER_${t}_FILES \"${files}\")\n")
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/layering/manifest.cmake "${manifest}")
  add_test(NAME layering
           COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/layering/manifest.cmake
                   -P ${PROJECT_SOURCE_DIR}/cmake/LayeringCheck.cmake)
endfunction()
