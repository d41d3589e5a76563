# Shared build rules: warnings for our own code, sanitizers, and the test helper every area uses.

set(PELK_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)

if(PELK_SANITIZE AND PELK_TSAN)
  message(FATAL_ERROR "PELK_SANITIZE and PELK_TSAN cannot be combined")
endif()
# Every test program links most of the tree, so the programs are kept small and quick to build:
# unused functions are dropped at link time, and every build carries line tables only (enough for
# stack traces, sanitizer reports and profiles; full debug information made each object build
# two-thirds longer). Linking a few hundred programs is much of a build's time, so lld links them
# where the machine has it.
if(NOT PELK_FUZZ)
  add_compile_options(-ffunction-sections -fdata-sections)
  add_link_options(-Wl,--gc-sections)
endif()
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld PELK_HAVE_LLD)
if(PELK_HAVE_LLD)
  # The programs' line tables and names are most of each test program's size (about half of a
  # sanitizer tree of some 500 programs, 25 GB); compressed, a whole run's trees fit a machine with
  # less free disk, and the linker compresses them in parallel for less than a second a program.
  # The sanitizers' symbolizer and the debugger read them as they are.
  add_link_options(-fuse-ld=lld -Wl,--compress-debug-sections=zlib)
endif()
if(PELK_SANITIZE)
  # The undefined-behaviour checks leave a small record per check site; the address checks would
  # pad each with a red zone and a descriptor, which tripled every program's data. Global red
  # zones are left out (heap, stack and use-after-free checks stay); the programs are not
  # position-independent, so those records need no dynamic relocation each.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
                      -g1 --param=asan-globals=0)
  add_link_options(-fsanitize=address,undefined -no-pie)
  if(PELK_SANITIZE_OPTIMIZE)
    # Unoptimised, every iterator step and accessor is a call with its own checks, and the tests
    # spent most of their time there (a test program ran 3.6 times as long as at -O1). -O1 keeps
    # the frames and the checks. GCC's maybe-uninitialized analysis is known to misfire on
    # sanitized code; the release build keeps that warning.
    add_compile_options(-O1 -Wno-maybe-uninitialized)
  endif()
elseif(PELK_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g1)
  add_link_options(-fsanitize=thread)
elseif(NOT PELK_FUZZ)
  add_compile_options(-g1)
endif()
# The fuzz build (clang only): every library carries libFuzzer's coverage hooks and the address and
# undefined-behaviour checks; only the fuzz targets link libFuzzer's own main.
if(PELK_FUZZ AND (PELK_SANITIZE OR PELK_TSAN))
  message(FATAL_ERROR "PELK_FUZZ brings its own sanitizers; do not combine it with PELK_SANITIZE or PELK_TSAN")
endif()
if(PELK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PELK_FUZZ needs clang (libFuzzer); configure with CMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  # clang warns of things gcc does not; the gcc builds hold the code to its warnings, this one
  # shows clang's without stopping.
  list(APPEND PELK_WARNINGS -Wno-error)
  add_link_options(-fsanitize=address,undefined)
endif()

# pelk_library(name SOURCES ... DEPS ...): one of our static libraries, warnings on, headers found
# from the repository root ("platform/files.h", "daemon/core/index/index.h").
function(pelk_library name)
  cmake_parse_arguments(L "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${PELK_WARNINGS})
  target_link_libraries(${name} PUBLIC ${L_PUBLIC_DEPS} ${L_DEPS})
  if(PELK_FAULT_POINTS)
    target_compile_definitions(${name} PUBLIC PELK_FAULT_POINTS=1)
  endif()
endfunction()

# pelk_test(name SOURCES ... DEPS ... [LABELS ...] [TIMEOUT s] [RESOURCE_LOCK name]
#           [THREAD_SANITIZER_SKIP case ...]): one GoogleTest binary, registered with ctest test by test
# so a failure names the case. Tests of one RESOURCE_LOCK never run at the same time.
# THREAD_SANITIZER_SKIP names cases (Suite.Case, * allowed) of a concurrency binary that the
# ThreadSanitizer build leaves out: cases whose weight is the volume of data they move, not the threads
# they meet, which other cases of the binary already meet with smaller inputs. They still run in the
# release and the AddressSanitizer builds.
function(pelk_test name)
  cmake_parse_arguments(T "" "TIMEOUT;RESOURCE_LOCK" "SOURCES;DEPS;LABELS;THREAD_SANITIZER_SKIP" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${PELK_WARNINGS})
  target_link_libraries(${name} PRIVATE ${T_DEPS} pelk_testing pelk_test_main GTest::gmock)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if("concurrency" IN_LIST T_LABELS)
    set_property(GLOBAL APPEND PROPERTY PELK_CONCURRENCY_TARGETS ${name})
  endif()
  set(filter "")
  if(PELK_TSAN AND T_THREAD_SANITIZER_SKIP)
    list(JOIN T_THREAD_SANITIZER_SKIP ":" skipped)
    set(filter TEST_FILTER "-${skipped}")
  endif()
  # The properties go to the discovery script as one flat list, where an empty value is lost and
  # shifts every name after it onto the wrong value: each is added only when it has one.
  set(properties TIMEOUT ${T_TIMEOUT})
  if(T_LABELS)
    list(APPEND properties LABELS "${T_LABELS}")
  endif()
  if(T_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  # A program named *_person_test runs the real program, its daemon and SMB server on a desktop of
  # its own (about 2 GB under the sanitizer): each of its cases takes one of the run's desktop slots,
  # which tools/test sizes by the machine's memory, so a run with many cores does not start them
  # all at once and starve everything of memory.
  if(name MATCHES "_person_test$")
    list(APPEND properties RESOURCE_GROUPS desktops:1)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    ${filter}
    PROPERTIES ${properties})
endfunction()

# pelk_executable(name SOURCES ... DEPS ...): one of our programs.
function(pelk_executable name)
  cmake_parse_arguments(E "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${E_SOURCES})
  target_compile_options(${name} PRIVATE ${PELK_WARNINGS})
  target_link_libraries(${name} PRIVATE ${E_DEPS})
endfunction()

# pelk_fuzz(name SOURCES ... DEPS ... CORPUS dir): one fuzz target, a source defining
# LLVMFuzzerTestOneInput. The fuzz build links it with libFuzzer; every other build links it with
# the replay main of testing/, so ctest runs each saved input of the corpus through it
# (test "{name}.corpus") in every configuration.
function(pelk_fuzz name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  if(NOT F_CORPUS)
    message(FATAL_ERROR "pelk_fuzz(${name}): CORPUS is required")
  endif()
  get_filename_component(corpus ${F_CORPUS} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE ${PELK_WARNINGS})
  target_link_libraries(${name} PRIVATE ${F_DEPS} pelk_fuzz_support)
  if(PELK_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME ${name}.corpus COMMAND ${name} -runs=0 ${corpus})
  else()
    target_link_libraries(${name} PRIVATE pelk_fuzz_replay)
    add_test(NAME ${name}.corpus COMMAND ${name} ${corpus})
  endif()
  set_tests_properties(${name}.corpus PROPERTIES TIMEOUT 300 LABELS fuzz-corpus)
  set_property(GLOBAL APPEND PROPERTY PELK_FUZZ_TARGETS "${name} ${corpus}")
endfunction()

include(GoogleTest)
