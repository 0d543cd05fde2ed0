# corvina_add_test(NAME <name> SOURCES <files...> LABELS <labels...>)
# One executable per test file, linked with GoogleTest/GMock and the core, registered with CTest.
function(corvina_add_test)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LABELS" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE corvina_core corvina_testsupport GTest::gmock GTest::gtest_main)
  corvina_set_warnings(${ARG_NAME})
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${ARG_LABELS}")
endfunction()
