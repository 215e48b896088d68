# quarrix_add_test(NAME name SOURCES a.cpp b.cpp LIBRARIES quarrix_catalog ... [TIMEOUT seconds])
# One GoogleTest executable per source folder; every TEST becomes its own ctest entry so that
# `ctest -j` spreads them over all cores. A short TIMEOUT turns work that should be linear in its
# input into a failure when it grows quadratic (default 300 s).
function(quarrix_add_test)
  cmake_parse_arguments(ARG "" "NAME;TIMEOUT" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # Code under AddressSanitizer runs two to three times slower: the limits keep their meaning.
  if(QUARRIX_SANITIZE OR CMAKE_CXX_FLAGS MATCHES "-fsanitize=[a-z,]*address")
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 3")
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${ARG_NAME} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${ARG_NAME} PRIVATE
    QUARRIX_BINARY="$<TARGET_FILE:quarrix>"
    QUARRIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()
