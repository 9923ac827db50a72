#!/bin/sh
# The strip the packages' programs get (CMAKE_STRIP of scripts/package-deb.sh): the symbols, as
# plain strip, and the sections Debian's own packaging tools remove too, which only name the
# compilers that made the objects.
exec strip --remove-section=.comment --remove-section=.note "$@"
