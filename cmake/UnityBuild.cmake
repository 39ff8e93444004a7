# Unity builds: each of our targets compiles its sources in batches, one
# compiler run per batch, so the headers every file parses (the standard
# library, nlohmann's JSON, GoogleTest, the platform) are parsed and their
# templates instantiated once per batch instead of once per file.
#
# The rule every .cpp must follow (its batch-mates are the files of the same
# target that sort next to it, and change as files come and go):
#   - File-local helpers (anonymous namespace, static functions, constants,
#     test fixtures and helper structs) have names that no other file of the
#     target uses: put them in a namespace named after the file, or give them
#     a name that says what file they serve.
#   - No overload of another file's local helper either: in one batch the
#     better match is picked silently.
#   - A file-scope `using namespace` only when nothing it brings in clashes
#     with a name of another file (std literals, the folder's own support).
#   - A macro defined in a .cpp is #undef'd at its end.
#   - Each file still includes what it uses (a batch-mate's includes hide a
#     missing one until the batches shift); -DKL_UNITY_BUILD=OFF checks it.
# A file that cannot follow it is compiled on its own:
#   kl_unity_exclude(<target> <files...>), or in a test folder
#   kl_add_test_module(<folder> ... NO_UNITY <files...>).
# -DKL_UNITY_BUILD=OFF builds every file on its own.

option(KL_UNITY_BUILD "Compile each target's sources in batches (unity build)" ON)
set(KL_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per unity batch (test programs)")
set(KL_UNITY_SERVICE_BATCH_SIZE 8 CACHE STRING "Sources per unity batch (the demo service)")
set(KL_UNITY_LIBRARY_BATCH_SIZE 4 CACHE STRING "Sources per unity batch (libraries)")

# kl_unity_build(<target> [BATCH <n>])
function(kl_unity_build target)
  cmake_parse_arguments(ARG "" "BATCH" "" ${ARGN})
  if(NOT KL_UNITY_BUILD)
    return()
  endif()
  set(size ${KL_UNITY_BATCH_SIZE})
  if(ARG_BATCH)
    set(size ${ARG_BATCH})
  endif()
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ON
    UNITY_BUILD_MODE BATCH
    UNITY_BUILD_BATCH_SIZE ${size})
  # GCC warns when a class derives from one in an anonymous namespace and the
  # file is included rather than compiled (a test's TEST_F on its fixture);
  # in a batch each .cpp is still a file of its own, so the warning says
  # nothing there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# kl_unity_build_below(<dir> [BATCH <n>]): every library and program defined
# in <dir> and the folders below it, so a new module or test folder is batched
# too. A target already set up by kl_unity_build keeps its own batch size.
function(kl_unity_build_below dir)
  cmake_parse_arguments(ARG "" "BATCH" "" ${ARGN})
  set(batch)
  if(ARG_BATCH)
    set(batch BATCH ${ARG_BATCH})
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      get_target_property(unity ${target} UNITY_BUILD)
      if(NOT unity)
        kl_unity_build(${target} ${batch})
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    kl_unity_build_below(${sub} ${batch})
  endforeach()
endfunction()

# kl_unity_exclude(<target> <files...>): these sources are compiled alone.
function(kl_unity_exclude target)
  if(ARGN)
    set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()
