# quenvale_gtest(name sources... LIBS libs...): a GoogleTest executable registered with CTest.
function(quenvale_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main project_warnings)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# quenvale_pytests(dir): every test_*.py below dir becomes one CTest test, run against the built program.
function(quenvale_pytests dir)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/test_*.py)
  foreach(f ${files})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
    string(REPLACE "/" "." tname ${rel})
    add_test(NAME py.${tname}
      COMMAND ${Python3_EXECUTABLE} -m pytest -q -p no:cacheprovider -p quenvale_fixtures ${f}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    set_tests_properties(py.${tname} PROPERTIES
      ENVIRONMENT "QUENVALE_BUILD=${CMAKE_BINARY_DIR};PYTHONPATH=${CMAKE_SOURCE_DIR}/tests"
      TIMEOUT 900)
  endforeach()
endfunction()
