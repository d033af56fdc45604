#!/usr/bin/env bash
# Runs the built program in tmux at a fixed size, types with send-keys and
# reads the screen with capture-pane.
#   terminal_test.sh PROGRAM CASE
set -u

program=$1
case_name=$2

if ! command -v tmux >/dev/null 2>&1; then
  echo "tmux is not installed (Debian: tmux): the terminal tests cannot run"
  exit 1
fi

work=$(mktemp -d)
socket="zuvuza-test-$$-$case_name"
t() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  t kill-server >/dev/null 2>&1
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  echo "---- screen:"
  t capture-pane -p 2>/dev/null
  echo "----"
  failures=$((failures + 1))
}

# The pane runs this: it notes the terminal's settings, waits for Enter,
# runs the program (its pid in ./pid), then notes the status and settings.
# The program's standard input and output are redirected as RUN_IN/RUN_OUT
# say, or left on the terminal.
cat >"$work/run.sh" <<'SCRIPT'
#!/usr/bin/env bash
cd "$1" || exit 1
shift
stty -g >before
echo "ready to run"
read -rs _
in=${RUN_IN:-/dev/tty}
out=${RUN_OUT:-/dev/tty}
bash -c 'echo $$ >pid; exec "$@"' run "$@" <"$in" >"$out"
echo "$?" >status.new
mv status.new status
stty -g >after
echo "program ended"
exec sleep 600
SCRIPT
chmod +x "$work/run.sh"

# Starts a session of the given size running the program with the given
# arguments; returns once the pane is ready and its screen noted in
# $work/screen-before.
start() {
  local columns=$1 rows=$2
  shift 2
  rm -f "$work/status" "$work/pid" "$work/before" "$work/after"
  t kill-server >/dev/null 2>&1
  # A server that is still going away can refuse the new session: try again.
  local tries=0
  until t new-session -d -x "$columns" -y "$rows" \
    -e LANG=C.UTF-8 -e RUN_IN="${RUN_IN:-}" -e RUN_OUT="${RUN_OUT:-}" \
    "$work/run.sh" "$work" "$program" "$@" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -lt 20 ] || { fail "tmux did not start"; return 1; }
    sleep 0.05
  done
  wait_for "the pane to be ready" screen_has "ready to run" || return 1
  t capture-pane -p >"$work/screen-before"
  t send-keys Enter
}

# Polls a condition for up to ten seconds.
wait_for() {
  local what=$1
  shift
  for _ in $(seq 1 200); do
    if "$@"; then return 0; fi
    sleep 0.05
  done
  fail "timed out waiting for $what"
  return 1
}

screen_has() { t capture-pane -p | grep -qF -- "$1"; }
# Text of a screen row (1-based) from a 1-based column on.
row_from() { t capture-pane -p | sed -n "${1}p" | cut -c"$2"-; }
ended() { [ -f "$work/status" ]; }
date_shown() { row_from 1 35 | grep -Eq '^[0-9]{2}-[0-9]{2}-[0-9]{4}'; }
banner_shown() {
  [ "$(row_from 50 19)" = "zuvuza year calendar - press any key to quit" ]
}
sheet_shown() { date_shown && banner_shown; }
pane_flag() { t display-message -p "#{$1}"; }
alternate_screen() { [ "$(pane_flag alternate_on)" = "1" ]; }

# After the program ended: its status, the terminal's settings, the screen
# as it was before the run, the cursor shown, the alternate screen left.
check_end() {
  local want_status=$1
  wait_for "the program to end" ended || return 1
  local status
  status=$(cat "$work/status")
  [ "$status" = "$want_status" ] || fail "exit status $status, expected $want_status"
  cmp -s "$work/before" "$work/after" ||
    fail "terminal settings changed: $(cat "$work/before") -> $(cat "$work/after")"
  wait_for "the end line" screen_has "program ended" || return 1
  # Every line shown before the run is shown again in its place.
  local now
  now=$(t capture-pane -p)
  local line=0
  while IFS= read -r text; do
    line=$((line + 1))
    [ -z "$text" ] && continue
    [ "$(sed -n "${line}p" <<<"$now")" = "$text" ] ||
      fail "row $line no longer shows '$text'"
  done <"$work/screen-before"
  [ "$(pane_flag alternate_on)" = "0" ] || fail "still on the alternate screen"
  [ "$(pane_flag cursor_flag)" = "1" ] || fail "cursor left hidden"
}

case "$case_name" in
  sheet)
    # The year sheet at 80 x 50; each of these keys ends it with status 0.
    for key in q Escape Enter F1 Up C-c; do
      start 80 50 1993 || break
      wait_for "the year sheet" sheet_shown || continue
      [ "$(pane_flag alternate_on)" = "1" ] || fail "the sheet is not on the alternate screen"
      # Code page 437 frames arrive as their Unicode glyphs.
      t capture-pane -p | sed -n 2p | grep -q '^   ╔═*╗╔' || fail "no month frame on row 2"
      t send-keys "$key"
      check_end 0
    done
    ;;
  small)
    # 80 x 24 is too small: a notice, then the sheet once the terminal grows.
    start 80 24 1993 || exit 1
    wait_for "the size notice" screen_has "80 x 24" &&
      screen_has "80 x 50" || fail "the notice does not give both sizes"
    t resize-window -x 80 -y 50
    wait_for "the sheet after the resize" sheet_shown
    # Shrunk again: the notice, with the new size; grown: the sheet again.
    t resize-window -x 70 -y 30
    wait_for "the notice after shrinking" screen_has "70 x 30"
    t resize-window -x 80 -y 50
    wait_for "the sheet after growing again" sheet_shown
    t send-keys x
    check_end 0
    # A key ends the program while the notice is shown.
    start 80 24 1993 || exit 1
    wait_for "the size notice" screen_has "80 x 24"
    t send-keys Space
    check_end 0
    ;;
  usage)
    # The usage line goes to the terminal at its cursor, below the prompt.
    start 80 24 93 || exit 1
    check_end 0
    [ "$(t capture-pane -p | sed -n 2p)" = "The Format should be (zuvuza 1993)." ] ||
      fail "the usage line is not on row 2"
    ;;
  redirected)
    # Standard output to a file: the usage line goes there, not to the screen.
    RUN_OUT="$work/out" start 80 24 93 || exit 1
    check_end 0
    [ "$(cat "$work/out")" = $'The Format should be (zuvuza 1993).\r' ] ||
      fail "output file holds '$(cat -A "$work/out")'"
    screen_has "The Format" && fail "the usage line reached the screen"
    # The whole sheet with output redirected: the texts go to the file.
    RUN_OUT="$work/out" start 80 50 1993 || exit 1
    wait_for "the 80 x 50 screen" alternate_screen
    wait_for "the banner in the output file" grep -qF "press any key to quit" "$work/out"
    screen_has "press any key to quit" && fail "the banner reached the screen"
    t send-keys x
    check_end 0
    grep -qF "zuvuza year calendar - press any key to quit" "$work/out" ||
      fail "the banner is not whole in the output file"
    # Standard input from an empty file: the key wait ends at once.
    RUN_IN=/dev/null start 80 50 1993 || exit 1
    check_end 0
    # Standard input from a pipe: the sheet is shown while the key wait
    # reads it; a byte ends the wait.
    mkfifo "$work/keys"
    RUN_IN="$work/keys" start 80 50 1993 || exit 1
    exec 3>"$work/keys"
    wait_for "the year sheet" sheet_shown
    echo x >&3
    exec 3>&-
    check_end 0
    ;;
  error)
    # An error stop before the mode set: the message and the key prompt on
    # the terminal's own screen, a key, status 255.
    start 80 24 9e99 || exit 1
    wait_for "the key prompt" screen_has "Press any key to return to system"
    screen_has "Overflow in module" || fail "no error line"
    ended && fail "ended before the key"
    [ "$(pane_flag alternate_on)" = "0" ] || fail "the error stop left the terminal's screen"
    t send-keys x
    check_end 255
    ;;
  signals)
    # A signal during the key wait: the terminal is restored and the
    # program ends by that signal.
    for signal in TERM HUP SEGV; do
      start 80 50 1993 || break
      wait_for "the year sheet" sheet_shown || continue
      kill -s "$signal" "$(cat "$work/pid")"
      check_end $((128 + $(kill -l "$signal")))
    done
    # SIGINT does nothing: the program keeps waiting for its key.
    start 80 50 1993 || exit 1
    wait_for "the year sheet" sheet_shown
    kill -s INT "$(cat "$work/pid")"
    t send-keys x
    check_end 0
    ;;
  *)
    echo "unknown case $case_name"
    exit 2
    ;;
esac

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "passed"
