# The layering check: docs/architecture.md's table of allowed dependencies, enforced.
#
# At configure time (sparvik_check_layering, called once every library exists):
# - every library and program of platform/, foundation/, kl/, the add-on subsystems
#   and app/ is listed in the table;
# - a library links (PUBLIC, PRIVATE or INTERFACE) only libraries of ours that the
#   table allows it;
# - the table itself runs one way: an allowed dependency lies in the same layer or a
#   lower one (platform < foundation < kl < the add-on's layers, SPARVIK_ADDON_LAYERS
#   below), and app/ uses platform/ only; within one layer a library may be allowed
#   only libraries listed above it in the table, so no circle of dependencies forms.
# At test time (the ctest test "layering", cmake/LayeringCheck.cmake): every
# #include of a library's sources and headers that names a header of one of our
# libraries names its own or one of a library it links itself: a header reached only
# through another library's links is an undeclared use. A header of a library in a
# higher layer is refused even where a link would allow it. The same test refuses an
# ambient call (Settings(), GetOpEnvX, CFrameOpEnv::Newest, GetElemX, GetPlankX) or a
# read of the services through the program registry (Program().Services()) in a
# library of SPARVIK_CONTEXT_ONLY (but the lines SPARVIK_CONTEXT_EXEMPT names)
# and a test of two or more different machining or operation kinds in one function
# outside the kind lists. The test
# "layering_symbols" (cmake/SymbolCheck.py, over the built static libraries with
# nm) refuses a member defined outside the library that declares its class and a
# symbol a library uses that only a library it may not use defines.

set(SPARVIK_LAYER_TABLE ${PROJECT_SOURCE_DIR}/docs/architecture.md)

# The add-on's layers, lowest first: each entry is a layer's name and the folders
# that make it. A folder may be a sub-folder ("elements/types"): a library belongs to
# the layer of the longest listed folder that holds it. A folder of the add-on
# missing here is a configure error.
set(SPARVIK_ADDON_LAYERS
  "core:core"                                                    # the base services
  "plank:plank"                                                  # the plank model
  "operations:operations boards"
  "script:script"                                                # the script host and its requests
  "cladding:cladding"                                            # weatherboards: the model
  "elemtypes:elements/types"                                     # the element type catalogue
  "elements:elements"                                            # the element model
  "foundationdrawings:foundationdrawings"                        # the foundation model
  "drawings:drawings"                                            # drawings and listings
  "trusses:trusses"                                              # the truss model
  "palettes:palettes elementtools foundationdrawings/pages trusses/pages drawings/pages"
  "claddingpages:cladding/pages"                                # the weatherboard palette and page
  "mcdialogs:mcdialogs"                                          # the machining palette
  "module:module")

# The libraries that take the command context (Plank/CmdContext.hpp) or the services
# (Core/Services.hpp) as parameters and never reach for them: their folders, one per
# line. A library joins when it has converted.
set(SPARVIK_CONTEXT_ONLY
  core
  cladding
  drawings
  trusses
  foundationdrawings
  boards
  script
  mcdialogs
  elementtools
  palettes
  elements
  operations
  platform/system
  kl/host
  module)

# The ambient calls a context-only library may keep, each one line of code ("file|line",
# the line as written without its comment, semicolons and runs of blanks): the
# settings object's accessor itself, the program a process without the module makes
# over its services, the host's entries, which the host calls with nothing to
# hand down, and a member the pattern cannot tell from an ambient call.
set(SPARVIK_CONTEXT_EXEMPT
  "core/include/Core/FrameSettings.hpp|CFrameSettings& Settings()"
  "core/src/FrameSettings.cpp|CFrameSettings& Settings() {"
  "core/src/Program.cpp|static CFrameProgram program(Settings().Services())"
  "core/src/AddOnEntry.cpp|CFrameSettings& EntrySettings() { return Settings() }"
  # The element list's own member GetElemX (read the record at an index, throwing on
  # a host error), declared and defined: a name the pattern cannot tell from the
  # plank model's free GetElemX, which kl/ lies below and never sees.
  "kl/host/include/KlHost/ElemList.hpp|void GetElemX(std::size_t index, HostElementRecord& record) const"
  "kl/host/src/ElemList.cpp|void CElemListHolder::GetElemX(std::size_t index, HostElementRecord& record) const {")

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

# The rank of a target's layer: 0 platform, 1 foundation, 2 kl, 10 and up the
# add-on's layers in SPARVIK_ADDON_LAYERS' order (the longest listed folder holding
# the target's folder decides), 100 app. Also the layer's name.
set(_SPARVIK_APP_RANK 100)
function(_sparvik_layer target out)
  get_target_property(dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
  string(REGEX REPLACE "/.*" "" top "${rel}")
  set(name ${top})
  if(top STREQUAL "platform")
    set(rank 0)
  elseif(top STREQUAL "foundation")
    set(rank 1)
  elseif(top STREQUAL "kl")
    set(rank 2)
  elseif(top STREQUAL "app")
    set(rank ${_SPARVIK_APP_RANK})
  else()
    set(rank "")
    set(matched 0)
    set(i 10)
    foreach(layer IN LISTS SPARVIK_ADDON_LAYERS)
      string(REGEX REPLACE ":.*" "" layerName "${layer}")
      string(REGEX REPLACE "^[^:]*:" "" folders "${layer}")
      separate_arguments(folders UNIX_COMMAND "${folders}")
      foreach(folder IN LISTS folders)
        string(LENGTH "${folder}" length)
        if((rel STREQUAL folder OR rel MATCHES "^${folder}/") AND length GREATER matched)
          set(rank ${i})
          set(name ${layerName})
          set(matched ${length})
        endif()
      endforeach()
      math(EXPR i "${i} + 1")
    endforeach()
    if(rank STREQUAL "")
      message(FATAL_ERROR "layering: ${target}'s folder ${rel}/ is in no layer of SPARVIK_ADDON_LAYERS (cmake/Layering.cmake)")
    endif()
  endif()
  set(${out} ${rank} PARENT_SCOPE)
  set(${out}_NAME ${name} PARENT_SCOPE)
endfunction()

# The configure step's list of the add-on's layers, lowest first, with the libraries
# each holds.
function(_sparvik_report_addon_layers targets)
  set(lines)
  set(i 10)
  foreach(layer IN LISTS SPARVIK_ADDON_LAYERS)
    string(REGEX REPLACE ":.*" "" layerName "${layer}")
    set(held)
    foreach(t IN LISTS targets)
      _sparvik_layer(${t} rank)
      if(rank EQUAL i)
        list(APPEND held ${t})
      endif()
    endforeach()
    if(held)
      list(JOIN held " " heldText)
      list(APPEND lines "${layerName}: ${heldText}")
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
  list(JOIN lines "  <-  " text)
  message(STATUS "Add-on layers, lowest first: ${text}")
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
  foreach(dir platform foundation kl core plank operations boards script elements palettes elementtools mcdialogs
              module cladding drawings trusses foundationdrawings app)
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
    list(FIND listed ${t} position)
    foreach(dep IN LISTS SPARVIK_ALLOWED_${t})
      if(NOT dep IN_LIST listed)
        list(APPEND errors "${t} is allowed ${dep}, which the table does not list")
      elseif(TARGET ${dep})
        _sparvik_layer(${dep} depRank)
        list(FIND listed ${dep} depPosition)
        if((rank EQUAL _SPARVIK_APP_RANK AND NOT (depRank EQUAL 0 OR depRank EQUAL _SPARVIK_APP_RANK)) OR
           (NOT rank EQUAL _SPARVIK_APP_RANK AND depRank GREATER rank))
          list(APPEND errors "${t} is allowed ${dep} of a higher layer")
        elseif(rank GREATER_EQUAL 10 AND depRank EQUAL rank AND NOT depPosition LESS position)
          list(APPEND errors "${t} is allowed ${dep} of its own layer listed after it (a circle could form)")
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
  string(APPEND manifest "set(LAYER_ROOT \"${PROJECT_SOURCE_DIR}\")\nset(LAYER_LIBRARIES ${checked})\n"
                         "set(LAYER_CONTEXT_ONLY ${SPARVIK_CONTEXT_ONLY})\n")
  string(APPEND manifest "set(LAYER_CONTEXT_EXEMPT")
  foreach(exempt IN LISTS SPARVIK_CONTEXT_EXEMPT)
    string(APPEND manifest " \"${exempt}\"")
  endforeach()
  string(APPEND manifest ")\n")
  foreach(t IN LISTS checked)
    _sparvik_own_includes(${t} includes)
    _sparvik_checked_files(${t} "${includes}" files)
    _sparvik_layer(${t} rank)
    string(APPEND manifest "set(LAYER_${t}_INCLUDES \"${includes}\")\n"
                           "set(LAYER_${t}_LINKS \"${SPARVIK_DECLARED_${t}}\")\n"
                           "set(LAYER_${t}_RANK ${rank})\n"
                           "set(LAYER_${t}_LAYER ${rank_NAME})\n"
                           "set(LAYER_${t}_FILES \"${files}\")\n")
  endforeach()
  _sparvik_report_addon_layers("${checked}")
  file(WRITE ${PROJECT_BINARY_DIR}/layering/manifest.cmake "${manifest}")
  add_test(NAME layering
           COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/layering/manifest.cmake
                   -P ${PROJECT_SOURCE_DIR}/cmake/LayeringCheck.cmake)

  # The manifest the symbol check reads: the static libraries in the table's order.
  set(symbols "")
  foreach(t IN LISTS listed)
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "STATIC_LIBRARY")
      continue()
    endif()
    _sparvik_layer(${t} rank)
    _sparvik_own_includes(${t} includes)
    _sparvik_checked_files(${t} "${includes}" files)
    string(APPEND symbols "lib\t${t}\t${rank}\t${rank_NAME}\t$<TARGET_FILE:${t}>\n")
    foreach(f IN LISTS files)
      string(APPEND symbols "file\t${t}\t${f}\n")
    endforeach()
  endforeach()
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/layering/symbols.txt CONTENT "${symbols}")
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME layering_symbols
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/SymbolCheck.py
                   ${PROJECT_BINARY_DIR}/layering/symbols.txt)
endfunction()

