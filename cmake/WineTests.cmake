# Test registration: every test program runs under Wine (the cross-compiling
# emulator), each ctest entry in a fresh copy of the run's template prefix.
set(KESTRUNE_WINE_ROOT ${CMAKE_BINARY_DIR}/wine)

add_test(NAME wine.template
         COMMAND ${CMAKE_SOURCE_DIR}/tests/wine/make-template ${KESTRUNE_WINE_ROOT}/template ${CMAKE_BINARY_DIR}/bin)
set_tests_properties(wine.template PROPERTIES FIXTURES_SETUP wine_template TIMEOUT 600 RUN_SERIAL TRUE)

# kestrune_wine_test(NAME name COMMAND target args... [TIMEOUT s])
function(kestrune_wine_test)
  cmake_parse_arguments(A "" "NAME;TIMEOUT" "COMMAND" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  add_test(NAME ${A_NAME} COMMAND ${A_COMMAND})
  set_tests_properties(${A_NAME} PROPERTIES
    FIXTURES_REQUIRED wine_template
    TIMEOUT ${A_TIMEOUT}
    # A gtest that calls GTEST_SKIP exits 0: ctest would call it passed.
    SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
    ENVIRONMENT "KESTRUNE_WINE_ROOT=${KESTRUNE_WINE_ROOT};KESTRUNE_TEST_NAME=${A_NAME};KESTRUNE_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# kestrune_gtest(target SOURCES files... [LIBS libs...] [PER_TEST])
# PER_TEST registers one ctest entry (one fresh prefix) per TEST/TEST_F found
# in the sources; otherwise the whole program is one entry.
function(kestrune_gtest target)
  cmake_parse_arguments(A "PER_TEST" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_LIBS} kestrune_core gtest gtest_main shell32 comdlg32 ole32 version)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests ${CMAKE_BINARY_DIR}/generated)
  if(A_PER_TEST)
    foreach(src IN LISTS A_SOURCES)
      get_filename_component(abs ${src} ABSOLUTE)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${abs})
      file(STRINGS ${abs} lines REGEX "^TEST(_F)?\\(")
      foreach(line IN LISTS lines)
        if(line MATCHES "^TEST(_F)?\\(([A-Za-z0-9_]+), *([A-Za-z0-9_]+)\\)")
          set(name "${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
          kestrune_wine_test(NAME ${target}.${name} COMMAND ${target} --gtest_filter=${name} TIMEOUT ${A_TIMEOUT})
        endif()
      endforeach()
    endforeach()
  else()
    kestrune_wine_test(NAME ${target} COMMAND ${target} TIMEOUT ${A_TIMEOUT})
  endif()
endfunction()
