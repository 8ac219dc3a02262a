# dravex_sources(<out-var> <dir>): every .cpp under <dir>, without its Tests/ folder.
# New files are picked up at the next build without editing any list.
function(dravex_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp")
  list(FILTER found EXCLUDE REGEX "/Tests/")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# dravex_unity(<target>): the target's files compile in unity batches of up
# to DRAVEX_UNITY_BATCH, each batch one translation unit, so the headers and
# the inline and template code they share are compiled once per batch rather
# than once per file. cmake/unity-groups.awk sorts the files into batches in
# which no two define the same file-scope name, ends a batch after a file
# whose macros or using-directives would reach the next one, and leaves alone
# a file whose own helper shares a name with a header's. The sort runs when CMake does (a file added or removed, a
# CMakeLists edited); a name added later that clashes inside a batch shows as
# a redefinition in unity_<group>_cxx.cxx: re-run cmake.
# The libraries are not batched: their files construct and destroy static
# objects whose order across files matters (batched, the base library's
# allocator goes before objects that still free through it). The game's code
# is batched: nothing in it depends on the order in which two files' static
# objects are made, and its tests and the sample play run the same either way
# (set DRAVEX_UNITY off to compare).
option(DRAVEX_UNITY "Compile the game's code and the test binaries in unity batches" ON)
set(DRAVEX_UNITY_BATCH 8 CACHE STRING "Files per unity batch")
function(dravex_unity target)
  if(NOT DRAVEX_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  set(headers)
  foreach(dir DravexGame Middleware Platform TarnBase TarnGUI TarnSound TestSupport)
    file(GLOB_RECURSE found ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    list(APPEND headers ${found})
  endforeach()
  execute_process(COMMAND awk -v batch=${DRAVEX_UNITY_BATCH} -f ${CMAKE_SOURCE_DIR}/cmake/unity-groups.awk
                          ${headers} ${sources}
                  OUTPUT_VARIABLE placed RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cmake/unity-groups.awk failed on the files of ${target}")
  endif()
  string(REPLACE "\n" ";" placed "${placed}")
  foreach(line ${placed})
    string(REPLACE "\t" ";" fields "${line}")
    list(GET fields 0 group)
    list(GET fields 1 file)
    if(group STREQUAL "-")
      set_source_files_properties(${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    else()
      set_source_files_properties(${file} PROPERTIES UNITY_GROUP ${target}_${group})
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # GCC takes the files a batch includes for headers and warns of test
  # fixtures in anonymous namespaces, as it would in a header.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/unity-groups.awk)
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
  dravex_unity(${name})
  math(EXPR last "${DRAVEX_TEST_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}.${shard} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    # A shard may hold the runs that play the sample or a generated island
    # for thousands of frames under the sanitizers: it gets longer than the
    # command line's default.
    set_tests_properties(${name}.${shard} PROPERTIES TIMEOUT 900 ENVIRONMENT
      "DRAVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR};GTEST_TOTAL_SHARDS=${DRAVEX_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()

# dravex_tsan_test(<name> <dir> <library>): the ThreadSanitizer test binary
# of the .cpp files in <dir>, compiled and linked under ThreadSanitizer alone
# with <library> (a ThreadSanitizer build of the code they reach); under
# ctest any data race fails the run.
function(dravex_tsan_test name dir library)
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_executable(${name} ${tests})
  set_property(TARGET ${name} PROPERTY COMPILE_OPTIONS ${DRAVEX_WARNINGS} -fsanitize=thread -fno-omit-frame-pointer
                                                       ${DRAVEX_SANITIZER_DEBUG})
  set_property(TARGET ${name} PROPERTY LINK_OPTIONS -fsanitize=thread)
  target_link_libraries(${name} PRIVATE ${library} GTest::gtest GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "DRAVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR};TSAN_OPTIONS=halt_on_error=1")
endfunction()
