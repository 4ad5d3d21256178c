# zt_library(NAME [DEPS lib...] [SYSTEM_DEPS lib...] [EXCLUDE regex...])
# A static library of every .cpp in the calling folder; new files need no edit here. Sources
# matching an EXCLUDE pattern (a program's main, say) stay out.
function(zt_library name)
  cmake_parse_arguments(ZT "" "" "DEPS;SYSTEM_DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(pattern ${ZT_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${pattern}")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ZT_DEPS} ${ZT_SYSTEM_DEPS} PRIVATE zt_warnings)
endfunction()

# zt_test_folder(NAME DIR LIBS...): one GoogleTest executable per tests/ folder.
function(zt_test_folder name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs} ${CMAKE_SOURCE_DIR}/tests/support/TestEnvironment.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock zt_warnings)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    ZT_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ZT_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_TIMEOUT 60)
endfunction()

# zt_single_file_programs(PREFIX [LINK_OPTIONS opt...]): one program PREFIX_<name> per .cpp in the calling
# folder, built into ${CMAKE_BINARY_DIR}/PREFIX/; a file names the libraries it needs in a line "// links: a b".
function(zt_single_file_programs prefix)
  cmake_parse_arguments(ZT "" "" "LINK_OPTIONS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(src ${srcs})
    get_filename_component(name ${src} NAME_WE)
    set(target ${prefix}_${name})
    add_executable(${target} ${src})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${prefix})
    if(ZT_LINK_OPTIONS)
      target_link_options(${target} PRIVATE ${ZT_LINK_OPTIONS})
    endif()
    target_link_libraries(${target} PRIVATE zt_warnings)
    file(STRINGS ${src} links_line REGEX "^// links:")
    if(links_line)
      string(REPLACE "// links:" "" links "${links_line}")
      separate_arguments(links)
      target_link_libraries(${target} PRIVATE ${links})
    endif()
  endforeach()
endfunction()
