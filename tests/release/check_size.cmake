# Fails when a program is larger than its limit; prints its size either way.
#   cmake -DPROGRAM=... -DMAX_SIZE=bytes -P check_size.cmake
cmake_minimum_required(VERSION 3.25)
file(SIZE ${PROGRAM} size)
get_filename_component(name ${PROGRAM} NAME)
if(size GREATER MAX_SIZE)
  message(FATAL_ERROR "${name}: ${size} bytes, more than the ${MAX_SIZE} allowed")
endif()
message(STATUS "${name}: ${size} bytes (at most ${MAX_SIZE})")
