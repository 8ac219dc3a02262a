# dravex_sources(<out-var> <dir>): every .cpp under <dir>, without its Tests/ folder.
# New files are picked up at the next build without editing any list.
function(dravex_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp")
  list(FILTER found EXCLUDE REGEX "/Tests/")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# dravex_test(<name> <dir> <libs...>): one GoogleTest binary from <dir>/*.cpp,
# registered test by test with ctest.
function(dravex_test name dir)
  if(NOT DRAVEX_TESTS)
    return()
  endif()
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp")
  list(FILTER found EXCLUDE REGEX "/Tsan/")
  add_executable(${name} ${found})
  target_link_libraries(${name} PRIVATE ${ARGN} TestSupport GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "DRAVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
