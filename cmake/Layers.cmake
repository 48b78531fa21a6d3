# One static library per folder, each compiled with only the headers it may
# include, so that an include across the layers fails the build.
#
# Every folder's headers are seen through a folder of links in the build
# tree, headers/<folder>/<folder> -> the source folder: a library's include
# path holds its own folder's and those of the libraries it links, nothing
# else, and "folder/File.h" of any other folder is not found. A library that
# may use one header of a folder (the pump of toolkit/) links a target that
# shows that file alone.

set(KESTRUNE_HEADER_VIEWS ${CMAKE_BINARY_DIR}/headers)

# A link of the build tree to a source path, made again only when it points
# elsewhere. Only links are ever removed here, never what they point to.
function(kestrune_view_link target link)
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} now)
    if(now STREQUAL target)
      return()
    endif()
    file(REMOVE ${link})
  elseif(EXISTS ${link})
    message(FATAL_ERROR "${link} is in the way of the include view: remove the build folder's headers/ and configure again.")
  endif()
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${target} ${link} SYMBOLIC RESULT failed)
  if(failed)
    message(FATAL_ERROR "Cannot make the include view ${link}: ${failed}")
  endif()
endfunction()

# kestrune_layer(FOLDER [SPEED] [MAY_INCLUDE folder-or-target...] [LIBS system libraries...])
# Makes kestrune_<folder> of FOLDER/*.cpp (without main.cpp, a program's
# entry point), its headers seen by whatever links it. MAY_INCLUDE names the
# folders (or header targets such as kestrune_toolkit_pump) whose headers
# its units may include; those come with their own, so the column of
# ARCHITECTURE.md is the closure of what each folder may use.
# The shipped code is built for size: at -O3 the same code is 1.7 times as
# large, and most of it runs once per click. A folder marked SPEED, whose
# units every line of a compiler's output goes through, keeps the build
# type's optimisation.
function(kestrune_layer folder)
  cmake_parse_arguments(A "SPEED" "" "MAY_INCLUDE;LIBS" ${ARGN})
  set(lib kestrune_${folder})
  kestrune_view_link(${CMAKE_SOURCE_DIR}/${folder} ${KESTRUNE_HEADER_VIEWS}/${folder}/${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(deps)
  foreach(d IN LISTS A_MAY_INCLUDE)
    if(TARGET ${d})
      list(APPEND deps ${d})
    else()
      list(APPEND deps kestrune_${d})
    endif()
  endforeach()
  if(sources)
    add_library(${lib} STATIC ${sources})
    target_include_directories(${lib} PUBLIC ${KESTRUNE_HEADER_VIEWS}/${folder})
    target_link_libraries(${lib} PUBLIC ${deps} ${A_LIBS})
    if(NOT A_SPEED)
      target_compile_options(${lib} PRIVATE $<$<CONFIG:Release>:-Os>)
    endif()
  else()
    add_library(${lib} INTERFACE)
    target_include_directories(${lib} INTERFACE ${KESTRUNE_HEADER_VIEWS}/${folder})
    target_link_libraries(${lib} INTERFACE ${deps} ${A_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY KESTRUNE_LAYER_FOLDERS ${folder})
endfunction()

# kestrune_header_only(TARGET FOLDER HEADER...): a target that shows some
# headers of FOLDER and links FOLDER's library for their code, without its
# other headers.
function(kestrune_header_only target folder)
  foreach(h IN LISTS ARGN)
    kestrune_view_link(${CMAKE_SOURCE_DIR}/${folder}/${h} ${KESTRUNE_HEADER_VIEWS}/${target}/${folder}/${h})
  endforeach()
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE ${KESTRUNE_HEADER_VIEWS}/${target})
  target_link_libraries(${target} INTERFACE $<LINK_ONLY:kestrune_${folder}>)
endfunction()

# Every folder of the source root that holds code is a layer: a new folder
# without its row fails here rather than in an unexplained include error.
function(kestrune_check_layers_cover)
  cmake_parse_arguments(A "" "" "OUTSIDE" ${ARGN})
  get_property(layers GLOBAL PROPERTY KESTRUNE_LAYER_FOLDERS)
  file(GLOB entries RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/*)
  foreach(e IN LISTS entries)
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${e} AND NOT e IN_LIST layers AND NOT e IN_LIST A_OUTSIDE
       AND NOT e MATCHES "^(\\.|build)")
      file(GLOB code ${CMAKE_SOURCE_DIR}/${e}/*.cpp ${CMAKE_SOURCE_DIR}/${e}/*.h)
      if(code)
        message(FATAL_ERROR "The folder ${e}/ holds code but has no layer: give it its kestrune_layer row in CMakeLists.txt and in docs/ARCHITECTURE.md.")
      endif()
    endif()
  endforeach()
endfunction()
