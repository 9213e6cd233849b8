# Checks a shipped program's PE header: ASLR with its relocations kept, DEP, terminal-server
# aware, no SEH handlers (32-bit) or high-entropy ASLR (64-bit), no link time stamp, and both
# the version resource and the manifest.
#   cmake -DOBJDUMP=... -DPROGRAM=... -DBITS=32|64 -P check_pe_header.cmake
cmake_minimum_required(VERSION 3.25)
# objdump shows the time stamp in local time.
set(ENV{TZ} UTC)
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed: ${result}")
endif()

set(failures "")
macro(expect description regex)
  if(NOT dump MATCHES "${regex}")
    list(APPEND failures "${description}")
  endif()
endmacro()

string(REGEX MATCH "DllCharacteristics[^\n]*\n(\t+[A-Z_]+\n)*" dll_characteristics "${dump}")
set(flags DYNAMIC_BASE NX_COMPAT TERMINAL_SERVICE_AWARE)
if(BITS EQUAL 64)
  list(APPEND flags HIGH_ENTROPY_VA)
else()
  list(APPEND flags NO_SEH)
endif()
foreach(flag IN LISTS flags)
  if(NOT dll_characteristics MATCHES "\t${flag}\n")
    list(APPEND failures "the ${flag} flag")
  endif()
endforeach()
if(dump MATCHES "relocations stripped")
  list(APPEND failures "relocations (stripped)")
endif()
expect("relocations" "Entry 5 [0-9a-f]+ 0*[1-9a-f][0-9a-f]* Base Relocation Directory")
expect("a zero link time stamp" "Time/Date[ \t]+Thu Jan  1 00:00:00 1970\n")
# Types in the resource directory's top table: 16 the version, 24 the manifest.
expect("a version resource" "\n[0-9a-f]+   Entry: ID: 0x000010,")
expect("a manifest" "\n[0-9a-f]+   Entry: ID: 0x000018,")

if(failures)
  list(JOIN failures ", " text)
  message(FATAL_ERROR "${PROGRAM} lacks ${text}")
endif()
list(JOIN flags ", " text)
message(STATUS "${PROGRAM}: ${text}, relocations, no time stamp, version and manifest")
