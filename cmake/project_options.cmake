# Warnings and sanitizers shared by every target of the project.
add_library(mjz_options INTERFACE)
target_compile_options(mjz_options INTERFACE -Wall -Wextra -Wpedantic)
if(MJZ_SANITIZE)
  target_compile_options(mjz_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                               -fno-sanitize-recover=undefined)
  target_link_options(mjz_options INTERFACE -fsanitize=address,undefined)
endif()

# mjz_add_tests(<dir> LIBS <targets...>): one GoogleTest executable per *_test.cpp in <dir>.
function(mjz_add_tests dir)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*_test.cpp")
  foreach(src IN LISTS sources)
    get_filename_component(name "${src}" NAME_WE)
    add_executable(${name} "${src}")
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main mjz_options)
    target_include_directories(${name} PRIVATE "${dir}")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}"
                         ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()
