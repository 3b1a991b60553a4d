# Build helpers shared by every folder: warnings, sanitizers, and the rules that turn a folder of
# sources into a library, a test program or a benchmark.

set(QUILLMARK_WARNINGS -Wall -Wextra -Wpedantic)
if(QUILLMARK_WERROR)
  list(APPEND QUILLMARK_WARNINGS -Werror)
endif()

# The thread and dependency checks are Q_ASSERTs, which an optimised build drops; a build that tests
# keeps them, so every test runs them.
if(QUILLMARK_FORCE_ASSERTS)
  add_compile_definitions(QT_FORCE_ASSERTS)
endif()

# Every test program carries the debug information of the libraries it links; compressed, the
# build and the sanitizer build beside it fit on a machine with little disk left.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-gz QUILLMARK_COMPILER_COMPRESSES_DEBUG_INFO)
if(QUILLMARK_COMPILER_COMPRESSES_DEBUG_INFO)
  add_compile_options(-gz)
  add_link_options(-gz)
endif()

if(QUILLMARK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

set_property(GLOBAL PROPERTY QUILLMARK_LIBRARIES "")

# quillmark_add_library(<target> GLOBS <glob>... [EXCLUDE <regex>] [PUBLIC_LIBS <lib>...]
#                       [PRIVATE_LIBS <lib>...])
# Sources are globbed so that adding a file never needs a CMake edit. A project library named in
# PUBLIC_LIBS must have been declared before: a misspelt or missing layer is an error, never a
# silently dropped dependency.
function(quillmark_add_library target)
  cmake_parse_arguments(ARG "" "EXCLUDE" "GLOBS;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_GLOBS})
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(NOT sources)
    message(FATAL_ERROR "${target}: no sources match ${ARG_GLOBS}")
  endif()
  foreach(lib ${ARG_PUBLIC_LIBS} ${ARG_PRIVATE_LIBS})
    if(lib MATCHES "^quillmark_" AND NOT TARGET ${lib})
      message(FATAL_ERROR "${target} links ${lib}, which is not a library declared before it")
    endif()
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${QUILLMARK_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  set_property(GLOBAL APPEND PROPERTY QUILLMARK_LIBRARIES ${target})
endfunction()

# Links <target> against every project library that exists, in layer order.
function(quillmark_link_all target)
  get_property(libs GLOBAL PROPERTY QUILLMARK_LIBRARIES)
  target_link_libraries(${target} PRIVATE ${libs})
endfunction()
