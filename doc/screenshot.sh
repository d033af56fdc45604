#!/usr/bin/env bash
# Makes doc/sheet_1993.png, the 1993 sheet as it looks in an xterm: the
# program in an 80 x 50 xterm with xterm's own font and colours, TERM
# xterm-256color and a UTF-8 locale, on a virtual X screen of its own (the
# first free display). The xterm window is captured once the sheet is drawn,
# then a key ends the program and everything started here is stopped.
#
#   doc/screenshot.sh [PROGRAM [OUTPUT]]
#     (default build/zuvuza and doc/sheet_1993.png, both in this checkout)
#
# SCREENSHOT_DATE=YYYY-MM-DD puts that date on the top row instead of
# today's. It needs faketime and a dynamically linked program
# (-DZUVUZA_LINK=shared): faketime sets the clock through the dynamic
# loader, which a static program does not use.
#
# Needs (Debian packages; optipng, if there, makes the file smaller;
# faketime only for SCREENSHOT_DATE):
#   apt-get install -y xvfb xterm xfonts-base x11-apps xdotool netpbm optipng faketime
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build/zuvuza}
output=${2:-$root/doc/sheet_1993.png}
date=${SCREENSHOT_DATE:-}

declare -A package=(
  [Xvfb]=xvfb [xterm]=xterm [xwd]=x11-apps [xdotool]=xdotool [xwdtopnm]=netpbm
  [pamfile]=netpbm [pamcut]=netpbm [ppmhist]=netpbm [pnmtopng]=netpbm
)
if [ -n "$date" ]; then package[faketime]=faketime; fi
missing=()
for tool in "${!package[@]}"; do
  command -v "$tool" >/dev/null || missing+=("${package[$tool]}")
done
# xterm's default font, "fixed" (6x13), comes with xfonts-base.
compgen -G "/usr/share/fonts/X11/misc/6x13*" >/dev/null || missing+=(xfonts-base)
if [ ${#missing[@]} -gt 0 ]; then
  list=$(printf '%s\n' "${missing[@]}" | sort -u | paste -sd ' ')
  echo "missing Debian packages: $list (apt-get install -y $list)" >&2
  exit 1
fi
if [ ! -x "$program" ]; then
  echo "no program at $program (build it first, or give its path)" >&2
  exit 1
fi
program=$(realpath "$program")
launch=()
if [ -n "$date" ]; then
  if ! [[ $date =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]]; then
    echo "SCREENSHOT_DATE is YYYY-MM-DD, not $date" >&2
    exit 1
  fi
  if ldd "$program" 2>&1 | grep -qE "statically linked|not a dynamic"; then
    echo "SCREENSHOT_DATE: $program is statically linked and faketime cannot" \
      "set its clock (build it with -DZUVUZA_LINK=shared)" >&2
    exit 1
  fi
  launch=(faketime -f "@$date 12:00:00")
fi

work=$(mktemp -d)
xvfb=""
xterm=""
stop() {
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  # The xterm's hangup does not reach every process in it: its process
  # group (run.sh's, the session leader's) is ended first, and waited for.
  if [ -s "$work/group" ]; then
    local group
    group=-$(cat "$work/group")
    kill -- "$group" 2>/dev/null || true
    for _ in $(seq 1 50); do
      kill -0 -- "$group" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "$group" 2>/dev/null || true
  fi
  stop "$xterm"
  stop "$xvfb"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# Polls a condition ten times a second for up to ten seconds, or as many as
# `within` says.
wait_for() {
  local what=$1 end=$((SECONDS + ${within:-10}))
  shift
  while [ "$SECONDS" -lt "$end" ]; do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for $what" >&2
  return 1
}
alive() { kill -0 "$1" 2>/dev/null; }

# The X server writes its display number once it takes connections.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
display_known() { grep -q '^[0-9]' "$work/display" || ! alive "$xvfb"; }
wait_for "the X server" display_known || exit 1
if ! alive "$xvfb"; then
  echo "the X server did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

# What runs in the xterm: it notes its process group, the xterm's window and
# the terminal's size, runs the program and notes its status.
cat >"$work/run.sh" <<'RUN'
#!/bin/sh
work=$1
shift
echo "$$" >"$work/group"
echo "$WINDOWID" >"$work/window"
stty size >"$work/size.new" && mv "$work/size.new" "$work/size"
"$@" && status=0 || status=$?
echo "$status" >"$work/status"
RUN
chmod +x "$work/run.sh"

# Nothing of the caller's terminal or X session reaches the xterm, and no
# resource file from home (HOME is the scratch folder): xterm's defaults.
env -i PATH="$PATH" HOME="$work" DISPLAY="$DISPLAY" LC_ALL=C.UTF-8 \
  xterm -geometry 80x50 -tn xterm-256color \
  -e "$work/run.sh" "$work" "${launch[@]}" "$program" 1993 2>"$work/xterm.log" &
xterm=$!
started() { [ -f "$work/size" ] || ! alive "$xterm"; }
wait_for "the xterm" started || exit 1
if [ ! -f "$work/size" ]; then
  echo "the xterm did not start:" >&2
  cat "$work/xterm.log" >&2
  exit 1
fi
# A smaller terminal gets the size notice instead of the sheet.
if [ "$(cat "$work/size")" != "50 80" ]; then
  echo "the xterm has $(cat "$work/size") rows and columns, not 50 80" >&2
  exit 1
fi
window=$(cat "$work/window")

# The window without its X border, which a window manager replaces by its
# own frame: the xterm as the user sees it.
capture() { xwd -id "$window" -nobdrs -silent 2>/dev/null | xwdtopnm 2>/dev/null >"$work/shot.ppm"; }
# Whether a band of pixel rows has, in its middle third across, a colour
# other than black and xterm's own background (the corner's colour: the
# inner border): something the program drew there.
drawn() {
  local corner
  corner=$(pamcut -left 0 -top 0 -width 1 -height 1 "$work/shot.ppm" | ppmhist -noheader)
  pamcut -top "$1" -height "$2" -left $((width / 3)) -width $((width / 3)) "$work/shot.ppm" |
    ppmhist -noheader | awk -v corner="$corner" '
      BEGIN { split(corner, c) }
      $1 + $2 + $3 > 0 && ($1 != c[1] || $2 != c[2] || $3 != c[3]) { found = 1 }
      END { exit !found }'
}
has_green() {
  ppmhist -noheader "$work/shot.ppm" |
    awk '$2 > 2 * $1 && $2 > 2 * $3 { found = 1 } END { exit !found }'
}
# The sheet is on the screen when the window has the program's green, the
# date on its top row and the banner on its bottom row (a row is 1/50 of
# the height, near enough: the inner border is a few pixels), and has shown
# the same picture three polls in a row.
same=0
width=0
height=0
touch "$work/last.ppm"
sheet_shown() {
  local row
  if capture; then
    read -r width height < <(pamfile -size "$work/shot.ppm")
    row=$((height / 50))
    if has_green && drawn 0 "$row" && drawn $((height - row)) "$row" &&
      cmp -s "$work/shot.ppm" "$work/last.ppm"; then
      same=$((same + 1))
    else
      same=0
    fi
    cp "$work/shot.ppm" "$work/last.ppm"
  fi
  [ "$same" -ge 2 ] || [ -f "$work/status" ]
}
within=30 wait_for "the year sheet" sheet_shown || exit 1
if [ "$same" -lt 2 ]; then
  echo "the program ended (status $(cat "$work/status")) before the sheet was shown" >&2
  exit 1
fi

pnmtopng -compression 9 "$work/shot.ppm" >"$work/sheet.png" 2>/dev/null
if command -v optipng >/dev/null; then optipng -quiet -o5 "$work/sheet.png"; fi

# Any key ends the program, and with it the xterm.
timeout 10 xdotool windowfocus --sync "$window" key space
ended() { ! alive "$xterm"; }
wait_for "the program to end" ended || exit 1
wait "$xterm" || true
xterm=""
rm "$work/group"  # gone with the xterm
if [ "$(cat "$work/status" 2>/dev/null)" != 0 ]; then
  echo "the program ended with status $(cat "$work/status" 2>/dev/null || echo unknown)" >&2
  exit 1
fi
mkdir -p "$(dirname "$output")"
mv "$work/sheet.png" "$output"
echo "wrote $output ($width x $height pixels, $(stat -c %s "$output") bytes)"
