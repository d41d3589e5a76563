# Shared build rules: warnings for our own code, sanitizers, and the test helper every area uses.

set(PELK_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)

if(PELK_SANITIZE AND PELK_TSAN)
  message(FATAL_ERROR "PELK_SANITIZE and PELK_TSAN cannot be combined")
endif()
if(PELK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(PELK_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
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

# pelk_test(name SOURCES ... DEPS ... [LABELS ...] [TIMEOUT s]): one GoogleTest binary, registered
# with ctest test by test so a failure names the case.
function(pelk_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${PELK_WARNINGS})
  target_link_libraries(${name} PRIVATE ${T_DEPS} pelk_testing GTest::gmock GTest::gtest_main)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if("concurrency" IN_LIST T_LABELS)
    set_property(GLOBAL APPEND PROPERTY PELK_CONCURRENCY_TARGETS ${name})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
endfunction()

# pelk_executable(name SOURCES ... DEPS ...): one of our programs.
function(pelk_executable name)
  cmake_parse_arguments(E "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${E_SOURCES})
  target_compile_options(${name} PRIVATE ${PELK_WARNINGS})
  target_link_libraries(${name} PRIVATE ${E_DEPS})
endfunction()

include(GoogleTest)
