# The include half of the layering check (see cmake/Layering.cmake), run as
#   cmake -DMANIFEST=<manifest.cmake> -P LayeringCheck.cmake
# For every #include "x" or <x> in a library's files: a header found beside the
# including file is the library's own; otherwise the library whose include folder
# holds x owns it, and that must be the library itself or one it links, and never
# one of a higher layer (LAYER_<lib>_RANK, where the manifest gives ranks). A header
# no library of ours holds (the C++ library, Lua, CGAL, ...) is not ours to check.
# Prints one line per stray include and fails when there is any.
cmake_minimum_required(VERSION 3.20)
if(NOT MANIFEST)
  message(FATAL_ERROR "LayeringCheck: -DMANIFEST=<file> is missing")
endif()
include(${MANIFEST})

# Lines of the libraries' files that match LINE_REGEX, as "  <file>: <line>" rows in
# OUT_REPORT and their count in OUT_COUNT. Only files whose text holds FILE_REGEX are
# split into lines, and only files whose path (from the root) matches PATH_REGEX, when
# one is given. With STRIP_COMMENTS a line's // comment is no code and is not matched.
function(sp_scan_code_lines LINE_REGEX FILE_REGEX PATH_REGEX STRIP_COMMENTS OUT_COUNT OUT_REPORT)
  # Further arguments: lines not to report, each "file|line" (the line stripped, its
  # blanks run together).
  set(exempt ${ARGN})
  set(count 0)
  set(found "")
  foreach(lib IN LISTS LAYER_LIBRARIES)
    foreach(file IN LISTS LAYER_${lib}_FILES)
      if(NOT EXISTS ${file})
        continue()
      endif()
      file(RELATIVE_PATH rel ${LAYER_ROOT} ${file})
      if(PATH_REGEX AND NOT rel MATCHES "${PATH_REGEX}")
        continue()
      endif()
      file(READ ${file} text)
      if(NOT text MATCHES "${FILE_REGEX}")
        continue()
      endif()
      # One list item per line: the characters that would join or split items go.
      string(REGEX REPLACE "[][;\\]" " " text "${text}")
      string(REPLACE "\n" ";" lines "${text}")
      foreach(line IN LISTS lines)
        if(STRIP_COMMENTS)
          string(REGEX REPLACE "//.*$" "" line "${line}")
        endif()
        if(line MATCHES "${LINE_REGEX}")
          string(STRIP "${line}" line)
          if(exempt)
            string(REGEX REPLACE "[ \t]+" " " normalized "${line}")
            if("${rel}|${normalized}" IN_LIST exempt)
              continue()
            endif()
          endif()
          string(APPEND found "  ${rel}: ${line}\n")
          math(EXPR count "${count} + 1")
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(${OUT_COUNT} ${count} PARENT_SCOPE)
  set(${OUT_REPORT} "${found}" PARENT_SCOPE)
endfunction()

set(strays 0)
set(report "")
foreach(lib IN LISTS LAYER_LIBRARIES)
  set(own_and_linked ${lib} ${LAYER_${lib}_LINKS})
  foreach(file IN LISTS LAYER_${lib}_FILES)
    if(NOT EXISTS ${file})
      continue()
    endif()
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    get_filename_component(here ${file} DIRECTORY)
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "include[ \t]*[\"<]([^\">]+)[\">]")
        continue()
      endif()
      set(header ${CMAKE_MATCH_1})
      if(EXISTS ${here}/${header})
        continue()
      endif()
      # The library's own folders first, so a private header of another library
      # with the same name never shadows its own.
      set(owner "")
      foreach(other IN LISTS lib LAYER_LIBRARIES)
        foreach(dir IN LISTS LAYER_${other}_INCLUDES)
          if(EXISTS ${dir}/${header})
            set(owner ${other})
            break()
          endif()
        endforeach()
        if(owner)
          break()
        endif()
      endforeach()
      if(owner AND NOT owner IN_LIST own_and_linked)
        file(RELATIVE_PATH rel ${LAYER_ROOT} ${file})
        string(APPEND report "  ${rel}: ${header} belongs to ${owner}, which ${lib} does not link\n")
        math(EXPR strays "${strays} + 1")
      elseif(owner AND NOT owner STREQUAL lib AND DEFINED LAYER_${lib}_RANK AND DEFINED LAYER_${owner}_RANK
             AND LAYER_${owner}_RANK GREATER LAYER_${lib}_RANK)
        file(RELATIVE_PATH rel ${LAYER_ROOT} ${file})
        string(APPEND report "  ${rel}: ${header} belongs to ${owner} of the higher layer ${LAYER_${owner}_LAYER}, "
                             "above ${lib}'s layer ${LAYER_${lib}_LAYER}\n")
        math(EXPR strays "${strays} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(strays GREATER 0)
  message(FATAL_ERROR "layering: ${strays} include(s) outside the declared dependencies "
                      "(declare them in CMake and in docs/architecture.md, or remove them):\n${report}")
endif()

# The kinds' codes: a machining kind (McKinds.def) and an operation kind (OpKinds.def,
# both in the plank model's Plank/) are dispatched on only by the code those lists generate,
# so no library has a `case` on a machining code (by number or McCode::) or on an
# operation code (kOp<Name>). Where a kind behaves differently, the difference is
# the kind's class or a column of its list.
set(kind_defs "")
foreach(lib IN LISTS LAYER_LIBRARIES)
  foreach(dir IN LISTS LAYER_${lib}_INCLUDES)
    file(GLOB defs ${dir}/*/McKinds.def ${dir}/*/OpKinds.def)
    list(APPEND kind_defs ${defs})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES kind_defs)
set(kind_codes "McCode::[A-Za-z0-9_]+")
set(mc_numbers "")
set(op_names "")
foreach(def IN LISTS kind_defs)
  file(STRINGS ${def} rows REGEX "^SP_(MC_CODE|OP_KIND)\\(")
  foreach(row IN LISTS rows)
    if(row MATCHES "^SP_MC_CODE\\(([0-9]+),")
      string(APPEND kind_codes "|${CMAKE_MATCH_1}")
      list(APPEND mc_numbers ${CMAKE_MATCH_1})
    elseif(row MATCHES "^SP_OP_KIND\\([0-9]+, *([A-Za-z0-9_]+),")
      string(APPEND kind_codes "|kOp${CMAKE_MATCH_1}")
      list(APPEND op_names kOp${CMAKE_MATCH_1})
    endif()
  endforeach()
endforeach()
sp_scan_code_lines("(^|[^A-Za-z0-9_])case[ \t]+(${kind_codes})[ \t]*:" "case[ \t]" "" OFF
                   kind_cases report)
if(kind_cases GREATER 0)
  message(FATAL_ERROR "layering: ${kind_cases} case(s) on a machining or operation code outside the kind "
                      "lists (give the kind's class or its list the difference):\n${report}")
endif()

# Nor does a function test a thing's kind against two or more different codes
# (`mc.Is(McCode::Groove) || mc.Is(McCode::Drill)`, `type == kOpTenon ... type ==
# kOpLap`, `TypeCode() == 301`): such a chain is a per-kind fact outside the lists,
# and belongs in the kind's descriptor or class. A single test (a filter on one kind)
# is no chain. A function is what lies between two lines that start with "}" (the
# code's layout puts a function's closing brace there).
# One pattern per form (a regular expression here holds few groups).
set(kind_tests "Is\\([ \t]*McCode::[A-Za-z0-9_]+[ \t]*\\)"
               "[=!]=[ \t]*(int[ \t]*\\()?McCode::[A-Za-z0-9_]+"
               "McCode::[A-Za-z0-9_]+\\)?[ \t]*[=!]=")
if(op_names)
  list(JOIN op_names "|" op_alternatives)
  list(APPEND kind_tests "[=!]=[ \t]*(${op_alternatives})([^A-Za-z0-9_]|$)" "(${op_alternatives})[ \t]*[=!]=")
endif()
if(mc_numbers)
  list(JOIN mc_numbers "|" mc_alternatives)
  list(APPEND kind_tests "TypeCode\\(\\)[ \t]*[=!]=[ \t]*(${mc_alternatives})([^0-9]|$)")
endif()
set(kind_chains 0)
set(report "")
foreach(lib IN LISTS LAYER_LIBRARIES)
  foreach(file IN LISTS LAYER_${lib}_FILES)
    if(NOT EXISTS ${file} OR NOT file MATCHES "\\.(cpp|hpp|h)$")
      continue()
    endif()
    file(READ ${file} text)
    if(NOT text MATCHES "McCode::|kOp|TypeCode")
      continue()
    endif()
    file(RELATIVE_PATH rel ${LAYER_ROOT} ${file})
    string(REGEX REPLACE "[][;\\]" " " text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    list(APPEND lines "}")  # the file's end closes its last piece
    set(codes "")
    set(found "")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "//.*$" "" code "${line}")
      set(tests "")
      foreach(pattern IN LISTS kind_tests)
        string(REGEX MATCHALL "${pattern}" more "${code}")
        list(APPEND tests ${more})
      endforeach()
      if(tests)
        foreach(t IN LISTS tests)
          if(t MATCHES "(McCode::[A-Za-z0-9_]+|kOp[A-Za-z0-9_]+)")
            list(APPEND codes ${CMAKE_MATCH_1})
          elseif(t MATCHES "([0-9]+)[^0-9]*$")
            list(APPEND codes ${CMAKE_MATCH_1})
          endif()
        endforeach()
        string(STRIP "${code}" code)
        string(APPEND found "  ${rel}: ${code}\n")
      endif()
      if(line MATCHES "^}")
        list(REMOVE_DUPLICATES codes)
        list(LENGTH codes distinct)
        if(distinct GREATER 1)
          string(APPEND report "${found}")
          math(EXPR kind_chains "${kind_chains} + 1")
        endif()
        set(codes "")
        set(found "")
      endif()
    endforeach()
  endforeach()
endforeach()
if(kind_chains GREATER 0)
  message(FATAL_ERROR "layering: ${kind_chains} function(s) testing two or more machining or operation kinds "
                      "outside the kind lists (give the kinds a column of their list or the difference to "
                      "their class):\n${report}")
endif()

# Fails the check when a code line of a file under PATH_REGEX matches LINE_REGEX
# (see sp_scan_code_lines; comments are not code): "layering: <count> <WHAT>
# (<HOW>):" and the lines. Further arguments: the exempt lines.
function(sp_refuse_code_lines LINE_REGEX FILE_REGEX PATH_REGEX WHAT HOW)
  sp_scan_code_lines("${LINE_REGEX}" "${FILE_REGEX}" "${PATH_REGEX}" ON count report ${ARGN})
  if(count GREATER 0)
    message(FATAL_ERROR "layering: ${count} ${WHAT} (${HOW}):\n${report}")
  endif()
endfunction()

# A library of the context-only list (LAYER_CONTEXT_ONLY: folders from the root)
# takes the command context or the services as a parameter: no file of it calls
# Settings(), GetOpEnvX, CFrameOpEnv::Newest, GetElemX or GetPlankX. A member of that
# name (page.Settings(), list.GetElemX(i, record)) and a comment are not such calls,
# nor a line of LAYER_CONTEXT_EXEMPT ("file|line", that one line of that one file).
if(LAYER_CONTEXT_ONLY)
  list(JOIN LAYER_CONTEXT_ONLY "|" context_folders)
  sp_refuse_code_lines("(^|[^A-Za-z0-9_.>])(GetOpEnvX|GetElemX|GetPlankX)[ \t]*\\(|CFrameOpEnv[ \t]*::[ \t]*Newest[ \t]*\\(|(^|[^A-Za-z0-9_.>:]|[^A-Za-z0-9_]::)Settings[ \t]*\\([ \t]*\\)"
                       "GetOpEnvX|GetElemX|GetPlankX|Newest|Settings" "^(${context_folders})/"
                       "ambient call(s) in a library that takes the command context"
                       "hand the function the CFrameCmdContext or the CFrameServices it needs"
                       ${LAYER_CONTEXT_EXEMPT})

  # Nor does such a library read the services out of the program's registry
  # (Program().Services()): that is the settings' services reached for by another
  # name. The registry's entries (Program().Get<T>()) are state the module owns and
  # stay; the same exempt lines apply.
  sp_refuse_code_lines("(^|[^A-Za-z0-9_.>:]|[^A-Za-z0-9_]::)Program[ \t]*\\([ \t]*\\)[ \t]*\\.[ \t]*Services[ \t]*\\("
                       "Services" "^(${context_folders})/"
                       "read(s) of the services through the program registry in a library that takes the command context"
                       "hand the function the CFrameServices of its caller, or of the page, dialog or data file that holds them"
                       ${LAYER_CONTEXT_EXEMPT})

  # Nor does such a library open a command environment without naming the services
  # it runs over: the environment made without them (CFrameOpEnv env; env(true);
  # CreateIfNone(owner, true)) takes the settings' own inside the plank model, the
  # same ambient call one layer down. (The scan has turned semicolons into blanks.)
  sp_refuse_code_lines("(^|[^A-Za-z0-9_:])CFrameOpEnv[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*($|\\([ \t]*(true|false)?[ \t]*\\))|CFrameOpEnv[ \t]*>?[ \t]*\\([ \t]*(true|false)?[ \t]*\\)|CreateIfNone[ \t]*\\([ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]*,[ \t]*(true|false)[ \t]*\\)"
                       "CFrameOpEnv" "^(${context_folders})/"
                       "command environment(s) opened without their services in a library that takes the command context"
                       "hand the environment the CFrameServices of the caller"
                       ${LAYER_CONTEXT_EXEMPT})
endif()

# The operations are handed the planks and the container they work on (a plank
# list knows its container): no file under operations/ reaches for the ambient
# environment through GetOpEnvX. Comments are not calls.
sp_refuse_code_lines("(^|[^A-Za-z0-9_])GetOpEnvX[ \t]*\\(" "GetOpEnvX" "^operations/"
                     "call(s) of GetOpEnvX under operations/" "hand the operation its plank list or container instead")

message(STATUS "layering: every include stays within its library's declared dependencies, no case or "
               "chain of tests dispatches on a kind's code outside its list, no context-only library and "
               "no operation reaches for the environment, and no context-only library reads the services "
               "through the program registry")
