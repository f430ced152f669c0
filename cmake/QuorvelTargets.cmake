# Helpers that give every target of ours the same warnings and include root.

function(quorvel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic $<IF:$<CXX_COMPILER_ID:GNU>,-Wshadow=local,-Wshadow> -Wnon-virtual-dtor
                                           -Wno-missing-field-initializers)
  if(QUORVEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # GCC 12 reports impossible overlaps inside libstdc++'s std::string concatenation at -O2 and above
  # (a known false positive of -Wrestrict in char_traits.h), so the optimised builds would not compile.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

# quorvel_library(<name> [DIR <dir>] [LINK <targets...>])
# Builds every .cpp directly in the current folder into one static library whose
# headers are included from the source root ("foundation/Locale.h" style through
# the library/ root, "recording/EDFHeader.h" and so on).
function(quorvel_library name)
  cmake_parse_arguments(QL "" "" "LINK;PUBLIC_LINK" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB _headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _sources)
    # A folder whose first sources have not landed yet still gives a linkable target.
    set(_sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${_sources} ${_headers})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/library ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${QL_PUBLIC_LINK} PRIVATE ${QL_LINK})
  quorvel_warnings(${name})
endfunction()

# quorvel_tests(<name> LINK <targets...>)
# One test executable per target, from every .cpp in the tests/ folder.
function(quorvel_tests name)
  cmake_parse_arguments(QT "" "" "LINK" ${ARGN})
  if(NOT QUORVEL_BUILD_TESTS)
    return()
  endif()
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT _sources)
    return()
  endif()
  add_executable(${name} ${_sources})
  target_link_libraries(${name} PRIVATE ${QT_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE QUORVEL_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/../shared/testdata"
                                             QUORVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  quorvel_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
