# Warnings and sanitizers shared by every target of the project.
add_library(mjz_options INTERFACE)
target_compile_options(mjz_options INTERFACE -Wall -Wextra -Wpedantic)
# Debug information is kept compressed: with every test linking the engine and the window, a
# sanitizer tree otherwise grows to several gigabytes, which a small CI disk does not hold.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
check_cxx_compiler_flag(-gz MJZ_COMPILER_HAS_GZ)
check_linker_flag(CXX -gz MJZ_LINKER_HAS_GZ)
if(MJZ_COMPILER_HAS_GZ AND MJZ_LINKER_HAS_GZ)
  target_compile_options(mjz_options INTERFACE -gz)
  target_link_options(mjz_options INTERFACE -gz)
endif()
if(MJZ_SANITIZE AND MJZ_SANITIZE_THREAD)
  message(FATAL_ERROR "MJZ_SANITIZE and MJZ_SANITIZE_THREAD cannot be combined in one build")
endif()
if(MJZ_SANITIZE)
  target_compile_options(mjz_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                               -fno-sanitize-recover=undefined)
  target_link_options(mjz_options INTERFACE -fsanitize=address,undefined)
elseif(MJZ_SANITIZE_THREAD)
  # The sanitizer cannot model atomic_thread_fence; the only one GCC warns about is inside Qt's
  # headers (its global statics), as the project's own code uses no fence.
  target_compile_options(mjz_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
  target_link_options(mjz_options INTERFACE -fsanitize=thread)
  target_sources(mjz_options INTERFACE "${CMAKE_CURRENT_LIST_DIR}/thread_sanitizer_clocklock.cpp")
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
    set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    if(ARG_LABELS)
      list(APPEND properties LABELS "${ARG_LABELS}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  endforeach()
endfunction()
