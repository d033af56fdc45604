#!/usr/bin/env bash
# The built program under the terminal descriptions users have, in tmux at
# 80 x 50: each named by TERM from the system's database, a private entry
# found through TERMINFO or TERMINFO_DIRS, and a TERM the database lacks
# (the program then takes xterm's). The program carries its own copy of
# ncurses when linked statically, so this checks that copy's database
# lookup: what it shows must match what the system's own infocmp says of
# the entry (alternate screen, colours), and the terminal must come back.
#   terminfo_test.sh PROGRAM CASE
set -u

program=$(realpath "$1")
case_name=$2
source "$(dirname "$0")/tmux_harness.sh" "terminfo-$case_name"
context=$case_name

for tool in infocmp tic; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed (Debian: ncurses-bin): the terminal tests cannot run"
    exit 1
  fi
done

# A private entry: xterm-256color without the alternate screen, under a name
# no system database has. Shown without the alternate screen, it can only
# have come from the private entry (the fallback, xterm, has one).
# The tools read the system's database alone, as the program in the pane
# does: none of the caller's TERMINFO, TERMINFO_DIRS or ~/.terminfo.
private=zuvuza-private-term
system() { env -i PATH="$PATH" "$@"; }
system infocmp -1 -x xterm-256color |
  sed -e '/^[[:space:]]*\(smcup\|rmcup\)=/d' \
    -e "1,/^[^#[:space:]]/ s/^[^#[:space:]][^,]*,/$private|xterm-256color without the alternate screen,/" \
    >"$work/private.src"
mkdir -p "$work/terminfo" "$work/terminfo-dirs"
system tic -x -o "$work/terminfo" "$work/private.src" || { echo "tic failed"; exit 1; }
system tic -x -o "$work/terminfo-dirs" "$work/private.src" || { echo "tic failed"; exit 1; }

# CASE: the program's environment, and the entry whose facts it must show.
case "$case_name" in
  xterm | xterm-256color | screen | tmux-256color | vt100 | linux)
    environment=("TERM=$case_name")
    entry=$case_name
    ;;
  unknown)
    environment=("TERM=zuvuza-no-such-terminal")
    entry=xterm
    ;;
  terminfo)
    environment=("TERM=$private" "TERMINFO=$work/terminfo")
    entry=$private
    ;;
  terminfo-dirs)
    environment=("TERM=$private" "TERMINFO_DIRS=$work/none:$work/terminfo-dirs")
    entry=$private
    ;;
  *)
    echo "unknown case $case_name"
    exit 2
    ;;
esac

# What the system's database says of the entry.
facts=$(system "${environment[@]}" infocmp -1 -x "$entry") || { echo "no entry $entry"; exit 1; }
grep -q '^[[:space:]]*smcup=' <<<"$facts" && want_alternate=1 || want_alternate=0
grep -Eq '^[[:space:]]*colors#([89]|[1-9][0-9]+|0x)' <<<"$facts" && colours=1 || colours=0

# The pane notes the terminal's settings and a line of its own, runs the
# program in the case's environment, then notes the status and settings.
write_pane_script <<'SCRIPT'
echo "before the run"
read -rs _
env "$@"
status=$?
SCRIPT

row() { t capture-pane -p | sed -n "${1}p"; }
sheet_shown() {
  row 1 | grep -Eq '^ {34}[0-9]{2}-[0-9]{2}-[0-9]{4}' &&
    [ "$(row 50)" = "                  zuvuza year calendar - press any key to quit" ]
}

tries=0
until t new-session -d -x 80 -y 50 -e LANG=C.UTF-8 \
  "$work/run.sh" "$work" "${environment[@]}" "$program" 1993 2>/dev/null; do
  tries=$((tries + 1))
  [ "$tries" -lt 20 ] || { echo "tmux did not start"; exit 1; }
  sleep 0.05
done
wait_for "the pane to be ready" screen_has "before the run" || exit 1
t send-keys Enter

if wait_for "the year sheet" sheet_shown; then
  row 2 | grep -q '^   ╔═*╗╔' || fail "no month frame on row 2"
  row 12 | grep -q '^   ║ 31  ' || fail "January's last week is not on row 12"
  [ "$(pane_flag alternate_on)" = "$want_alternate" ] ||
    fail "alternate screen $(pane_flag alternate_on), the entry says $want_alternate"
  if [ "$colours" = 1 ]; then
    # The month titles are green (ANSI colour 2).
    t capture-pane -p -e | sed -n 3p | grep -qF $'\e[32m' ||
      fail "the month titles are not green on a terminal with colours"
  fi
fi
t send-keys x
if wait_for "the program to end" ended; then
  [ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status"), expected 0"
  cmp -s "$work/before" "$work/after" ||
    fail "terminal settings changed: $(cat "$work/before") -> $(cat "$work/after")"
  wait_for "the end line" screen_has "program ended"
  [ "$(pane_flag alternate_on)" = 0 ] || fail "still on the alternate screen"
  [ "$(pane_flag cursor_flag)" = 1 ] || fail "cursor left hidden"
  if [ "$want_alternate" = 1 ]; then
    [ "$(row 1)" = "before the run" ] || fail "the screen before the run is not back"
  fi
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "ok: $case_name (${environment[*]})"
