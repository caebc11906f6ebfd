# Makes "Media.rar2" at build time (cmake -P, from cmake/MediaArchive.cmake): vorn-town
# writes the town into a fresh media folder, vorn-rar packs the folder, and the build log
# shows the archive's size and how long each step took. Without TOWN the folder is packed
# as it stands (the test that two builds give the same bytes packs that way).
#   cmake [-DTOWN=vorn-town] -DRAR=vorn-rar -DMEDIA_DIR=... -DARCHIVE=... -P MediaArchivePack.cmake
foreach(required RAR MEDIA_DIR ARCHIVE)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "MediaArchivePack.cmake needs -D${required}=...")
  endif()
endforeach()

# The folder is written afresh by every build. vorn-town stamps its files with a fixed
# time, but not the folders it makes (nor would a file it forgot): no entry is stamped
# later than the same moment, 2010-01-01 00:00 UTC, so every build packs the same bytes.
set(ENTRY_TIME 1262304000)

# Seconds since the epoch with microseconds, as a decimal string.
function(vorn_now out)
  string(TIMESTAMP now "%s.%f" UTC)
  set(${out} "${now}" PARENT_SCOPE)
endfunction()

# b - a in seconds, with one decimal (cmake's math() knows only integers).
function(vorn_elapsed out a b)
  string(REPLACE "." "" a_us "${a}")
  string(REPLACE "." "" b_us "${b}")
  math(EXPR tenths "(${b_us} - ${a_us}) / 100000")
  math(EXPR whole "${tenths} / 10")
  math(EXPR part "${tenths} % 10")
  set(${out} "${whole}.${part}" PARENT_SCOPE)
endfunction()

vorn_now(start)
if(DEFINED TOWN)
  file(REMOVE_RECURSE "${MEDIA_DIR}")
  file(MAKE_DIRECTORY "${MEDIA_DIR}")
  execute_process(COMMAND "${TOWN}" "${MEDIA_DIR}" COMMAND_ERROR_IS_FATAL ANY)
endif()
vorn_now(built)
execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC SOURCE_DATE_EPOCH=${ENTRY_TIME}
  "${RAR}" pack "${ARCHIVE}" "${MEDIA_DIR}" COMMAND_ERROR_IS_FATAL ANY)
vorn_now(packed)
file(SIZE "${ARCHIVE}" bytes)
vorn_elapsed(packing "${built}" "${packed}")
if(DEFINED TOWN)
  vorn_elapsed(building "${start}" "${built}")
  message(STATUS "Media.rar2: ${bytes} bytes, content built in ${building} s, packed in ${packing} s")
else()
  message(STATUS "${ARCHIVE}: ${bytes} bytes, packed in ${packing} s")
endif()
