# Helpers that turn the source tree into libraries, tests, fuzz replays and benchmarks.
# Every folder is globbed, so adding a file needs no edit here.

set(TW_SRC ${PROJECT_SOURCE_DIR}/src)
set(TW_TEST_ENV "TW_BUILD_DIR=${PROJECT_BINARY_DIR};SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;XDG_CACHE_HOME=${PROJECT_BINARY_DIR}/test-cache;XDG_STATE_HOME=${PROJECT_BINARY_DIR}/test-state;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1")
# Test files that start threads (found by what they call) carry the label "threaded"; the
# ThreadSanitizer build (TW_TSAN) builds and runs only those.
set(TW_THREADED_PATTERN "std::thread|std::async|CreateThread|timeSetEvent|tbasicthread|tbasictimer2")
if(TW_TSAN)
  list(APPEND TW_TEST_ENV "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")
endif()
# Compile flags for test and seed-replay code (the libraries under test keep the build type's flags).
set(TW_TESTCODE_FLAGS -O0 -g1)
# In the checked tree the test code itself is compiled without the sanitizers: they are there for the
# framework, and instrumenting the test code doubled its compile time. The test programs still link the
# sanitizer runtimes, so the framework is checked whoever allocated the memory. The ThreadSanitizer tree
# keeps its test code instrumented: there an uninstrumented lock or atomic would be a false report.
function(wend_testcode target)
  if(NOT TW_SANITIZE OR TW_FUZZ)
    return()
  endif()
  get_target_property(opts ${target} COMPILE_OPTIONS)
  list(REMOVE_ITEM opts -fsanitize=address,undefined -fno-sanitize-recover=undefined -O1 -g1)
  set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS ${opts})
endfunction()
# The object file a target of the TW_TESTS_FROM tree compiled from a source of this checkout.
function(wend_testobject target src out)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
  set(obj ${TW_TESTS_FROM}/CMakeFiles/${target}.dir/${rel}.o)
  set_source_files_properties(${obj} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  set_property(GLOBAL APPEND PROPERTY TW_CHECKED_OBJECTS ${obj})
  set(${out} ${obj} PARENT_SCOPE)
endfunction()
# With TW_TESTS_FROM: building a test here first brings the checked tree up to date, so its test
# code is never older than this checkout.
function(wend_checkedtree)
  get_property(objs GLOBAL PROPERTY TW_CHECKED_OBJECTS)
  add_custom_target(checkedtree
    COMMAND ${CMAKE_COMMAND} --build ${TW_TESTS_FROM}
    BYPRODUCTS ${objs} ${TW_TESTS_FROM}/libtestsupport.a
    COMMENT "Bringing the checked tree ${TW_TESTS_FROM} up to date"
    USES_TERMINAL)
endfunction()
# Every test links the whole framework: compressed debug sections keep a build tree a third smaller.
set(TW_TESTLINK_FLAGS -Wl,--compress-debug-sections=zlib)

# With TW_UNITY the libraries compile in batches of sources: one compiler run parses the shared
# headers once for the batch, which makes the checked trees and CI several times faster to build.
# A source whose file-local names or macros clash with a neighbour's in a batch compiles alone:
# such files are listed here (a clash shows as an error in a build-tree Unity/unity_*.cxx file).
# The Win32 layer compiles file by file: its files register exports through same-named statics.
set(TW_UNITY_ALONE
  src/tunewick/player.cpp
  src/wendctl/navcmd.cpp
  src/wendctl/schemeeditor.cpp
  src/wendctl/scroll.cpp
  src/wendctl/toolbar.cpp
  src/wenddoc/udoctext.cpp
  src/wendgui/control.cpp
  src/wendgui/heartbeat.cpp
  src/wendgui/input.cpp
  src/wendimg/imgtext.cpp
  src/wendimg/tea.cpp
  src/wendimg/tep.cpp
  src/wendimg/tga.cpp
  src/wendimg/wmf.cpp
  src/wendio/files.cpp
  src/wendio/folders.cpp
  src/wendio/ramdisk.cpp
  src/wendroot/mem.cpp
  src/wendroot/num.cpp
  src/wendroot/str8.cpp
  src/wendroot/str9.cpp
  src/wendroot/strtyped.cpp
  src/wendshell/info.cpp
  src/wendsnd/media.cpp
  src/wendwin2/service.cpp
  src/wendctl/setcolor.cpp
  src/wendgui/syssettings.cpp
  src/wendimg/pnm.cpp
  src/wendimg/xbm.cpp
  src/wendshell/rootservices.cpp
)

# Turns batching on for a library target and keeps the listed sources out of its batches.
function(wend_unity target)
  if(NOT TW_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  get_target_property(srcs ${target} SOURCES)
  foreach(f ${srcs})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${f})
    if(rel IN_LIST TW_UNITY_ALONE)
      set_source_files_properties(${f} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

function(wend_platform)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${TW_SRC}/platform/*.cpp)
  add_library(platform STATIC ${srcs})
  # MIT-SHM: window presents from shared memory on X11 (user32/present_x11.cpp).
  pkg_check_modules(XEXT REQUIRED IMPORTED_TARGET xext)
  target_include_directories(platform PUBLIC ${TW_SRC})
  # The decoder libraries are opened on first use (audio/ffmpeg_dl.cpp): their headers only.
  # So is the Unicode library (core/winnames.cpp), which only names outside Windows-1252 need.
  # So is the 2D rasterizer (gdi32/gdi32_cairo.cpp), which only metafile playback needs.
  target_include_directories(platform PRIVATE ${FFMPEG_INCLUDE_DIRS} ${ICU_INCLUDE_DIRS} ${CAIRO_INCLUDE_DIRS})
  target_link_libraries(platform PUBLIC
    PkgConfig::SDL2 PkgConfig::FREETYPE PkgConfig::FONTCONFIG PkgConfig::X11 PkgConfig::XEXT
    ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS})
  # Export tables register themselves from static objects: keep every object.
  add_library(platform_whole INTERFACE)
  target_link_libraries(platform_whole INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,platform>")
endfunction()

# wend_unit(name DIR folder DEPS libs...): one static library per unit.
function(wend_unit name)
  cmake_parse_arguments(U "" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${TW_SRC}/${U_DIR}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    wend_unity(${name})
    target_include_directories(${name} PUBLIC ${TW_SRC})
    target_link_libraries(${name} PUBLIC ${U_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${TW_SRC})
    target_link_libraries(${name} INTERFACE ${U_DEPS})
  endif()
endfunction()

# With TW_SHARED_TESTS: libwendframework.so, every unit and the player's library linked whole, for the
# tests and seed replays (benchmarks and the player keep the static libraries).
function(wend_sharedframework)
  if(NOT TW_SHARED_TESTS OR NOT (TW_TESTS OR TW_FUZZ))
    return()
  endif()
  set(libs platform)
  foreach(u wendwin wendroot wendwin2 wendnet wendzip wendio wendshell wendimg wendjpg wendfast wendgui
      wendteps wendsnd wenddoc wendtext wendctl tunewick_app)
    get_target_property(kind ${u} TYPE)
    if(NOT kind STREQUAL "INTERFACE_LIBRARY")
      list(APPEND libs ${u})
    endif()
  endforeach()
  # The archives go in whole by hand: the units' own links name them without that feature.
  set(whole "LINKER:--whole-archive")
  set(files)
  foreach(l ${libs})
    list(APPEND whole "$<TARGET_FILE:${l}>")
    list(APPEND files "$<TARGET_FILE:${l}>")
  endforeach()
  list(APPEND whole "LINKER:--no-whole-archive")
  # Generated files are written only when their text changes (file(CONFIGURE)): a rewrite at every
  # configure would compile and link the framework and every test again.
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/wendframework_empty.cpp
    CONTENT "// the shared framework holds only its libraries\n" @ONLY)
  add_library(wendframework SHARED ${PROJECT_BINARY_DIR}/wendframework_empty.cpp)
  add_dependencies(wendframework ${libs})
  set_property(TARGET wendframework PROPERTY LINK_DEPENDS "${files}")
  target_link_options(wendframework PRIVATE ${whole} ${TW_TESTLINK_FLAGS})
  # What the static libraries would have passed on to their users.
  target_include_directories(wendframework PUBLIC ${TW_SRC})
  target_link_libraries(wendframework PUBLIC PkgConfig::SDL2 PkgConfig::FREETYPE PkgConfig::FONTCONFIG
    PkgConfig::X11 ZLIB::ZLIB JPEG::JPEG Threads::Threads ${CMAKE_DL_LIBS})
endfunction()

# Library a test or seed replay links: the shared framework when there is one, else as wend_staticfor.
function(wend_libfor unit out)
  if(TARGET wendframework)
    set(${out} wendframework PARENT_SCOPE)
  else()
    wend_staticfor(${unit} lib)
    set(${out} ${lib} PARENT_SCOPE)
  endif()
endfunction()

# Static library a bench or libFuzzer folder links: the unit of the same name (platform: the whole layer).
function(wend_staticfor unit out)
  if(unit STREQUAL "platform")
    set(${out} platform_whole PARENT_SCOPE)
  elseif(unit STREQUAL "tunewick")
    set(${out} tunewick_app PARENT_SCOPE)
  else()
    set(${out} ${unit} PARENT_SCOPE)
  endif()
endfunction()

# tests/<unit>/*_test.cpp: one executable per file, linked with its unit and tests/support.
function(wend_tests)
  wend_libfor(platform supportlib)
  if(TW_TESTS_FROM)
    # The test code comes compiled from the checked tree and is linked here with this tree's framework.
    if(NOT EXISTS ${TW_TESTS_FROM}/CMakeCache.txt)
      message(FATAL_ERROR "TW_TESTS_FROM: ${TW_TESTS_FROM} is not a configured build tree")
    endif()
    add_library(testsupport STATIC IMPORTED)
    set_target_properties(testsupport PROPERTIES IMPORTED_LOCATION ${TW_TESTS_FROM}/libtestsupport.a)
    target_link_libraries(testsupport INTERFACE GTest::gtest GTest::gmock ${supportlib} PkgConfig::ICU ${CMAKE_DL_LIBS})
  else()
    file(GLOB support CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
    add_library(testsupport STATIC ${support})
    wend_testcode(testsupport)
    target_include_directories(testsupport PUBLIC ${PROJECT_SOURCE_DIR}/tests ${TW_SRC})
    # The transliteration tests compare with the Unicode library's own classes.
    target_link_libraries(testsupport PUBLIC GTest::gtest GTest::gmock ${supportlib} PkgConfig::ICU ${CMAKE_DL_LIBS})
    # Tests ask tw__builddir() for the tree, since one set of objects serves two trees.
    target_compile_definitions(testsupport PUBLIC TW_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      PRIVATE TW_BUILD_DIR="${PROJECT_BINARY_DIR}")

    # One precompiled header of the test framework, the standard headers and the framework's headers
    # most tests use, built once with the tests' own flags and reused by every test: parsing them was
    # most of a test's compile.
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/testpch_main.cpp CONTENT "int main() { return 0; }\n" @ONLY)
    add_executable(testpch ${PROJECT_BINARY_DIR}/testpch_main.cpp)
    wend_testcode(testpch)
    target_compile_options(testpch PRIVATE ${TW_TESTCODE_FLAGS})
    target_link_libraries(testpch PRIVATE ${supportlib} testsupport GTest::gtest_main)
    target_precompile_headers(testpch PRIVATE
      <gtest/gtest.h> <gmock/gmock.h> <algorithm> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib>
      <cstring> <filesystem> <fstream> <functional> <map> <random> <set> <sstream> <string> <thread>
      <vector> <fcntl.h> <sys/stat.h> <unistd.h>
      [["support/testutil.h"]] [["platform/core/testing.h"]] [["wendroot/str.h"]] [["wendwin/binder.h"]]
      [["wendimg/access.h"]] [["wendimg/dispatch.h"]] [["wendgui/guitest.h"]] [["wendctl/ctltest.h"]])
  endif()
  # The uptime and volume knobs (tests/support/uptime.cpp, volumestate.cpp) run before main in
  # every test program, so their objects are pulled from the archive by name.
  target_link_options(testsupport INTERFACE "LINKER:--undefined=tw__uptimeknob" "LINKER:--undefined=tw__volumeknob")

  file(GLOB unitdirs LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/tests/*)
  foreach(dir ${unitdirs})
    get_filename_component(unit ${dir} NAME)
    if(NOT IS_DIRECTORY ${dir} OR unit STREQUAL "support" OR unit STREQUAL "fuzz")
      continue()
    endif()
    wend_libfor(${unit} lib)
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
    foreach(t ${tests})
      get_filename_component(tn ${t} NAME_WE)
      file(STRINGS ${t} threadcalls REGEX "${TW_THREADED_PATTERN}")
      # Tests that measure turns of the real clock say so on a line of their own and run with no
      # other test beside them, so a loaded runner cannot starve them.
      file(STRINGS ${t} realclock REGEX "^// Runs alone:")
      if(TW_TSAN)
        # A test that starts calling threads later must join this build.
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${t})
        if(NOT threadcalls)
          continue()
        endif()
      endif()
      set(exe t_${unit}_${tn})
      if(TW_TESTS_FROM)
        wend_testobject(${exe} ${t} obj)
        add_executable(${exe} ${obj})
      else()
        add_executable(${exe} ${t})
        wend_testcode(${exe})
        # Test code itself is compiled unoptimised: the code under test keeps the build's optimisation,
        # and optimising the test framework's macros costs most of the build's time.
        target_compile_options(${exe} PRIVATE ${TW_TESTCODE_FLAGS})
        target_precompile_headers(${exe} REUSE_FROM testpch)
      endif()
      target_link_options(${exe} PRIVATE ${TW_TESTLINK_FLAGS})
      target_link_libraries(${exe} PRIVATE testsupport ${lib} GTest::gtest_main)
      if(TW_TESTS_FROM)
        add_dependencies(${exe} checkedtree)
      endif()
      # One test entry per file: starting a sanitized process costs more than most tests.
      add_test(NAME ${unit}.${tn} COMMAND ${exe} --gtest_color=no WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
      set_tests_properties(${unit}.${tn} PROPERTIES ENVIRONMENT "${TW_TEST_ENV}" TIMEOUT 600)
      if(realclock)
        set_tests_properties(${unit}.${tn} PROPERTIES RUN_SERIAL TRUE)
      endif()
      if(threadcalls)
        set_tests_properties(${unit}.${tn} PROPERTIES LABELS threaded)
        list(APPEND threadedexes ${exe})
      endif()
    endforeach()
  endforeach()
  # Builds just what "ctest -L threaded" runs.
  add_custom_target(threaded_tests)
  if(threadedexes)
    add_dependencies(threaded_tests ${threadedexes})
  endif()
  if(TW_TSAN)
    return()
  endif()

  # Fuzz targets: tests/fuzz/<unit>/<name>_fuzz.cpp with seeds in tests/fuzz/<unit>/corpus/<name>/.
  # Here they are built with the replay driver, so every seed runs as a test.
  # The replay driver is compiled once for every target.
  set(replaymain ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
  if(TW_TESTS_FROM)
    wend_testobject(fuzzreplaymain ${replaymain} replaymainobj)
  else()
    add_library(fuzzreplaymain OBJECT ${replaymain})
    wend_testcode(fuzzreplaymain)
    target_compile_options(fuzzreplaymain PRIVATE ${TW_TESTCODE_FLAGS})
    set(replaymainobj $<TARGET_OBJECTS:fuzzreplaymain>)
  endif()
  file(GLOB fuzzdirs LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/tests/fuzz/*)
  foreach(dir ${fuzzdirs})
    if(NOT IS_DIRECTORY ${dir})
      continue()
    endif()
    get_filename_component(unit ${dir} NAME)
    wend_libfor(${unit} lib)
    file(GLOB fuzzers CONFIGURE_DEPENDS ${dir}/*_fuzz.cpp)
    foreach(f ${fuzzers})
      get_filename_component(fn ${f} NAME_WE)
      string(REGEX REPLACE "_fuzz$" "" short ${fn})
      set(exe fuzzreplay_${unit}_${short})
      if(TW_TESTS_FROM)
        wend_testobject(${exe} ${f} obj)
        add_executable(${exe} ${obj} ${replaymainobj})
        add_dependencies(${exe} checkedtree)
      else()
        add_executable(${exe} ${f} ${replaymainobj})
        wend_testcode(${exe})
        target_compile_options(${exe} PRIVATE ${TW_TESTCODE_FLAGS})
      endif()
      target_link_options(${exe} PRIVATE ${TW_TESTLINK_FLAGS})
      target_link_libraries(${exe} PRIVATE testsupport ${lib})
      add_test(NAME fuzzreplay.${unit}.${short}
        COMMAND ${exe} ${dir}/corpus/${short}
        WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
      set_tests_properties(fuzzreplay.${unit}.${short} PROPERTIES ENVIRONMENT "${TW_TEST_ENV}" TIMEOUT 600)
      set(anyreplay ${exe})
    endforeach()
  endforeach()
  # The replay itself fails on a missing or empty seed folder.
  if(anyreplay)
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz-empty-corpus)
    add_test(NAME fuzzreplay.refuses.emptycorpus COMMAND ${anyreplay} ${PROJECT_BINARY_DIR}/fuzz-empty-corpus)
    add_test(NAME fuzzreplay.refuses.missingcorpus COMMAND ${anyreplay} ${PROJECT_BINARY_DIR}/fuzz-no-such-corpus)
    set_tests_properties(fuzzreplay.refuses.emptycorpus fuzzreplay.refuses.missingcorpus PROPERTIES
      WILL_FAIL TRUE ENVIRONMENT "${TW_TEST_ENV}")
  endif()
  if(TW_TESTS_FROM)
    wend_checkedtree()
  endif()
endfunction()

# bench/<unit>/*.cpp: one benchmark executable per file.
function(wend_benches)
  file(GLOB unitdirs LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/bench/*)
  foreach(dir ${unitdirs})
    if(NOT IS_DIRECTORY ${dir})
      continue()
    endif()
    get_filename_component(unit ${dir} NAME)
    wend_staticfor(${unit} lib)
    file(GLOB benches CONFIGURE_DEPENDS ${dir}/*.cpp)
    foreach(b ${benches})
      get_filename_component(bn ${b} NAME_WE)
      add_executable(b_${unit}_${bn} ${b})
      target_link_libraries(b_${unit}_${bn} PRIVATE ${lib} benchmark::benchmark_main)
      target_include_directories(b_${unit}_${bn} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
      # Where a benchmark finds the helper scripts that drive its peer.
      target_compile_definitions(b_${unit}_${bn} PRIVATE TW_BENCH_SOURCE_DIR="${PROJECT_SOURCE_DIR}/bench")
    endforeach()
  endforeach()
endfunction()

# With TW_FUZZ (clang only): libFuzzer binaries fuzz_<unit>_<name> for scripts/fuzz.sh.
function(wend_fuzzers)
  file(GLOB fuzzdirs LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/tests/fuzz/*)
  foreach(dir ${fuzzdirs})
    if(NOT IS_DIRECTORY ${dir})
      continue()
    endif()
    get_filename_component(unit ${dir} NAME)
    wend_staticfor(${unit} lib)
    file(GLOB fuzzers CONFIGURE_DEPENDS ${dir}/*_fuzz.cpp)
    foreach(f ${fuzzers})
      get_filename_component(fn ${f} NAME_WE)
      string(REGEX REPLACE "_fuzz$" "" short ${fn})
      add_executable(fuzz_${unit}_${short} ${f})
      target_compile_options(fuzz_${unit}_${short} PRIVATE -fsanitize=fuzzer)
      target_link_options(fuzz_${unit}_${short} PRIVATE -fsanitize=fuzzer)
      target_link_libraries(fuzz_${unit}_${short} PRIVATE ${lib})
      target_include_directories(fuzz_${unit}_${short} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    endforeach()
  endforeach()
endfunction()
