# Helpers that keep every subsystem's CMake file to a few lines.
#
# quorel_add_library(NAME DIR DEPS...)
#   One static library from every .cpp under DIR (recursively, without
#   main.cpp files, which are executables' entry points, and without
#   subfolders that declare a library of their own); public
#   include paths are inc/ (public headers as "quorel/x.h") and the
#   project root ("detect/x.h" style includes). DEPS are linked publicly: they are the
#   layer graph.
#
# quorel_add_test(NAME SOURCES... LIBS... [LABELS ...] [GL])
#   One GoogleTest executable; GL tests get the "gl" label and run
#   under a display.

find_package(GTest REQUIRED)
include(GoogleTest)

# What the sanitizer tree needs: the unit tests, the fuzz targets and the
# tools they run (no GL tests, benchmarks or the window program).
add_custom_target(quorel_checks)

function(quorel_add_library name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")  # executables' entry points
  # A subfolder with its own CMakeLists.txt is a library of its own.
  file(GLOB_RECURSE own_lists ${dir}/*/CMakeLists.txt)
  foreach(list_file ${own_lists})
    get_filename_component(subdir ${list_file} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${subdir}/")
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/inc ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

function(quorel_add_test name)
  # SCREEN WxH: a GL test run on an X server of its own with a screen of
  # that size (each test under xvfb-run), whatever display the run has.
  cmake_parse_arguments(T "GL" "SCREEN" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)  # tests/support/*
  target_compile_definitions(${name} PRIVATE QUOREL_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
                                            QUOREL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(T_SCREEN)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "xvfb-run;-a;-s;-screen 0 ${T_SCREEN}x24")
  endif()
  if(T_GL)
    set(labels gl)
  else()
    set(labels unit)
    add_dependencies(quorel_checks ${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${labels}")
endfunction()

# quorel_add_fuzzer(NAME SOURCE LIBS...): a libFuzzer target, only with QUOREL_FUZZ.
function(quorel_add_fuzzer name source)
  if(NOT QUOREL_FUZZ)
    return()
  endif()
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)  # tests/support/*
  add_dependencies(quorel_checks ${name})
endfunction()
