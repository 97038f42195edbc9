# quimbo_test(NAME SOURCES... LIBS ... [LABELS ...])
# One GoogleTest executable registered with CTest. Label "engine" marks tests that also run in the
# thread-checked build; "ui" marks tests that need Qt's offscreen platform.
function(quimbo_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=dummy;QUIMBO_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# Where the program's private modules (the engine, the card's mixer) are installed, and that
# folder relative to the installed program, which the loaders try after the program's own folder
# (where a build tree keeps them).
include(GNUInstallDirs)
set(QUIMBO_MODULE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/quimbo)
file(RELATIVE_PATH QUIMBO_MODULE_DIR_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/quimbo)
