# Sourced by the build scripts: sets `launcher` to the CMake option that
# compiles through ccache where the machine has it. Paths inside the tree are
# hashed relative to it, so a fresh clone in another folder reuses what an
# earlier build compiled.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi
