#!/usr/bin/env bash
# Runs the built program in tmux at a fixed size, types with send-keys and
# reads the screen with capture-pane.
#   terminal_test.sh PROGRAM CASE [VARIANT]
set -u

program=$1
case_name=$2
variant=${3:-}
golden=$(cd "$(dirname "$0")/../golden" && pwd)/sheet_1993.txt

# Each run of the program gets the locale and terminal type of its case
# (RUN_LOCALE, RUN_TERM), and an escape delay asked of ncurses where one is
# given (RUN_ESCDELAY).
source "$(dirname "$0")/tmux_harness.sh" "test-$case_name${variant:+-$variant}"

# The pane runs this: it notes the terminal's settings, waits for Enter,
# runs the program (its pid in ./pid), then notes the status and settings.
# The program's standard input and output are redirected as RUN_IN/RUN_OUT
# say, or left on the terminal. Its locale is LANG=RUN_LOCALE alone (C.UTF-8
# unless set; "unset": no locale variable at all); its TERM is RUN_TERM
# ("unset": none), or the pane's own.
write_pane_script <<'SCRIPT'
echo "ready to run"
read -rs _
in=${RUN_IN:-/dev/tty}
out=${RUN_OUT:-/dev/tty}
settings=(-u LC_ALL -u LC_CTYPE -u LANG)
[ "${RUN_TERM:-}" = unset ] && settings+=(-u TERM)
locale=${RUN_LOCALE:-C.UTF-8}
[ "$locale" = unset ] || settings+=("LANG=$locale")
[ -z "${RUN_ESCDELAY:-}" ] || settings+=("ESCDELAY=$RUN_ESCDELAY")
case ${RUN_TERM:-} in
  "" | unset) ;;
  *) settings+=("TERM=$RUN_TERM") ;;
esac
bash -c 'echo $$ >pid; exec "$@"' run env "${settings[@]}" "$@" <"$in" >"$out"
status=$?
SCRIPT

# Starts a session of the given size running the program with the given
# arguments; returns once the pane is ready and its screen noted in
# $work/screen-before. With RUN_COPY set, all that the pane shows from then
# on is copied as it comes, byte for byte, to the file it names.
start() {
  local columns=$1 rows=$2
  shift 2
  rm -f "$work/status" "$work/pid" "$work/before" "$work/after"
  t kill-server >/dev/null 2>&1
  # A server that is still going away can refuse the new session: try again.
  local tries=0
  until t new-session -d -x "$columns" -y "$rows" \
    -e RUN_IN="${RUN_IN:-}" -e RUN_OUT="${RUN_OUT:-}" \
    -e RUN_LOCALE="${RUN_LOCALE:-}" -e RUN_TERM="${RUN_TERM:-}" \
    -e RUN_ESCDELAY="${RUN_ESCDELAY:-}" \
    "$work/run.sh" "$work" "$program" "$@" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -lt 20 ] || { fail "tmux did not start"; return 1; }
    sleep 0.05
  done
  wait_for "the pane to be ready" screen_has "ready to run" || return 1
  t capture-pane -p >"$work/screen-before"
  if [ -n "${RUN_COPY:-}" ]; then
    : >"$RUN_COPY"
    t pipe-pane -o "exec cat >>'$RUN_COPY'" || { fail "tmux does not copy the pane's output"; return 1; }
  fi
  t send-keys Enter
}

# The copy of a run's output (start with RUN_COPY), once it holds the end
# line, with the date masked.
copied_output() {
  within=5 wait_for "the end line in the copy of the output" grep -qF "program ended" "$1" || return 1
  t pipe-pane
  sed -E 's/[0-9]{2}-[0-9]{2}-[0-9]{4}/##-##-####/g' "$1"
}

# The date and the banner, each on a row of its own, wherever the sheet stands.
sheet_shown() {
  local screen
  screen=$(t capture-pane -p)
  grep -Eq '^ *[0-9]{2}-[0-9]{2}-[0-9]{4}$' <<<"$screen" &&
    grep -Eq '^ *zuvuza year calendar - press any key to quit$' <<<"$screen"
}
screen_not_blank() { t capture-pane -p | grep -q '[^ ]'; }
alternate_screen() { [ "$(pane_flag alternate_on)" = "1" ]; }

# The rows of the golden 1993 sheet, trailing blanks dropped, the date masked.
mapfile -t sheet_rows < <(sed -n 2,51p "$golden" | sed -E '1s/[0-9]{2}-[0-9]{2}-[0-9]{4}/##-##-####/; s/ +$//')
[ "${#sheet_rows[@]}" -eq 50 ] || {
  echo "cannot read the golden sheet $golden"
  exit 1
}

# Compares the screen with the golden sheet: its 80 x 50 characters as one
# block, wherever it stands, and blanks around it. Sets sheet_top and
# sheet_left, the block's place (0 for the first row or column), and
# sheet_diff, the first rows that differ.
sheet_matches() {
  local -a rows
  mapfile -t rows < <(t capture-pane -p | sed -E 's/[0-9]{2}-[0-9]{2}-[0-9]{4}/##-##-####/; s/ +$//')
  local top=0
  while [ "$top" -lt "${#rows[@]}" ] && [ -z "${rows[top]}" ]; do top=$((top + 1)); done
  sheet_diff="no 80 x 50 block of rows on the ${#rows[@]} rows shown"
  [ $((top + 50)) -le "${#rows[@]}" ] || return 1
  # Row 2 of the sheet starts with three blanks.
  local frame=${rows[top + 1]}
  local lead=${frame%%[! ]*}
  local left=$((${#lead} - 3))
  [ "$left" -ge 0 ] || left=0
  local pad
  printf -v pad '%*s' "$left" ''
  sheet_diff=""
  local row want
  for ((row = 0; row < ${#rows[@]}; row++)); do
    want=""
    if [ "$row" -ge "$top" ] && [ "$row" -lt $((top + 50)) ]; then
      want=${sheet_rows[row - top]}
      [ -n "$want" ] && want=$pad$want
    fi
    [ "${rows[row]}" = "$want" ] && continue
    sheet_diff+=$'\n'"  row $((row + 1)): '${rows[row]}'"$'\n'"  want:   '$want'"
    [ "${#sheet_diff}" -lt 1000 ] || break
  done
  sheet_top=$top
  sheet_left=$left
  [ -z "$sheet_diff" ]
}

# The screen shows the golden sheet (once the update has arrived in full),
# in the middle of the terminal: as many blank rows above it as below, or
# one fewer, and so for the columns left and right of it.
expect_sheet() {
  local _
  for _ in $(seq 1 40); do
    sheet_matches && break
    sleep 0.05
  done
  if [ -n "$sheet_diff" ]; then
    fail "the screen is not the golden sheet (date masked):$sheet_diff"
    return 1
  fi
  local columns rows
  columns=$(pane_flag pane_width)
  rows=$(pane_flag pane_height)
  if [ "$sheet_top" != $(((rows - 50) / 2)) ] || [ "$sheet_left" != $(((columns - 80) / 2)) ]; then
    fail "the sheet stands at row $((sheet_top + 1)), column $((sheet_left + 1)) of $columns x $rows," \
      "not at row $(((rows - 50) / 2 + 1)), column $(((columns - 80) / 2 + 1))"
    return 1
  fi
}

# The colours of cells, from capture-pane -e: one "FOREGROUND BACKGROUND"
# line per ROW:COLUMN given (1-based), as SGR numbers (30-37 and 40-47 the
# eight colours, 39 and 49 the terminal's defaults), reverse video applied.
# Blanks at the ends of rows are kept, as their colours count.
cell_colours() {
  local screen
  screen=$(t capture-pane -p -e -N) || return 1
  local -A found=()
  local fg=39 bg=49 reverse=0 row=0 column line part codes code text first
  local -a parts list
  while IFS= read -r line; do
    row=$((row + 1))
    column=0
    IFS=$'\e' read -r -a parts <<<"$line"
    first=1
    for part in "${parts[@]}"; do
      if [ "$first" = 1 ]; then
        first=0
        text=$part
      elif [[ $part == \[*m* ]]; then
        codes=${part%%m*}
        codes=${codes#[}
        text=${part#*m}
        IFS=';' read -r -a list <<<"${codes:-0}"
        [ "${#list[@]}" -gt 0 ] || list=(0)
        local i=0
        while [ "$i" -lt "${#list[@]}" ]; do
          code=$((10#${list[i]:-0}))
          case $code in
            0) fg=39 bg=49 reverse=0 ;;
            7) reverse=1 ;;
            27) reverse=0 ;;
            3[0-7] | 39) fg=$code ;;
            4[0-7] | 49) bg=$code ;;
            9[0-7]) fg=$((code - 60)) ;;  # bright: the colour counts
            10[0-7]) bg=$((code - 60)) ;;
            38 | 48)
              # 38;5;N or 48;5;N: colours 0-15 as the eight, others as they are
              local n=$((10#${list[i + 2]:-0}))
              local value=$((n < 16 ? n % 8 + (code == 38 ? 30 : 40) : 1000 + n))
              if [ "$code" = 38 ]; then fg=$value; else bg=$value; fi
              i=$((i + 2))
              ;;
          esac
          i=$((i + 1))
        done
      else
        text=$part
      fi
      local n=${#text} c
      for ((c = column + 1; c <= column + n; c++)); do
        if [ "$reverse" = 1 ]; then
          found[$row:$c]="$((bg - 10)) $((fg + 10))"
        else
          found[$row:$c]="$fg $bg"
        fi
      done
      column=$((column + n))
    done
  done <<<"$screen"
  local cell
  for cell in "$@"; do echo "${found[$cell]:-none}"; done
}

# A title, a day and a frame cell of the sheet at sheet_top, sheet_left:
# green on black, green on black, light grey on black.
expect_colours() {
  local -a got
  mapfile -t got < <(cell_colours "$((sheet_top + 3)):$((sheet_left + 8))" \
    "$((sheet_top + 7)):$((sheet_left + 22))" "$((sheet_top + 2)):$((sheet_left + 4))")
  [ "${got[0]:-}" = "32 40" ] || fail "the title cell (January) is '${got[0]:-}', not green on black (32 40)"
  [ "${got[1]:-}" = "32 40" ] || fail "the day cell (1 January) is '${got[1]:-}', not green on black (32 40)"
  [ "${got[2]:-}" = "37 40" ] || fail "the frame cell is '${got[2]:-}', not light grey on black (37 40)"
}

# Without colours, the sheet's attributes (light grey and green on black)
# are plain text: the screen shows no colour, bold, reverse video or blink
# anywhere (only a bright foreground would be bold, a background other than
# black reverse video).
expect_plain() {
  local -a found
  mapfile -t found < <(t capture-pane -p -e -N | grep -o $'\e\[[0-9;]*m' | sort -u |
    grep -Ev $'^\e\\[(0|39|49|39;49|)m$')
  [ "${#found[@]}" -eq 0 ] ||
    fail "attributes on a terminal without colours: $(printf '%q ' "${found[@]}")"
}

# The blanks around the sheet at sheet_top, sheet_left in a larger terminal
# (below it, right of it, and above it where there is room): light grey on
# black, as the PC's own blanks.
expect_blank_colours() {
  local columns rows
  columns=$(pane_flag pane_width)
  rows=$(pane_flag pane_height)
  local -a cells=("$rows:1" "$((sheet_top + 25)):$columns")
  [ "$sheet_top" -gt 0 ] && cells+=("1:1")
  local -a got
  mapfile -t got < <(cell_colours "${cells[@]}")
  local i
  for i in "${!cells[@]}"; do
    [ "${got[i]:-}" = "37 40" ] ||
      fail "the blank at ${cells[i]} (row:column) is '${got[i]:-}', not light grey on black (37 40)"
  done
}

# After the program ended: its status, the terminal's settings, the cursor
# shown, the alternate screen left and the screen as it was before the run.
#   check_end STATUS [--within SECONDS] [--screen-cleared | --screen-not-kept]
# --within: the end must come within that many seconds (ten unless given).
# --screen-cleared: the terminal has no alternate screen, so the program
# leaves it cleared with the cursor home: the pane's end line is on the top
# row, the cursor below it, and nothing else is shown.
# --screen-not-kept: what was shown before the run is not looked for.
check_end() {
  local want_status=$1
  shift
  local end_within=10 kept=1
  while [ $# -gt 0 ]; do
    case $1 in
      --within) end_within=$2; shift ;;
      --screen-cleared) kept=cleared ;;
      --screen-not-kept) kept=0 ;;
    esac
    shift
  done
  within=$end_within wait_for "the program to end" ended || return 1
  local status
  status=$(cat "$work/status")
  [ "$status" = "$want_status" ] || fail "exit status $status, expected $want_status"
  cmp -s "$work/before" "$work/after" ||
    fail "terminal settings changed: $(cat "$work/before") -> $(cat "$work/after")"
  wait_for "the end line" screen_has "program ended" || return 1
  if [ "$kept" = 1 ]; then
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
  elif [ "$kept" = cleared ]; then
    local -a now
    mapfile -t now < <(t capture-pane -p)
    [ "${now[0]:-}" = "program ended" ] || fail "row 1 is '${now[0]:-}', not the end line"
    local row
    for ((row = 1; row < ${#now[@]}; row++)); do
      [ -z "${now[row]//[[:space:]]/}" ] && continue
      fail "row $((row + 1)) is not blank: '${now[row]}'"
      break
    done
    local cursor
    cursor=$(t display-message -p '#{cursor_y}:#{cursor_x}')
    [ "$cursor" = "1:0" ] || fail "the cursor is at $cursor (row:column from 0), not at the start of row 2"
  fi
  [ "$(pane_flag alternate_on)" = "0" ] || fail "still on the alternate screen"
  [ "$(pane_flag cursor_flag)" = "1" ] || fail "cursor left hidden"
}

case "$case_name" in
  sheet)
    # The year sheet at 80 x 50, as the golden sheet has it, in its colours;
    # each of these keys ends it with status 0. Escape alone ends it too,
    # though the environment asks ncurses for ten minutes (ESCDELAY); how
    # long the program waits after it for the rest of a sequence is judged
    # on a pseudo-terminal, where the wait itself can be looked at
    # (front/keys.py, escape_waits_its_own_delay).
    for key in q Escape Enter F1 Up C-c; do
      context="key $key"
      escape_delay=""
      [ "$key" = Escape ] && escape_delay=600000
      RUN_ESCDELAY=$escape_delay start 80 50 1993 || break
      wait_for "the year sheet" sheet_shown || continue
      [ "$(pane_flag alternate_on)" = "1" ] || fail "the sheet is not on the alternate screen"
      # Every character as the golden sheet has it (the code page 437 frames
      # as their Unicode glyphs), and the colours.
      expect_sheet && expect_colours
      t send-keys "$key"
      check_end 0
    done
    ;;
  term)
    # The sheet under a terminal type (the variant: a name, "unset" for no
    # TERM, "unknown" for a name without a description), in each locale: the
    # golden characters in UTF-8 under C and POSIX too, the colours and the
    # alternate screen where the terminal's description has them, the
    # terminal as it was at the end; without an alternate screen (vt100,
    # linux), the sheet cleared at the end and the cursor home. With no description
    # the program takes xterm's: it sends what it sends under TERM=xterm,
    # byte for byte.
    described=$variant
    case $variant in
      unset) run_term="unset" described=xterm ;;
      unknown) run_term=zuvuza-unknown-terminal described=xterm ;;
      *) run_term=$variant ;;
    esac
    has_alternate=1 has_colours=1
    env -i PATH="$PATH" tput -T "$described" smcup >/dev/null 2>&1 || has_alternate=0
    [ "$(env -i PATH="$PATH" tput -T "$described" colors 2>/dev/null)" -ge 8 ] 2>/dev/null || has_colours=0
    for locale in C.UTF-8 C POSIX unset; do
      context="TERM $variant, locale $locale"
      copy=""
      if [ "$described" != "$variant" ]; then
        # The same run under TERM=xterm, its output copied.
        context="TERM xterm, locale $locale"
        RUN_COPY="$work/copy-xterm" RUN_TERM=xterm RUN_LOCALE=$locale start 80 50 1993 || break
        wait_for "the year sheet" sheet_shown || continue
        t send-keys q
        check_end 0 || continue
        copied_output "$work/copy-xterm" >"$work/output-xterm" || continue
        context="TERM $variant, locale $locale"
        copy="$work/copy-$variant"
      fi
      RUN_COPY=$copy RUN_TERM=$run_term RUN_LOCALE=$locale start 80 50 1993 || break
      wait_for "the year sheet" sheet_shown || continue
      expect_sheet
      if [ "$has_colours" = 1 ]; then
        expect_colours
      else
        expect_plain
      fi
      if [ "$has_alternate" = 1 ]; then
        [ "$(pane_flag alternate_on)" = "1" ] || fail "the sheet is not on the alternate screen"
        t send-keys q
        check_end 0
      else
        [ "$(pane_flag alternate_on)" = "0" ] || fail "an alternate screen the terminal does not have"
        t send-keys q
        check_end 0 --screen-cleared
      fi
      if [ -n "$copy" ] && copied_output "$copy" >"$work/output-$variant"; then
        cmp -s "$work/output-xterm" "$work/output-$variant" ||
          fail "the output differs from the one under TERM=xterm (date masked):" \
            "$(cmp "$work/output-xterm" "$work/output-$variant" 2>&1)"
      fi
    done
    ;;
  size)
    case $variant in
      short)
        # One dimension short of 80 x 50: a notice with both sizes and no
        # sheet; a key ends the program, or the sheet comes once the
        # terminal has grown.
        for size in "79 50" "80 49"; do
          read -r columns rows <<<"$size"
          for ending in key grown; do
            context="$columns x $rows, $ending"
            start "$columns" "$rows" 1993 || break
            wait_for "the size notice" screen_has "$columns x $rows" || continue
            screen_has "80 x 50" || fail "the notice does not give the size needed"
            screen_has "╔" && fail "a month frame on a terminal too small for the sheet"
            alternate_screen || fail "the notice is not on the alternate screen"
            if [ "$ending" = grown ]; then
              t resize-window -x 80 -y 50
              wait_for "the sheet after the resize" sheet_shown && expect_sheet && expect_colours
            fi
            t send-keys q
            check_end 0
          done
        done
        ;;
      large)
        # A larger terminal shows the whole sheet in its middle, with blanks
        # around it.
        for size in "81 51" "100 60"; do
          read -r columns rows <<<"$size"
          context="$columns x $rows"
          start "$columns" "$rows" 1993 || break
          wait_for "the year sheet" sheet_shown || continue
          expect_sheet && expect_colours && expect_blank_colours
          alternate_screen || fail "the sheet is not on the alternate screen"
          t send-keys q
          check_end 0
        done
        ;;
      tiny)
        # 20 x 5: no sheet but the notice, wrapped to 20 columns, each line
        # centred. The whole notice takes eight lines: the shorter one that
        # fits five rows is shown from the top row, the size needed and the
        # way out, which is the last thing to go.
        # A key ends the program; grown to 80 x 50 it shows the sheet.
        notice=("The year sheet needs" "80 x 50." "Press any key to" "quit." "")
        for ending in key grown; do
          context="20 x 5, $ending"
          start 20 5 1993 || break
          wait_for "the alternate screen" alternate_screen || continue
          wait_for "something on the screen" screen_not_blank || continue
          for _ in $(seq 1 40); do
            mapfile -t shown < <(t capture-pane -p | sed -E 's/ +$//')
            notice_diff=""
            [ "${#shown[@]}" = 5 ] || notice_diff+=$'\n'"  ${#shown[@]} rows shown, not 5"
            for row in 0 1 2 3 4; do
              line=${notice[row]}
              want=""
              [ -z "$line" ] || printf -v want '%*s%s' $(((20 - ${#line}) / 2)) '' "$line"
              [ "${shown[row]:-}" = "$want" ] ||
                notice_diff+=$'\n'"  row $((row + 1)): '${shown[row]:-}'"$'\n'"  want:   '$want'"
            done
            [ -z "$notice_diff" ] && break
            sleep 0.05
          done
          [ -z "$notice_diff" ] || fail "the screen is not the short notice:$notice_diff"
          screen_has "╔" && fail "a month frame on a terminal too small for the sheet"
          if [ "$ending" = key ]; then
            t send-keys q
            check_end 0
            continue
          fi
          t resize-window -x 80 -y 50
          wait_for "the sheet after the resize" sheet_shown && expect_sheet && expect_colours
          t send-keys q
          # tmux brings rows of the alternate screen back into a main screen
          # that was much narrower when the alternate screen was entered (a
          # bare smcup, clear, rmcup does the same): the rows shown before
          # the run are not looked for.
          check_end 0 --screen-not-kept
        done
        ;;
      *)
        echo "unknown size case $variant"
        exit 2
        ;;
    esac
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
