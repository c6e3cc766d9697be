# Drops from `var` the files of subfolders that hold a CMakeLists.txt: such a folder is a
# target of its own (the toolkit module, its screenshot tests).
function(qo_drop_own_targets var)
  file(GLOB_RECURSE own_lists ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  set(kept ${${var}})
  foreach(list_file ${own_lists})
    get_filename_component(own_dir ${list_file} DIRECTORY)
    list(FILTER kept EXCLUDE REGEX "^${own_dir}/")
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

# One static library per source folder. Sources are collected from the folder
# and its subfolders, so adding a unit needs no edit here.
function(qo_add_layer target)
  cmake_parse_arguments(QO "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  qo_drop_own_targets(sources)
  if(NOT sources)
    # A layer with no units yet still carries its dependencies.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${QO_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${QO_DEPS})
endfunction()

# A test executable per test folder, built from every *_test.cpp in it. Files named
# *_threads_test.cpp go into a second executable, NAME_threads, labelled "threads":
# the ThreadSanitizer build of ./run-tests runs exactly those.
function(qo_add_test_suite name)
  cmake_parse_arguments(QO "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  qo_drop_own_targets(sources)
  set(thread_sources ${sources})
  list(FILTER sources EXCLUDE REGEX "_threads_test\\.cpp$")
  list(FILTER thread_sources INCLUDE REGEX "_threads_test\\.cpp$")
  set(libs ${QO_DEPS} qo_resources qo_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  if(sources AND NOT QO_TSAN)
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${libs})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
  endif()
  if(thread_sources)
    add_executable(${name}_threads ${thread_sources})
    target_link_libraries(${name}_threads PRIVATE ${libs})
    gtest_discover_tests(${name}_threads DISCOVERY_TIMEOUT 60 PROPERTIES LABELS threads)
  endif()
endfunction()
