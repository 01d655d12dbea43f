# Shared by the release checks: builds the setup, and only what it needs, in a
# folder of its own from the sources at $sources.
#   build_setup FOLDER LOG [cmake settings...]
build_setup() {
  local folder=$1 log=$2
  shift 2
  rm -rf "$folder"
  echo "building the setup in $folder"
  if ! { cmake -S "$sources" -B "$folder" -DCMAKE_TOOLCHAIN_FILE="$sources/cmake/toolchain-mingw-i686.cmake" \
           -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=OFF "$@" &&
         cmake --build "$folder" --target Corvane_Setup -j 2; } >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "FAIL: the build in $folder failed"
    return 1
  fi
}

# The three programs of a build: the setup and the two it carries.
programs=(Corvane_Setup.exe payload-input/Corvane.exe payload-input/Uninst.exe)
