# Writes the time that goes into the downloads' files (the times of the
# files in the zip and in the installer) to OUTPUT, in seconds since 1970:
# SOURCE_DATE_EPOCH when it is set, as reproducible builds and Debian's tools
# have it, else the time of SOURCE_DIR's last commit. So two builds of one
# commit give the same bytes, wherever and whenever they run.
#
#   cmake -DSOURCE_DIR=DIR -DOUTPUT=FILE -P SourceDateEpoch.cmake
#
# Run at every build rather than once at configure time, so that a build
# folder kept across commits gives what a fresh one gives; OUTPUT is
# rewritten only when the time changed, so that nothing is made again
# when it did not.
if(NOT SOURCE_DIR OR NOT OUTPUT)
  message(FATAL_ERROR "cmake -DSOURCE_DIR=DIR -DOUTPUT=FILE -P SourceDateEpoch.cmake")
endif()

if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(from "SOURCE_DATE_EPOCH")
else()
  execute_process(COMMAND git -C "${SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE epoch RESULT_VARIABLE failed ERROR_VARIABLE error
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
  if(failed)
    message(FATAL_ERROR "No time for the downloads' files: SOURCE_DATE_EPOCH is not set, "
      "and ${SOURCE_DIR} has no commit to take it from (${error}). "
      "Set SOURCE_DATE_EPOCH to the seconds since 1970 that the files should carry.")
  endif()
  set(from "the last commit")
endif()
# A zip's file times start in 1980.
if(NOT epoch MATCHES "^[0-9]+$" OR epoch LESS 315532800)
  message(FATAL_ERROR "The time from ${from}, '${epoch}', is not seconds since 1970 "
    "of a time in 1980 or later")
endif()

file(WRITE "${OUTPUT}.new" "${epoch}\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
