#!/bin/sh
# Runs a test program under umockdev-wrapper. The wrapper preloads umockdev's library ahead of
# a sanitizer runtime, which AddressSanitizer would otherwise refuse at start (also when CTest
# lists the tests at build time), so that check is turned off here; it is harmless for these
# programs.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
export ASAN_OPTIONS
exec umockdev-wrapper "$@"
