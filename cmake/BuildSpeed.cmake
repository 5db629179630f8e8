# Build speed: ccache, mold, no debug info in CI, shared precompiled headers.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  # CI builds a fresh clone in another folder: hash relative paths, ignore the folder,
  # and accept the precompiled header.
  set(ENV{CCACHE_BASEDIR} ${CMAKE_SOURCE_DIR})
  # Depend mode: a miss compiles once and takes the includes from the compiler's own
  # dependency file, instead of first running the preprocessor (which loads the precompiled
  # header a second time).
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=true
      CCACHE_DEPEND=true
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      ${CCACHE_PROGRAM})
endif()

find_program(MOLD_PROGRAM mold)
if(MOLD_PROGRAM)
  add_link_options(-fuse-ld=mold)
endif()

if(VARDELO_SANITIZE)
  # scripts/test --sanitize. Set here, before any target exists, so the shared precompiled
  # header is built with the same flags as everything that reuses it (and ccache keeps these
  # objects apart from the normal build's). Line tables only: reports name file and line.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g1)
  add_link_options(-fsanitize=address,undefined)
elseif(VARDELO_CI)
  add_compile_options(-g0)
endif()

# Every target is position independent in the same way (-fPIC), so that one precompiled
# header serves the library, the host and every test.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
add_compile_options(-Winvalid-pch)

# The precompiled headers: cmake/pch.h for the library, the host and the tools, and
# cmake/pch_tests.h (the same plus the test framework) for the tests. Each is built once, by
# vardelo_pch / vardelo_test_pch, and reused by every target with the same flags.
function(vardelo_add_pch name header)
  add_library(${name} STATIC ${CMAKE_SOURCE_DIR}/cmake/pch_dummy.cpp)
  target_link_libraries(${name} PUBLIC ${ARGN})
  target_compile_definitions(${name} PUBLIC QT_NO_KEYWORDS)
  # PRIVATE: a target that links it must not build a copy of its own.
  target_precompile_headers(${name} PRIVATE ${header})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
endfunction()

# vardelo_use_pch(target [TESTS]): the target reuses the shared precompiled header (the
# tests' one with TESTS).
function(vardelo_use_pch target)
  set(pch vardelo_pch)
  if(ARGV1 STREQUAL "TESTS")
    set(pch vardelo_test_pch)
  endif()
  target_precompile_headers(${target} REUSE_FROM ${pch})
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "EXECUTABLE")
    target_compile_options(${target} PRIVATE -fPIC)
  endif()
  # AUTOMOC's mocs_compilation.cpp is empty here (each .cpp includes its own moc output);
  # with the precompiled header it would still cost as much as a short page.
  get_target_property(_automoc ${target} AUTOMOC)
  if(_automoc)
    get_target_property(_dir ${target} AUTOGEN_BUILD_DIR)
    if(NOT _dir)
      get_target_property(_bin ${target} BINARY_DIR)
      set(_dir ${_bin}/${target}_autogen)
    endif()
    set_source_files_properties(${_dir}/mocs_compilation.cpp TARGET_DIRECTORY ${target}
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# Include the moc output of a file in its own .cpp (`#include "moc_<name>.cpp"`), so no
# big mocs_compilation.cpp exists.
