#!/bin/sh
# Puts copies of the files that the zip and the installer hold into one
# folder, each with the same time and mode in every build of one commit:
# both downloads take a file's time (and the zip its mode) from the file.
#
#   stage.sh EPOCH_FILE DIR FILE...
#
# EPOCH_FILE holds the time in seconds since 1970 (cmake/SourceDateEpoch.cmake).
# The program is executable, the rest is not, whatever the builder's umask.
set -eu
epoch=$(cat "$1")
dir=$2
shift 2
mkdir -p "$dir"
for file in "$@"; do
  name=$(basename "$file")
  case $name in
  *.exe) mode=755 ;;
  *) mode=644 ;;
  esac
  cp "$file" "$dir/$name"
  chmod "$mode" "$dir/$name"
  touch -d "@$epoch" "$dir/$name"
done
