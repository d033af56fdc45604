#!/usr/bin/env bash
# Builds the Debian package the way the README says, from a Release tree of
# its own, once as configured by default and once linked shared, and checks
# each package: its name, its files with their modes, its control fields,
# its dependencies against the libraries the program needs, the compressed
# manual page and changelog, and lintian's verdict.
#   package_test.sh SOURCE_DIR WORK_DIR VERSION GENERATOR MAKE_PROGRAM CXX_COMPILER
# Exits 77 (skipped) where the Debian tools are missing, except under CI.
set -u

source_dir=$1
work=$2
version=$3
generator=$4
make_program=$5
compiler=$6

skip_or_fail() {
  if [ "${CI:-}" = "true" ]; then
    echo "FAIL: $* (CI must run the package test)"
    exit 1
  fi
  echo "SKIPPED: $*"
  exit 77
}
command -v dpkg-deb >/dev/null || skip_or_fail "dpkg-deb is missing: no Debian package can be built here"
command -v dpkg-shlibdeps >/dev/null ||
  skip_or_fail "dpkg-shlibdeps is missing (Debian: dpkg-dev): the package's dependencies cannot be worked out"
have_lintian=1
if ! command -v lintian >/dev/null; then
  [ "${CI:-}" = "true" ] && { echo "FAIL: lintian is missing (Debian: lintian)"; exit 1; }
  echo "note: lintian is missing (Debian: lintian): its verdict is not checked"
  have_lintian=0
fi

arch=$(dpkg --print-architecture)
deb_name="zuvuza_${version}_${arch}.deb"
failures=0
fail() {
  echo "FAIL ($variant): $*"
  failures=$((failures + 1))
}

# The package's files, folders first, each with its mode and owner.
expected_files() {
  local overrides=$1
  {
    printf '%s root/root ./usr/\n' drwxr-xr-x
    printf '%s root/root ./usr/bin/\n' drwxr-xr-x
    printf '%s root/root ./usr/bin/zuvuza\n' -rwxr-xr-x
    printf '%s root/root ./usr/share/\n' drwxr-xr-x
    printf '%s root/root ./usr/share/doc/\n' drwxr-xr-x
    printf '%s root/root ./usr/share/doc/zuvuza/\n' drwxr-xr-x
    printf '%s root/root ./usr/share/doc/zuvuza/changelog.gz\n' -rw-r--r--
    printf '%s root/root ./usr/share/doc/zuvuza/copyright\n' -rw-r--r--
    if [ "$overrides" = 1 ]; then
      printf '%s root/root ./usr/share/lintian/\n' drwxr-xr-x
      printf '%s root/root ./usr/share/lintian/overrides/\n' drwxr-xr-x
      printf '%s root/root ./usr/share/lintian/overrides/zuvuza\n' -rw-r--r--
    fi
    printf '%s root/root ./usr/share/man/\n' drwxr-xr-x
    printf '%s root/root ./usr/share/man/man1/\n' drwxr-xr-x
    printf '%s root/root ./usr/share/man/man1/zuvuza.1.gz\n' -rw-r--r--
  } | sort -k3
}

check_package() {
  local build=$1
  local deb="$build/$deb_name"
  local debs
  debs=$(cd "$build" && ls -- *.deb 2>/dev/null)
  [ "$debs" = "$deb_name" ] || { fail "packages made: '${debs}', expected $deb_name"; return; }

  local tree="$build/unpacked"
  rm -rf "$tree"
  dpkg-deb -x "$deb" "$tree" || { fail "dpkg-deb -x failed"; return; }
  local program="$tree/usr/bin/zuvuza"

  # What the program needs from shared libraries decides the rest.
  local needed
  needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  local static=0
  [ -z "$needed" ] && static=1

  # Files, modes, owners.
  diff <(expected_files "$static") \
    <(dpkg-deb -c "$deb" | awk '{print $1, $2, $6}' | sort -k3) >"$build/files.diff" ||
    fail "file list differs from the expected one:"$'\n'"$(cat "$build/files.diff")"

  # Control fields.
  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = zuvuza ] || fail "Package: $(field Package)"
  [ "$(field Version)" = "$version" ] || fail "Version: $(field Version), expected $version"
  [ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
  [ "$(field Section)" = utils ] || fail "Section: $(field Section)"
  [ "$(field Priority)" = optional ] || fail "Priority: $(field Priority)"
  field Maintainer | grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' || fail "Maintainer: $(field Maintainer)"
  local description
  description=$(field Description)
  [ "$(head -1 <<<"$description")" = "year calendar as twelve month windows on a text screen" ] ||
    fail "Description's first line: $(head -1 <<<"$description")"
  [ "$(wc -l <<<"$description")" -ge 3 ] || fail "no long description: $description"
  grep -q '^ zuvuza shows a whole year on one 80 x 50 text screen' <<<"$description" ||
    fail "the long description does not say what the program shows"

  # Dependencies: none for a program without shared libraries; otherwise
  # the package of each library it needs.
  local depends
  depends=$(field Depends)
  if [ "$static" = 1 ]; then
    [ -z "$depends" ] || fail "a program without shared libraries depends on: $depends"
  else
    local library path owner
    for library in $needed; do
      path=$(ldd "$program" | awk -v lib="$library" '$1 == lib {print $3}')
      owner=$({ dpkg -S "$path" || dpkg -S "*/$library"; } 2>/dev/null | head -1 | cut -d: -f1)
      [ -n "$owner" ] || { fail "no installed package has $library"; continue; }
      tr ',|' '\n\n' <<<"$depends" | awk '{print $1}' | grep -qxF "$owner" ||
        fail "needs $library of $owner, but Depends: $depends"
    done
    grep -q libtinfo <<<"$needed" || fail "a shared program does not need the terminfo library: $needed"
    ! grep -q libncursesw <<<"$needed" || fail "a shared program needs ncurses' screen library: $needed"
  fi

  # The program: stripped, no run path, and it runs.
  readelf -S "$program" | grep -q '\.symtab' && fail "the program is not stripped"
  readelf -S "$program" | grep -q '\.comment' && fail "the program keeps its .comment section"
  readelf -d "$program" | grep -Eq 'RPATH|RUNPATH' && fail "the program has a run path"
  setsid -w "$program" 1993 </dev/null >/dev/null 2>&1 || fail "the packaged program fails without a terminal"

  # The manual page and the changelog: gzip -9n (no name, no time).
  local page="$tree/usr/share/man/man1/zuvuza.1.gz"
  if [ -f "$page" ]; then
    gzip -dc "$page" | cmp -s - "$source_dir/doc/zuvuza.1" ||
      fail "the packaged manual page is not doc/zuvuza.1"
    gzip -9n -c "$source_dir/doc/zuvuza.1" | cmp -s - "$page" ||
      fail "the manual page is not compressed with gzip -9n"
  fi
  local changelog="$tree/usr/share/doc/zuvuza/changelog.gz"
  if [ -f "$changelog" ]; then
    gzip -dc "$changelog" | head -1 | grep -q "^zuvuza ($version) " ||
      fail "the changelog's first entry is not version $version"
    [ "$(od -An -tu1 -j3 -N5 "$changelog" | tr -s ' ')" = " 0 0 0 0 0" ] ||
      fail "the changelog.gz holds a name or a time"
  fi
  local copyright="$tree/usr/share/doc/zuvuza/copyright"
  if [ -f "$copyright" ]; then
    head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
      fail "the copyright file is not in the machine-readable format"
    grep -q '^License: Expat$' "$copyright" || fail "the copyright file names no licence"
  fi

  # lintian: no error and no warning (overrides say why, where there are any).
  if [ "$have_lintian" = 1 ]; then
    local verdict
    verdict=$(lintian --fail-on none "$deb" 2>&1 | grep -E '^[EW]: ')
    [ -z "$verdict" ] || fail "lintian:"$'\n'"$verdict"
  fi
}

# The README's way: a Release tree, the program, cpack.
mkdir -p "$work" || exit 1
for variant in default shared; do
  build="$work/$variant"
  options=(-DCMAKE_BUILD_TYPE=Release -DZUVUZA_TESTS=OFF -DZUVUZA_BENCH=OFF)
  [ "$variant" = shared ] && options+=(-DZUVUZA_LINK=shared)
  [ "$variant" = default ] && options+=(-UZUVUZA_LINK)
  if ! cmake -S "$source_dir" -B "$build" -G "$generator" -DCMAKE_MAKE_PROGRAM="$make_program" \
    -DCMAKE_CXX_COMPILER="$compiler" "${options[@]}" >"$work/$variant.log" 2>&1 ||
    ! cmake --build "$build" --target zuvuza >>"$work/$variant.log" 2>&1; then
    fail "the Release build failed:"$'\n'"$(tail -30 "$work/$variant.log")"
    continue
  fi
  rm -f "$build"/*.deb
  if ! cpack --config "$build/CPackConfig.cmake" -B "$build" -G DEB >>"$work/$variant.log" 2>&1; then
    fail "cpack failed:"$'\n'"$(tail -30 "$work/$variant.log")"
    continue
  fi
  check_package "$build"
  [ "$failures" = 0 ] && echo "ok: $variant: $deb_name, Depends: $(dpkg-deb -f "$build/$deb_name" Depends)"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
