# Small helpers that make one test executable per module. Tests link the same
# library targets as the program; they never compile program sources by path.
if(CMAKE_CROSSCOMPILING)
  # There is no GoogleTest package for the cross-compiler: build it from
  # Debian's sources (package googletest) with the same compiler.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# Tests keep the dictionary's prepared form in the build tree, never in the
# user's own cache folder.
set(KL_TEST_CACHE_HOME ${CMAKE_BINARY_DIR}/test-cache)

# kl_add_gtest(NAME SOURCES src... LIBS lib...)
function(kl_add_gtest name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} GTest::gtest GTest::gtest_main kl::flags)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "XDG_CACHE_HOME=${KL_TEST_CACHE_HOME}")
endfunction()

# kl_add_qttest(NAME SOURCES src... LIBS lib...): a QtTest executable run under
# the offscreen platform, so that it needs no display.
function(kl_add_qttest name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} Qt6::Test kl::flags)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CACHE_HOME=${KL_TEST_CACHE_HOME}")
endfunction()
