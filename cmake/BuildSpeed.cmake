# Build speed: ccache, mold, no debug info in CI, one shared precompiled header.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  # CI builds a fresh clone in another folder: hash relative paths, ignore the folder,
  # and accept the precompiled header.
  set(ENV{CCACHE_BASEDIR} ${CMAKE_SOURCE_DIR})
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=true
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

function(vardelo_use_pch target)
  target_precompile_headers(${target} REUSE_FROM vardelo_pch)
  if(NOT target STREQUAL "vardelo_pch")
    get_target_property(_type ${target} TYPE)
    if(_type STREQUAL "EXECUTABLE")
      target_compile_options(${target} PRIVATE -fPIC)
    endif()
  endif()
endfunction()

# Include the moc output of a file in its own .cpp (`#include "moc_<name>.cpp"`), so no
# big mocs_compilation.cpp exists.
