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
  # -O1 (after the build type's -O2): the instrumented build compiles a quarter faster and
  # its reports keep their inlined frames.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g1 -O1)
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
  vardelo_moc(${target})
endfunction()

# Meta-object code. Each .cpp includes its own moc output: `#include "moc_<name>.cpp"` for the
# QObject classes of <name>.h beside it, `#include "<name>.moc"` for those of the .cpp itself.
# moc runs on that one file and nothing else: given the include paths (as Qt's automatic moc
# does) it reads some 1,900 headers per file for the same output, which cost a sixth of a cold
# build. A file whose classes need moc but lacks the include stops the configure step.
set(VARDELO_MOC_PREDEFS ${CMAKE_BINARY_DIR}/moc_predefs.h)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -dM -E -x c++ /dev/null
                OUTPUT_FILE ${VARDELO_MOC_PREDEFS}.new)
file(COPY_FILE ${VARDELO_MOC_PREDEFS}.new ${VARDELO_MOC_PREDEFS} ONLY_IF_DIFFERENT)
file(REMOVE ${VARDELO_MOC_PREDEFS}.new)

function(vardelo_moc target)
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  # At the end of the folder's list file, when every source of the target is known.
  # (A deferred call reads its arguments when it runs: the name goes in as text.)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _vardelo_moc_sources [[${target}]])")
endfunction()

function(_vardelo_moc_sources target)
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_src_dir ${target} SOURCE_DIR)
  get_target_property(_bin_dir ${target} BINARY_DIR)
  set(_out_dir ${_bin_dir}/${target}_moc)
  set(_meta "^[ \t]*(Q_OBJECT|Q_GADGET|Q_NAMESPACE)([ \t]|$)")
  set(_outs)
  foreach(_s IN LISTS _sources)
    if(NOT _s MATCHES "\\.(cpp|h)$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${_s}")
      set(_s "${_src_dir}/${_s}")
    endif()
    get_filename_component(_dir "${_s}" DIRECTORY)
    get_filename_component(_stem "${_s}" NAME_WE)
    if(_s MATCHES "\\.h$")
      if(NOT EXISTS "${_dir}/${_stem}.cpp")
        file(STRINGS "${_s}" _own REGEX "${_meta}")
        if(_own)
          message(FATAL_ERROR "${_s}: a class that needs moc, but no ${_stem}.cpp to include "
                              "its moc_${_stem}.cpp")
        endif()
      endif()
      continue()
    endif()
    file(STRINGS "${_s}" _own REGEX "${_meta}")
    file(STRINGS "${_s}" _incs REGEX "^#include \"(moc_${_stem}\\.cpp|${_stem}\\.moc)\"")
    set(_header "${_dir}/${_stem}.h")
    set(_header_meta)
    if(EXISTS "${_header}")
      file(STRINGS "${_header}" _header_meta REGEX "${_meta}")
    endif()
    set(_jobs)
    if(_own OR _incs MATCHES "${_stem}\\.moc")
      if(NOT _incs MATCHES "${_stem}\\.moc")
        message(FATAL_ERROR "${_s}: its classes need moc; add #include \"${_stem}.moc\"")
      endif()
      list(APPEND _jobs "${_s}|${_stem}.moc")
    endif()
    if(_header_meta OR _incs MATCHES "moc_${_stem}\\.cpp")
      if(NOT _incs MATCHES "moc_${_stem}\\.cpp")
        message(FATAL_ERROR "${_s}: the classes of ${_stem}.h need moc; "
                            "add #include \"moc_${_stem}.cpp\"")
      endif()
      list(APPEND _jobs "${_header}|moc_${_stem}.cpp")
    endif()
    foreach(_job IN LISTS _jobs)
      string(REPLACE "|" ";" _job "${_job}")
      list(GET _job 0 _in)
      list(GET _job 1 _name)
      file(RELATIVE_PATH _rel "${CMAKE_SOURCE_DIR}" "${_in}")
      add_custom_command(
        OUTPUT ${_out_dir}/${_name}
        COMMAND Qt6::moc --include ${VARDELO_MOC_PREDEFS} -o ${_out_dir}/${_name} ${_in}
        DEPENDS ${_in} ${VARDELO_MOC_PREDEFS}
        COMMENT "moc ${_rel}"
        VERBATIM)
      list(APPEND _outs ${_out_dir}/${_name})
    endforeach()
  endforeach()
  if(_outs)
    # Included by their .cpp, never compiled on their own.
    set_source_files_properties(${_outs} TARGET_DIRECTORY ${target} PROPERTIES
      GENERATED ON HEADER_FILE_ONLY ON SKIP_UNITY_BUILD_INCLUSION ON SKIP_AUTOGEN ON)
    target_sources(${target} PRIVATE ${_outs})
    target_include_directories(${target} PRIVATE ${_out_dir})
  endif()
endfunction()

# Files per batch (about), for measurements: cmake -DVARDELO_APP_BATCH=.. -DVARDELO_TEST_BATCH=..
if(NOT DEFINED VARDELO_APP_BATCH)
  set(VARDELO_APP_BATCH 12)
endif()
if(NOT DEFINED VARDELO_TEST_BATCH)
  set(VARDELO_TEST_BATCH 32)
endif()

# vardelo_unity_groups(target size): the target compiles in unity batches (file by file with
# VARDELO_UNITY=OFF) that stay put when files come and go. A batch holds neighbouring files of one folder (files of a folder with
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
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${VARDELO_UNITY} UNITY_BUILD_MODE GROUP)
endfunction()

# vardelo_one_batch(target): a small target compiles as one unity batch (files one by one with
# VARDELO_UNITY=OFF): its files share most of their headers and templates.
function(vardelo_one_batch target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${VARDELO_UNITY} UNITY_BUILD_BATCH_SIZE 0)
endfunction()
