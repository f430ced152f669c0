# Helpers that give every target of ours the same warnings, its own include root and the layering checks
# (HACKING.md explains the target map):
#  - A library's include root holds its own headers only, at their paths from library/ ("recording/edf/EDFFile.h")
#    or, outside library/, from the source root ("tools/edf-inspect/EdfInspect.h"). Its sources and its users see
#    that root and the roots of the targets it links, nothing else, so including a header of a target one does not
#    link fails to compile.
#  - A target links only targets of ours that are defined before it (library/CMakeLists.txt adds the folders
#    bottom-up), so links point downwards and never close a cycle.
#  - Only targets declared QT may link Qt or a Qt target of ours, and moc runs on those alone.

set(QUORVEL_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include)

# Build speed (HACKING.md, "How CI spends its time"): under the sanitizers most of a unit's compile time goes into
# the code that the headers' inline functions and templates generate in every unit, so CI compiles our libraries
# and test programs in unity batches.
option(QUORVEL_UNITY "Compile our libraries and test programs in unity batches" OFF)
set(QUORVEL_UNITY_BATCH 16 CACHE STRING "Sources per unity batch")
set(QUORVEL_TEST_SHARDS 0 CACHE STRING
    "When above 0, each test program is that many ctest tests (GoogleTest shards) instead of one per test")
set(QUORVEL_TEST_SOURCES "" CACHE STRING "When set, a regular expression: test programs compile only the test files it matches")
set(QUORVEL_TEST_COMPILE_OPTIONS "" CACHE STRING
    "Compile options of the test programs alone, after the build's own (./test.sh: -O0, see HACKING.md)")
set(QUORVEL_LIBRARY_DIR ${PROJECT_SOURCE_DIR}/library)

function(quorvel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic $<IF:$<CXX_COMPILER_ID:GNU>,-Wshadow=local,-Wshadow> -Wnon-virtual-dtor)
  if(QUORVEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # GCC 12 reports impossible overlaps inside libstdc++'s std::string concatenation at -O2 and above
  # (a known false positive of -Wrestrict in char_traits.h), so the optimised builds would not compile.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

# With QUORVEL_UNITY, target compiles its sources in batches of up to QUORVEL_UNITY_BATCH, one unit per batch: the
# headers and the inline code they instantiate are compiled once per batch instead of once per source. Sources
# that define the same file-scope name (two helpers "Make" in unnamed namespaces) would clash in one unit, so
# cmake/unity-groups.py puts a source into the first batch that has room and none of its names. The batches are
# made when CMake configures: a clash that a later edit brings (or that the scan misses) shows as a redefinition
# error in a unity_*.cxx unit; configure again, or give one of the two names another spelling.
find_package(Python3 COMPONENTS Interpreter)
function(_quorvel_unity target)
  if(NOT QUORVEL_UNITY)
    return()
  endif()
  if(NOT Python3_Interpreter_FOUND)
    message(FATAL_ERROR "QUORVEL_UNITY needs python3 to group the sources")
  endif()
  get_target_property(_sources ${target} SOURCES)
  list(FILTER _sources INCLUDE REGEX "\\.cpp$")
  if(NOT _sources)
    return()
  endif()
  execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/unity-groups.py ${QUORVEL_UNITY_BATCH}
                          ${_sources}
                  OUTPUT_VARIABLE _groups OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "cmake/unity-groups.py failed for ${target}")
  endif()
  separate_arguments(_groups UNIX_COMMAND "${_groups}")
  foreach(_source _group IN ZIP_LISTS _sources _groups)
    set_source_files_properties(${_source} PROPERTIES UNITY_GROUP "${target}_${_group}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # GCC takes the sources of a batch for headers and warns that a test fixture in an unnamed namespace is the
  # base of a test class; in a batch that is as intended.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# Checks the links of target against the layering rules and links them (PRIVATE and PUBLIC lists). A test
# executable is a leaf that nothing links, so it may link targets defined after it (leaf TRUE).
function(_quorvel_link target qt leaf private_links public_links)
  foreach(_lib IN LISTS private_links public_links)
    if(NOT leaf AND _lib MATCHES "^quorvel_" AND NOT TARGET ${_lib})
      message(FATAL_ERROR "${target} links ${_lib}, which is not defined before it: a target links only targets "
                          "below it (library/CMakeLists.txt adds the folders bottom-up)")
    endif()
    set(_is_qt FALSE)
    if(_lib MATCHES "^Qt[0-9]*::")
      set(_is_qt TRUE)
    elseif(TARGET ${_lib})
      get_target_property(_is_qt ${_lib} QUORVEL_QT)
    endif()
    if(_is_qt AND NOT qt)
      message(FATAL_ERROR "${target} links the Qt target ${_lib} but is not declared QT: the core stays free of Qt")
    endif()
  endforeach()
  target_link_libraries(${target} PUBLIC ${public_links} PRIVATE ${private_links})
  if(qt)
    set_target_properties(${target} PROPERTIES AUTOMOC ON QUORVEL_QT TRUE)
  endif()
endfunction()

# The .cpp and .h files of the target in the current folder: those in it and in its subfolders, except tests/
# folders, subfolders with a CMakeLists.txt of their own (other targets) and a program's main.cpp.
function(_quorvel_own_files out_sources out_headers)
  set(_dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE _all CONFIGURE_DEPENDS ${_dir}/*.cpp ${_dir}/*.h)
  set(_sources)
  set(_headers)
  foreach(_file IN LISTS _all)
    file(RELATIVE_PATH _rel ${_dir} ${_file})
    if(_rel STREQUAL "main.cpp")
      continue()
    endif()
    get_filename_component(_sub ${_rel} DIRECTORY)
    set(_skip FALSE)
    set(_path ${_dir})
    if(_sub)
      string(REPLACE "/" ";" _parts ${_sub})
      foreach(_part IN LISTS _parts)
        set(_path ${_path}/${_part})
        if(_part STREQUAL "tests" OR EXISTS ${_path}/CMakeLists.txt)
          set(_skip TRUE)
          break()
        endif()
      endforeach()
    endif()
    if(_skip)
      continue()
    endif()
    if(_file MATCHES "\\.h$")
      list(APPEND _headers ${_file})
    else()
      list(APPEND _sources ${_file})
    endif()
  endforeach()
  set(${out_sources} ${_sources} PARENT_SCOPE)
  set(${out_headers} ${_headers} PARENT_SCOPE)
endfunction()

# Builds the include root of target: one symbolic link per header, at the path it is included by.
function(_quorvel_include_root target headers)
  set(_root ${QUORVEL_INCLUDE_ROOTS}/${target})
  file(REMOVE_RECURSE ${_root})
  file(MAKE_DIRECTORY ${_root})
  set(_base ${PROJECT_SOURCE_DIR})
  cmake_path(IS_PREFIX QUORVEL_LIBRARY_DIR ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE _in_library)
  if(_in_library)
    set(_base ${QUORVEL_LIBRARY_DIR})
  endif()
  foreach(_header IN LISTS headers)
    file(RELATIVE_PATH _rel ${_base} ${_header})
    get_filename_component(_rel_dir ${_rel} DIRECTORY)
    file(MAKE_DIRECTORY ${_root}/${_rel_dir})
    file(CREATE_LINK ${_header} ${_root}/${_rel} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${_root})
endfunction()

# quorvel_library(<name> [QT] [LINK <targets...>] [PUBLIC_LINK <targets...>])
# One static library from the sources of the current folder and its subfolders (see _quorvel_own_files).
# LINK: targets only its .cpp files use; PUBLIC_LINK: targets its headers include (its users see them too).
# QT: the target may link Qt; moc runs on it.
function(quorvel_library name)
  cmake_parse_arguments(QL "QT" "" "LINK;PUBLIC_LINK" ${ARGN})
  _quorvel_own_files(_sources _headers)
  if(NOT _sources)
    # A folder whose first sources have not landed yet still gives a linkable target.
    set(_sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${_sources} ${_headers})
  _quorvel_include_root(${name} "${_headers}")
  _quorvel_link(${name} "${QL_QT}" FALSE "${QL_LINK}" "${QL_PUBLIC_LINK}")
  quorvel_warnings(${name})
  _quorvel_unity(${name})
endfunction()

# quorvel_program(<name> [QT] LINK <targets...>)
# A program from the main.cpp of the current folder, over the library target(s) it links.
function(quorvel_program name)
  cmake_parse_arguments(QP "QT" "" "LINK" ${ARGN})
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  _quorvel_link(${name} "${QP_QT}" FALSE "${QP_LINK}" "")
  quorvel_warnings(${name})
endfunction()

# quorvel_tests(<name> LINK <targets...>)
# One test executable per target, from every .cpp under the tests/ folder; helper headers there are included
# from that folder ("EDFTestSupport.h", "filters/FilterTestSupport.h"). It links the test kit (library/testkit)
# and is a Qt target when it links one.
function(quorvel_tests name)
  cmake_parse_arguments(QT "" "" "LINK" ${ARGN})
  if(NOT QUORVEL_BUILD_TESTS)
    return()
  endif()
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(QUORVEL_TEST_SOURCES)
    # A build for a few suites (the ThreadSanitizer run) compiles only the test files that hold them, with the
    # support sources beside them; a test program without such a file is not made.
    set(_chosen ${_sources})
    list(FILTER _chosen INCLUDE REGEX "${QUORVEL_TEST_SOURCES}")
    if(NOT _chosen)
      return()
    endif()
    list(FILTER _sources EXCLUDE REGEX "Test\\.cpp$")
    list(APPEND _sources ${_chosen})
  endif()
  if(NOT _sources)
    return()
  endif()
  set(_qt FALSE)
  foreach(_lib IN LISTS QT_LINK)
    if(_lib MATCHES "^Qt[0-9]*::")
      set(_qt TRUE)
    elseif(TARGET ${_lib})
      get_target_property(_lib_qt ${_lib} QUORVEL_QT)
      if(_lib_qt)
        set(_qt TRUE)
      endif()
    endif()
  endforeach()
  add_executable(${name} ${_sources})
  _quorvel_link(${name} "${_qt}" TRUE "${QT_LINK};quorvel_testkit;GTest::gtest;GTest::gmock;GTest::gtest_main" "")
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE QUORVEL_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/../shared/testdata"
                                             QUORVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  quorvel_warnings(${name})
  if(QUORVEL_TEST_COMPILE_OPTIONS)
    target_compile_options(${name} PRIVATE ${QUORVEL_TEST_COMPILE_OPTIONS})
  endif()
  _quorvel_unity(${name})
  if(QUORVEL_TEST_SHARDS GREATER 0)
    # Each ctest test runs a part of the program's tests in one process (GoogleTest's sharding): starting a
    # sanitizer program costs more than most of its tests, and the tests of a program pass in one process.
    math(EXPR _last "${QUORVEL_TEST_SHARDS} - 1")
    foreach(_shard RANGE ${_last})
      add_test(NAME ${name}.shard${_shard} COMMAND ${name})
      set_tests_properties(${name}.shard${_shard} PROPERTIES TIMEOUT 600 ENVIRONMENT
                           "GTEST_TOTAL_SHARDS=${QUORVEL_TEST_SHARDS};GTEST_SHARD_INDEX=${_shard}")
    endforeach()
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endfunction()
