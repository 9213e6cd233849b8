# Checks that a program is a 32-bit PE that imports nothing but the DLLs allowed to it, all of
# them DLLs every Windows has and loads from its system directory alone.
#   cmake -DOBJDUMP=... -DPROGRAM=... "-DALLOWED=kernel32.dll;..." -P check_pe_imports.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM}
                OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed: ${result}")
endif()
if(NOT dump MATCHES "file format pei-i386")
  message(FATAL_ERROR "${PROGRAM} is not a 32-bit PE")
endif()

string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
if(NOT imports)
  message(FATAL_ERROR "no import table found in ${PROGRAM}")
endif()
foreach(import IN LISTS imports)
  string(REGEX REPLACE "^DLL Name: " "" dll "${import}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" dll)
  if(NOT dll IN_LIST ALLOWED)
    message(FATAL_ERROR "${PROGRAM} imports ${dll}, which is not one of: ${ALLOWED}")
  endif()
  message(STATUS "imports ${dll}")
endforeach()
