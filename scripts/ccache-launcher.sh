# Sourced by the scripts that configure a build tree (scripts/build.sh, the stages, the
# packaging scripts), with `root` set to the top of the clone. When ccache is installed (and
# NORVANE_CCACHE is not 0) it sets `ccache_options` to the CMake options that make ccache the
# compiler launcher, and configures ccache so that a clone in another folder finds the objects
# of this one: the paths inside the clone are hashed relative to its top (CCACHE_BASEDIR, with
# the compilers' -ffile-prefix-map of the top CMakeLists.txt for what they write into objects),
# and the cache lives outside every clone (CCACHE_DIR, by default ~/.cache/norvane-ccache).
# Without ccache the options are empty and the builds compile as before.
ccache_options=()
if [ "${NORVANE_CCACHE:-1}" != 0 ] && command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR=$root
  export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/norvane-ccache}
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
  # The working directory of a compile is a build tree inside the clone; with the prefix map the
  # objects do not name it, so it stays out of the hash.
  export CCACHE_NOHASHDIR=1
  ccache_options=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
