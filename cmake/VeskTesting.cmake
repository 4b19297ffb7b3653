# vesk_gtest(NAME name SOURCES ... LIBS ... LABELS unit|integration|e2e [tsan] [TIMEOUT s])
# Builds one GoogleTest program and registers it with CTest under its labels.
# The label "tsan" marks threaded tests that the TSan tree runs as well; that tree builds and
# registers only those (the others stay defined, outside "all").
find_package(GTest QUIET)
find_package(Threads REQUIRED)

function(vesk_gtest)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  vesk_warnings(${T_NAME})
  if(VESK_SANITIZE STREQUAL "thread" AND NOT "tsan" IN_LIST T_LABELS)
    set_target_properties(${T_NAME} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT})
endfunction()
