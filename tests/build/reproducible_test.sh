#!/usr/bin/env bash
# The build is reproducible: the program, and where dpkg-dev is present the
# Debian package, come out byte for byte the same from two copies of the
# source tree in two folders of different names, each built in a build
# folder of a different name, one after the other (so at different times).
# Each copy is a repository of its own whose one commit has the date of the
# source tree's last commit; the package's date comes from there. The
# program is built twice in each copy: the README's Release build (with
# link-time optimisation), from which the package is made, and the default
# build with debug information, which holds the most paths.
#   reproducible_test.sh SOURCE_DIR WORK_DIR GENERATOR MAKE_PROGRAM CXX_COMPILER
set -u

source_dir=$1
work=$2
generator=$3
make_program=$4
compiler=$5

# What the caller's environment could change in a build is left out.
unset SOURCE_DATE_EPOCH CFLAGS CXXFLAGS LDFLAGS CPPFLAGS CMAKE_BUILD_PARALLEL_LEVEL
export LC_ALL=C TZ=UTC

for tool in git cmake; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing"; exit 1; }
done
have_deb=1
if ! command -v dpkg-deb >/dev/null || ! command -v dpkg-shlibdeps >/dev/null; then
  [ "${CI:-}" = "true" ] && { echo "FAIL: dpkg-dev is missing (required under CI)"; exit 1; }
  echo "note: dpkg-dev is missing: the package is not compared"
  have_deb=0
fi

rm -rf "$work"
mkdir -p "$work"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The source tree's files as they are now, tracked or new (not ignored), in
# a repository of the copy's own.
date=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null) || date=1767225600
copy() {
  local to=$1
  mkdir -p "$to"
  if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
      xargs -0 -r cp --parents -t "$to" 2>/dev/null)
  else  # a tree without git: all of it but build folders
    (cd "$source_dir" && find . -mindepth 1 -maxdepth 1 ! -name 'build*' ! -name .git \
      -exec cp -a -t "$to" {} +)
  fi
  [ -f "$to/CMakeLists.txt" ] || { echo "FAIL: the source tree was not copied to $to"; exit 1; }
  (cd "$to" && git init -q && git add -A &&
    GIT_AUTHOR_DATE="@$date +0000" GIT_COMMITTER_DATE="@$date +0000" \
      git -c user.name=build -c user.email=build@example.org -c commit.gpgsign=false \
      commit -q -m "the tree built") || { echo "FAIL: the copy in $to is no repository"; exit 1; }
}

# build NAME SOURCE BUILD_TYPE: the program (and with Release, the package)
# in $work/NAME.
build() {
  local name=$1 source=$2 type=$3
  local build="$work/$name"
  if ! cmake -S "$source" -B "$build" -G "$generator" -DCMAKE_MAKE_PROGRAM="$make_program" \
    -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE="$type" -DZUVUZA_TESTS=OFF \
    -DZUVUZA_BENCH=OFF >"$build.log" 2>&1 ||
    ! cmake --build "$build" --target zuvuza -j4 >>"$build.log" 2>&1; then
    echo "FAIL: the $type build in $build failed:"
    tail -30 "$build.log"
    exit 1
  fi
  if [ "$type" = Release ] && [ "$have_deb" = 1 ] &&
    ! (cd "$build" && cpack --config CPackConfig.cmake -G DEB >>"$build.log" 2>&1); then
    echo "FAIL: cpack in $build failed:"
    tail -30 "$build.log"
    exit 1
  fi
}

# same WHAT FIRST SECOND: the two files byte for byte the same.
same() {
  local what=$1 first=$2 second=$3
  if [ ! -f "$first" ] || [ ! -f "$second" ]; then
    fail "$what: not made ($first, $second)"
  elif cmp -s "$first" "$second"; then
    echo "same: $what ($(stat -c %s "$first") bytes)"
  else
    fail "$what differs: $first $second"
    if command -v diffoscope >/dev/null; then
      diffoscope "$first" "$second" | head -40
    else
      cmp -l "$first" "$second" | head -5
      for path in "$work"/one-source "$work"/other-source-tree "$work"/build-first "$work"/second; do
        grep -c -a -F "$path" "$first" "$second" 2>/dev/null | sed "s|^|  holds $path: |"
      done
    fi
  fi
}

copy "$work/one-source"
copy "$work/other-source-tree"
for type in Release RelWithDebInfo; do
  build "build-first-$type" "$work/one-source" "$type"
  build "second-$type" "$work/other-source-tree" "$type"
  same "the program ($type)" "$work/build-first-$type/zuvuza" "$work/second-$type/zuvuza"
done
if [ "$have_deb" = 1 ]; then
  first=$(ls "$work"/build-first-Release/*.deb 2>/dev/null | head -1)
  second=$(ls "$work"/second-Release/*.deb 2>/dev/null | head -1)
  same "the package" "$first" "$second"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s); the trees are kept in $work"
  exit 1
fi
rm -rf "$work"
echo "passed"
