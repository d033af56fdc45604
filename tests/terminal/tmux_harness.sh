# The tmux side of the terminal test scripts, sourced by them: a server of
# the script's own, failures counted, conditions polled.
#   source tmux_harness.sh NAME   (the server: zuvuza-NAME-PID)
# Sets `work` (a scratch folder, removed at the end), `t` (tmux on the
# script's server), `fail`, `wait_for`, `write_pane_script` and a few
# conditions on the screen.

# The script's own greps and the tmux server work in UTF-8 whatever locale
# the caller has (none at all under env -i). The server starts with an
# environment of its own, which its panes inherit: PATH, that locale, the
# sanitizers' options, and nothing else from the caller.
export LC_ALL=C.UTF-8
tmux_env=(PATH="$PATH" LC_ALL=C.UTF-8)
for name in TMUX_TMPDIR ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
  [ -n "${!name:-}" ] && tmux_env+=("$name=${!name}")
done

if ! command -v tmux >/dev/null 2>&1; then
  echo "tmux is not installed (Debian: tmux): the terminal tests cannot run"
  exit 1
fi

work=$(mktemp -d)
socket="zuvuza-$1-$$"
t() { env -i "${tmux_env[@]}" tmux -L "$socket" -f /dev/null "$@" </dev/null; }
cleanup() {
  t kill-server >/dev/null 2>&1
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
context=""  # the run a failure belongs to
fail() {
  echo "FAIL${context:+ [$context]}: $*"
  echo "---- screen:"
  t capture-pane -p 2>/dev/null
  echo "----"
  failures=$((failures + 1))
}

# Polls a condition for up to ten seconds, or as many as `within` says.
wait_for() {
  local what=$1
  shift
  local polls=$((${within:-10} * 20))
  for _ in $(seq 1 "$polls"); do
    if "$@"; then return 0; fi
    sleep 0.05
  done
  fail "timed out waiting for $what"
  return 1
}

screen_has() { t capture-pane -p | grep -qF -- "$1"; }
ended() { [ -f "$work/status" ]; }
pane_flag() { t display-message -p "#{$1}"; }

# Writes $work/run.sh, the script a pane runs with the scratch folder as its
# first argument. Standard input gives the lines that run the program and
# set `status`; around them the script notes the terminal's settings in
# ./before and, after the run, in ./after, then the status in ./status, an
# end line, and sleeps so that the pane stays.
write_pane_script() {
  {
    cat <<'START'
#!/usr/bin/env bash
cd "$1" || exit 1
shift
stty -g >before
START
    cat
    cat <<'END'
# The settings are noted before the status: the status says the run is over.
stty -g >after
echo "$status" >status.new
mv status.new status
echo "program ended"
exec sleep 600
END
  } >"$work/run.sh"
  chmod +x "$work/run.sh"
}
