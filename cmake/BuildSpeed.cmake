# Build speed: ccache, mold, no debug info in CI, shared precompiled headers.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  # CI builds a fresh clone in another folder: hash relative paths, ignore the folder,
  # and accept the precompiled header. Files changed while they compile are never stored
  # (no mtime/ctime sloppiness): such an object would later be handed out for the new text.
  set(ENV{CCACHE_BASEDIR} ${CMAKE_SOURCE_DIR})
  # Depend mode: a miss compiles once and takes the includes from the compiler's own
  # dependency file, instead of first running the preprocessor (which loads the precompiled
  # header a second time).
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=true
      CCACHE_DEPEND=true
      "CCACHE_SLOPPINESS=pch_defines,time_macros"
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
  if(ARGV1 STREQUAL "TESTS")
    # Test code is compiled without optimisation (the library under test keeps it): half of
    # a test batch's compile time went to the optimiser, for code that runs once.
    target_compile_options(${target} PRIVATE -O0)
  endif()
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

# vardelo_unity_groups(target size): the target compiles in unity batches that stay put when
# files come and go. A batch holds neighbouring files of one folder (files of a folder with
# only one or two join the first batch of the target's biggest folder). Where a batch ends is
# decided by each file's own name: a name whose hash is a multiple of `size` starts a new
# batch (about one in `size`, and no batch grows past twice `size`). Adding, removing or
# renaming a file therefore recompiles the batch it falls in, not every batch after it.
function(vardelo_unity_groups target size)
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_src_dir ${target} SOURCE_DIR)
  set(_cpp)
  foreach(_s IN LISTS _sources)
    if(_s MATCHES "\\.cpp$")
      if(NOT IS_ABSOLUTE "${_s}")
        set(_s "${_src_dir}/${_s}")
      endif()
      list(APPEND _cpp "${_s}")
      get_filename_component(_d "${_s}" DIRECTORY)
      string(MAKE_C_IDENTIFIER "${_d}" _id)
      if(NOT DEFINED _files_${_id})
        set(_files_${_id} 0)
      endif()
      math(EXPR _files_${_id} "${_files_${_id}} + 1")
    endif()
  endforeach()
  list(SORT _cpp)
  # The folder with the most files takes in the files of folders with only one or two.
  set(_main_dir "")
  set(_main_count 0)
  foreach(_s IN LISTS _cpp)
    get_filename_component(_d "${_s}" DIRECTORY)
    string(MAKE_C_IDENTIFIER "${_d}" _id)
    if(_files_${_id} GREATER _main_count)
      set(_main_dir "${_d}")
      set(_main_count ${_files_${_id}})
    endif()
  endforeach()
  # Those go first, into the biggest folder's first batch: a file shared by several targets
  # (the tests' common main) then lands in a batch of the same name in each of them.
  set(_small)
  set(_rest)
  foreach(_s IN LISTS _cpp)
    get_filename_component(_d "${_s}" DIRECTORY)
    string(MAKE_C_IDENTIFIER "${_d}" _id)
    if(_files_${_id} LESS_EQUAL 2)
      list(APPEND _small "${_s}")
    else()
      list(APPEND _rest "${_s}")
    endif()
  endforeach()
  math(EXPR _limit "2 * ${size}")
  foreach(_s IN LISTS _small _rest)
    get_filename_component(_d "${_s}" DIRECTORY)
    string(MAKE_C_IDENTIFIER "${_d}" _id)
    if(_files_${_id} LESS_EQUAL 2 OR _d STREQUAL _main_dir)
      set(_key g_main)
    else()
      file(RELATIVE_PATH _rel "${CMAKE_SOURCE_DIR}" "${_d}")
      string(MAKE_C_IDENTIFIER "g_${_rel}" _key)
    endif()
    get_filename_component(_n "${_s}" NAME)
    string(MD5 _h "${_n}")
    string(SUBSTRING "${_h}" 0 6 _h)
    math(EXPR _cut "0x${_h} % ${size}")
    if(NOT DEFINED _count_${_key}
       OR (_count_${_key} GREATER 0 AND _cut EQUAL 0)
       OR _count_${_key} GREATER_EQUAL _limit)
      # A batch is named after its first file, so a new batch leaves the others' names alone.
      get_filename_component(_stem "${_s}" NAME_WE)
      string(MAKE_C_IDENTIFIER "${_key}_${_stem}" _group_${_key})
      set(_count_${_key} 0)
    endif()
    math(EXPR _count_${_key} "${_count_${_key}} + 1")
    set_source_files_properties("${_s}" TARGET_DIRECTORY ${target}
                                PROPERTIES UNITY_GROUP "${_group_${_key}}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
endfunction()
