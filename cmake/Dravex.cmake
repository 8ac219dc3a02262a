# dravex_sources(<out-var> <dir>): every .cpp under <dir>, without its Tests/ folder.
# New files are picked up at the next build without editing any list.
function(dravex_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp")
  list(FILTER found EXCLUDE REGEX "/Tests/")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# dravex_test(<name> <dir> <libs...>): one GoogleTest binary from <dir>/*.cpp,
# registered with ctest as DRAVEX_TEST_SHARDS shards (GoogleTest's own
# sharding): each shard runs its share of the tests in one process, so the
# start-up of a sanitizer-built process is paid a few times per binary, not
# once per test. Run one test with --gtest_filter on the binary.
set(DRAVEX_TEST_SHARDS 8 CACHE STRING "ctest shards per test binary")

function(dravex_test name dir)
  if(NOT DRAVEX_TESTS)
    return()
  endif()
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp")
  list(FILTER found EXCLUDE REGEX "/Tsan/")
  add_executable(${name} ${found})
  target_link_libraries(${name} PRIVATE ${ARGN} TestSupport GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  math(EXPR last "${DRAVEX_TEST_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}.${shard} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name}.${shard} PROPERTIES ENVIRONMENT
      "DRAVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR};GTEST_TOTAL_SHARDS=${DRAVEX_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()
