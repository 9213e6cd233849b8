# How the Windows builds are made: small, hardened and reproducible, each shipped program
# statically linked, with a version resource and a manifest.
# Included by the top-level CMakeLists.txt on Windows builds.

# All code of the Windows builds. The program never throws and never asks for a type at run
# time, so it is built without exceptions and RTTI; sections per function and per datum let the
# linker drop everything nothing calls.
add_compile_options(
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions>
  $<$<COMPILE_LANGUAGE:CXX>:-fno-rtti>
  $<$<COMPILE_LANGUAGE:C,CXX>:-ffunction-sections>
  $<$<COMPILE_LANGUAGE:C,CXX>:-fdata-sections>
  # The same bytes from any source and build folder: no folder names reach the objects.
  $<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>
  $<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=build>)
# Optimised as one whole at link time: inlining across files and dropping what that leaves
# unused saves some 2.5 KB of the 32-bit program.
set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
# All of it in one partition: split in two, the tool's code made MinGW-w64 GCC 12 stop with an
# internal compiler error (in binds_to_current_def_p) on a symbol of the other partition.
add_link_options(-flto-partition=one)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  # Unwind tables serve only exceptions on 32-bit Windows (the 64-bit system needs them to walk
  # the stack), and the linker keeps all of them, also those of the functions it drops.
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-fno-asynchronous-unwind-tables>)
endif()

set(QUILLMORE_WINDOWS_DIR ${CMAKE_CURRENT_LIST_DIR})

# quillmore_windows_program(TARGET DESCRIPTION)
#
# Builds TARGET as every program we ship is built: statically linked and stripped, with the C++
# runtime pieces of windows_runtime.cpp, the hardening flags, a version resource (DESCRIPTION
# is its FileDescription) and the manifest.
function(quillmore_windows_program target description)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(QUILLMORE_FILE_DESCRIPTION "${description}")
  set(QUILLMORE_INTERNAL_NAME "${name}")
  set(QUILLMORE_ORIGINAL_FILENAME "${name}.exe")
  set(QUILLMORE_MANIFEST "${QUILLMORE_WINDOWS_DIR}/program.manifest")
  configure_file(${QUILLMORE_WINDOWS_DIR}/program.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc
                 @ONLY)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}.rc PROPERTIES
                              OBJECT_DEPENDS ${QUILLMORE_MANIFEST})
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc
                                   ${QUILLMORE_WINDOWS_DIR}/windows_runtime.cpp)
  # Static: nothing to import but the system's DLLs. Stripped, unused sections dropped.
  # ASLR with the relocations it needs kept, DEP, terminal-server aware, and no link time in the
  # header, so two builds of one commit are the same file.
  target_link_options(${target} PRIVATE
    -static -static-libgcc -static-libstdc++ -s -Wl,--gc-sections
    -Wl,--dynamicbase -Wl,--enable-reloc-section -Wl,--nxcompat -Wl,--tsaware
    -Wl,--no-insert-timestamp)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    target_link_options(${target} PRIVATE -Wl,--high-entropy-va)
  else()
    # Exceptions are off and the 32-bit runtime unwinds without SEH: no code here installs a
    # structured exception handler, so the loader may refuse every one.
    target_link_options(${target} PRIVATE -Wl,--no-seh)
  endif()
endfunction()

# quillmore_shipped_program(TARGET MAX_SIZE bytes DESCRIPTION text)
#
# Makes TARGET a program we ship, built by quillmore_windows_program. The tests under
# tests/release check its flags, that it builds to the same bytes from another folder and, on
# the 32-bit build, that it stays within MAX_SIZE bytes; the release script takes it into the
# archive. Declare every shipped program before tests/ is added: its tests are made from the
# programs declared by then.
function(quillmore_shipped_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "MAX_SIZE;DESCRIPTION" "")
  if(NOT arg_MAX_SIZE OR NOT arg_DESCRIPTION)
    message(FATAL_ERROR "quillmore_shipped_program(${target}): MAX_SIZE and DESCRIPTION needed")
  endif()
  quillmore_windows_program(${target} "${arg_DESCRIPTION}")

  set_target_properties(${target} PROPERTIES QUILLMORE_MAX_SIZE ${arg_MAX_SIZE})
  set_property(GLOBAL APPEND PROPERTY QUILLMORE_SHIPPED_PROGRAMS ${target})
  # Where scripts find the program once built.
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/shipped/${target}.path
       CONTENT "$<TARGET_FILE:${target}>\n")
endfunction()
