#!/usr/bin/env bash
# Tallyrex ended by each signal whose default action ends a program, in tmux: the
# program dies of that signal, and the terminal is left as it was found: its mode
# (stty), the main screen, a visible cursor in the terminal's default style, the
# keypad out of its transmit mode, and bracketed paste off. Then a stop and continue with the keys from a pipe: the end
# is as clean.
#   tests/terminal/tmux_signals.sh path/to/tallyrex
set -euo pipefail

program=$(realpath "${1:?usage: tmux_signals.sh path/to/tallyrex}")
screen_columns=80
screen_rows=25
work=$(mktemp -d)
source "$(dirname "$0")/tmux_helpers.sh"

# The pane's shell runs the program once for each line the test types (its name
# for the files of that run); after the line "pipe", once more with its keys from
# a pipe.
cat > "$work/pane.sh" << 'EOF'
cd "$1"
export XDG_STATE_HOME="$1/state" CUPS_SERVER="$1/no-cups-here" SDL_AUDIODRIVER=dummy
ulimit -c 0 # the crashes' signals leave no core files
stty -g > stty.before
after_run() {
    echo "status=$1"
    # Each file is whole once it is there: the test waits for its name alone.
    stty -g > "stty.$2.part" && mv "stty.$2.part" "stty.$2"
    # A paste shows whether bracketed paste was left on.
    IFS= read -r pasted
    printf '%s' "$pasted" > "paste.$2.part" && mv "paste.$2.part" "paste.$2"
}
while IFS= read -r run && [ "$run" != pipe ]; do
    printf '\033[H\033[2J' # each run's status alone on the screen
    bash -c 'echo $$ > pid; exec "$0"' "$2"
    after_run $? "$run"
done
# A job of its own, which a stop can stop (not so a process in the shell's own,
# orphaned, group), and on again in the foreground, as a user's fg. Outside the
# loop: a stop inside one would stop the loop too.
printf '\033[H\033[2J'
set -m
bash -c 'echo $$ > pid; exec "$0" < keys' "$2"
status=$?
if [ $status = $((128 + $(kill -l TSTP))) ]; then
    : > stopped
    fg > /dev/null
    status=$?
fi
set +m
after_run $status pipe
read -r _
EOF

signals=(TERM HUP INT QUIT SEGV BUS FPE ILL ABRT USR1 USR2 ALRM VTALRM PROF XCPU TRAP SYS PIPE)
for optional in STKFLT PWR; do
    kill -l "$optional" > /dev/null 2>&1 && signals+=("$optional")
done

tm new-session -d -s test -x 80 -y 25 "$(printf 'bash %q %q %q' "$work/pane.sh" "$work" "$program")"
tm pipe-pane -t test -o "cat >> $work/pane.log"

# The terminal as the shell should find it after the run.
check_terminal_back() {
    local run=$1
    wait_until "the mode noted after $run" [ -e "$work/stty.$run" ]
    check "terminal mode after $run" cmp -s "$work/stty.before" "$work/stty.$run"
    check "the main screen after $run" [ "$(tm display -p -t test '#{alternate_on}')" = 0 ]
    check "a visible cursor after $run" [ "$(tm display -p -t test '#{cursor_flag}')" = 1 ]
    check "the keypad out of its transmit mode after $run" keypad off
    # tmux does not report the cursor style: the last one set must be the default.
    local style
    style=$(grep -ao $'\e\\[[0-9] q' "$work/pane.log" | tail -1 || true)
    # A run that drew nothing (keys from a pipe) never set a style either.
    if [ -n "$style" ] || [ "$run" != pipe ]; then
        check "the default cursor style after $run (last set: ${style:1})" [ "$style" = $'\e[0 q' ]
    fi
    tm set-buffer -b probe "pasted text"
    tm paste-buffer -p -b probe -t test
    keys Enter
    wait_until "the paste after $run" [ -e "$work/paste.$run" ]
    check "bracketed paste off after $run: $(od -An -c "$work/paste.$run")" \
        [ "$(cat "$work/paste.$run")" = "pasted text" ]
}

echo "SIGWINCH without a change of size"
keys winch Enter
wait_until "the prompt" at 6 12 "Next Calculation:"
wait_until "the program's id" [ -s "$work/pid" ]
wait_until "the first screen written out, the cursor in its shape" grep -qa $'\e\\[4 q' "$work/pane.log"
: > "$work/pane.log"
for _ in 1 2 3; do kill -s WINCH "$(cat "$work/pid")"; done
# The program takes the signals before a key typed after them: once the key's echo
# is out, anything they made it draw is out too.
keys 7
wait_until "the key's echo" grep -qF 7 "$work/pane.log"
echo_only() { [ "$(sed 's/\x1b\[[0-9;]*m//g' "$work/pane.log")" = 7 ]; }
check "nothing redrawn, only the key's echo: $(cat -v "$work/pane.log")" echo_only
kill -s CONT "$(cat "$work/pid")"
wait_until "the whole screen again after SIGCONT" grep -qF "Prev. Input" "$work/pane.log"
kill -s TERM "$(cat "$work/pid")"
wait_until "the end" shows "status=143"
check_terminal_back winch
: > "$work/pane.log"

for signal in "${signals[@]}"; do
    echo "SIG$signal"
    rm -f "$work/pid"
    keys "$signal" Enter
    wait_until "the prompt" at 6 12 "Next Calculation:"
    wait_until "the cursor shown in its shape" grep -qa $'\e\\[4 q' "$work/pane.log"
    check "the keypad in its transmit mode" keypad on
    wait_until "the program's id" [ -s "$work/pid" ]
    kill -s "$signal" "$(cat "$work/pid")"
    wait_until "the end by SIG$signal" shows "status=$((128 + $(kill -l "$signal")))"
    check_terminal_back "$signal"
    : > "$work/pane.log"
done

echo "stopped and continued, keys from a pipe"
mkfifo "$work/keys"
rm -f "$work/pid"
keys pipe Enter
exec 3> "$work/keys" # opens once the program's input does
printf '12*3\n' >&3
wait_until "the program's id" [ -s "$work/pid" ]
# Nothing is drawn while keys come from a pipe (the page comes at the end): the
# program is stopped once it has taken the first line and waits for more.
waiting_for_keys() {
    local pid
    pid=$(cat "$work/pid")
    [ "$(cat "/proc/$pid/comm" 2> /dev/null)" = tallyrex ] && [[ "$(cat "/proc/$pid/wchan")" == *pipe* ]]
}
wait_until "the program waiting for keys from the pipe" waiting_for_keys
kill -s TSTP "$(cat "$work/pid")"
wait_until "the program stopped" [ -e "$work/stopped" ]
printf '2+2\n\n\n' >&3
exec 3>&-
wait_until "the end" shows "status=0"
check "the page at the end holds the first line" shows "Calculation:          12* 3 =        36.00000"
check "the page at the end holds the line after the stop" shows "Calculation:           2+ 2 =         4.00000"
check_terminal_back pipe

echo "PASS"
