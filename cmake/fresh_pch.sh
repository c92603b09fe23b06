#!/bin/sh
# Compiler launcher of the targets that build the precompiled headers: removes the old header
# before it is built again. Otherwise the compiler finds the old one while it builds the new one,
# and the compiler cache keys the new header on the old one's bytes, which differ in every build
# folder: no other checkout would then find it in the cache.
prev=
for arg in "$@"; do
  if [ "$prev" = "-o" ]; then
    case "$arg" in *.gch) rm -f "$arg" ;; esac
  fi
  prev=$arg
done
exec "$@"
