#!/usr/bin/env bash
# Tallyrex in a real terminal: tmux at 80x25 (TERM tmux-256color), typed at with
# send-keys and read back with capture-pane. Every step polls the screen until what
# it waits for shows, so a slow machine only makes the test slower.
#   tests/terminal/tmux_session.sh path/to/tallyrex
set -euo pipefail

program=$(realpath "${1:?usage: tmux_session.sh path/to/tallyrex}")
if ! command -v tmux > /dev/null; then
    echo "FAIL: tmux is not installed (tools/dev installs it)" >&2
    exit 1
fi

export LC_ALL=C.UTF-8 # bash counts columns in characters, tmux draws UTF-8
unset TMUX COLORTERM  # a tmux around the test is not this one; 16 colours
step_timeout_s=20

work=$(mktemp -d)
socket="tallyrex-test-$$-$RANDOM"
tm() { tmux -L "$socket" -f "$work/tmux.conf" "$@"; }
cleanup() {
    local socket_path
    socket_path=$(tm display -p '#{socket_path}' 2> /dev/null) || true
    tm kill-server 2> /dev/null || true
    [ -z "$socket_path" ] || rm -f "$socket_path"
    rm -rf "$work"
}
trap cleanup EXIT

cat > "$work/tmux.conf" << 'EOF'
set -g default-terminal tmux-256color
set -g remain-on-exit on
set -g status off
EOF

# The pane's shell: two runs, the terminal's mode noted before and after each.
cat > "$work/pane.sh" << 'EOF'
cd "$1"
# Prints go to a file in the test's folder, never to a printer; tones make no sound.
export XDG_STATE_HOME="$1/state" CUPS_SERVER="$1/no-cups-here" SDL_AUDIODRIVER=dummy
stty -g > stty.before
echo "Shell screen before Tallyrex"
"$2"
echo "status=$?"
stty -g > stty.after
# Whatever reaches the shell now, such as a reply to a probe, would be typed there.
IFS= read -r -s -t 1 -n 1000 leftover || true
printf '%s' "$leftover" > leftover
echo "Back in the shell"
read -r _ # the test says when to go on
"$2"
echo "status=$?"
stty -g > stty.after.break
EOF

screen() { tm capture-pane -p -t test; }
screen_sgr() { tm capture-pane -p -e -t test; }
row() { screen | sed -n "${1}p"; }
# The text that stands at a row and column (both 1-based), as long as the expected text.
text_at() {
    local line
    line=$(row "$1")
    printf '%s' "${line:$(($2 - 1)):${#3}}"
}
at() { [[ "$(text_at "$1" "$2" "$3")" == "$3" ]]; }
shows() { screen | grep -qF -- "$1"; }
not() { ! "$@"; }
screen_is() { [ "$(screen)" = "$1" ]; }
# The screen with its colours as they show: a blank's foreground (and bold) shows
# nowhere, and differs with the way the blank came to be drawn, so it is left out.
# Each cell's look is written before it when it differs from the one before; a line
# starts with its first cell's.
screen_look() {
    local line rest params parameter fg bg bold attributes look shown i
    local -a codes
    fg="" bg="" bold="" attributes="" # the colours go on from one line to the next
    while IFS= read -r line; do
        shown="" rest=$line
        while [ -n "$rest" ]; do
            if [[ $rest =~ ^$'\e'\[([0-9\;]*)m ]]; then
                params=${BASH_REMATCH[1]}
                rest=${rest:${#BASH_REMATCH[0]}}
                IFS=';' read -r -a codes <<< "${params:-0}"
                for ((i = 0; i < ${#codes[@]}; i++)); do
                    parameter=${codes[i]}
                    case $parameter in
                    0) fg="" bg="" bold="" attributes="" ;;
                    1) bold=1 ;;
                    3[0-7] | 9[0-7] | 39) fg=$parameter ;;
                    4[0-7] | 10[0-7] | 49) bg=$parameter ;;
                    38 | 48)
                        local width=3
                        [ "${codes[i + 1]:-}" = 2 ] && width=5
                        local colour
                        colour=$(IFS=';'; echo "${codes[*]:i:width}")
                        if [ "$parameter" = 38 ]; then fg=$colour; else bg=$colour; fi
                        ((i += width - 1))
                        ;;
                    *) attributes+="$parameter;" ;;
                    esac
                done
                continue
            fi
            if [ "${rest:0:1}" = " " ]; then
                look="b$bg a$attributes"
            else
                look="f$fg$bold b$bg a$attributes"
            fi
            if [ "$look" != "$shown" ]; then
                printf '{%s}' "$look"
                shown=$look
            fi
            printf '%s' "${rest:0:1}"
            rest=${rest:1}
        done
        printf '\n'
    done < <(tm capture-pane -p -e -N -t test) # -N: the trailing blanks too
}
screen_look_is() { [ "$(screen_look)" = "$1" ]; }
cursor() { [ "$(tm display -p -t test '#{cursor_flag} #{cursor_x} #{cursor_y}')" = "$1" ]; }
exits_seen() { [ "$(screen | grep -c "status=0")" = "$1" ]; }

fail() {
    echo "FAIL: $*" >&2
    echo "--- the screen:" >&2
    screen >&2 || true
    exit 1
}
# wait_until DESCRIPTION COMMAND...: polls until the command succeeds.
wait_until() {
    local what=$1
    shift
    local deadline=$((SECONDS + step_timeout_s))
    until "$@"; do
        ((SECONDS < deadline)) || fail "timed out waiting for $what"
        sleep 0.05
    done
}
check() {
    local what=$1
    shift
    "$@" || fail "$what"
}
keys() { tm send-keys -t test "$@"; }

tm new-session -d -s test -x 80 -y 25 "$(printf 'bash %q %q %q' "$work/pane.sh" "$work" "$program")"
tm pipe-pane -t test -o "cat >> $work/pane.log"

echo "start-up screen"
wait_until "the prompt" at 6 12 "Next Calculation:"
check "title" at 1 14 "± Tallyrex ±  VER. 1.23"
check "memory box" at 3 40 "MeM: »"
check "panel heading" at 3 68 "Prev. Input"
check "panel rule" at 5 68 "─────────────"
check "panel total" at 6 68 "      0.000"
check "tape rule" at 6 45 "    ────────────────"
check "total" at 7 46 "         0.00000"
check "key line" at 23 4 ". = Help:  0 =(clear)  XXX. = add to MeM  XXX(-+/*). = > MeM  - = Clear MeM"
check "yellow title" grep -qF $'\e[93m± Tallyrex' <(screen_sgr | sed -n 1p)
wait_until "the cursor behind the prompt" cursor "1 28 5"

echo "a calculation"
keys "12*3" Enter
wait_until "the tape line" at 5 17 "Calculation:          12* 3 =        36.00000"
wait_until "the next prompt" at 7 12 "Next Calculation:"
check "running total" at 8 46 "        36.00000"

echo "editing keys"
keys "12+3" Home DC End "4"
wait_until "12+3 edited to 2+34" at 7 29 "2+34 "
keys C-Left IC "9" C-e
wait_until "the line cut behind the inserted 9" at 7 29 "2+9 "
keys Enter
wait_until "the edited calculation" at 6 39 " 2+ 9 =        11.00000"
wait_until "the next prompt" at 8 12 "Next Calculation:"
keys "77"
wait_until "77 typed" at 8 29 "77"
keys Escape
wait_until "the line erased" at 8 29 "   "
keys Tab "5"
wait_until "a tab's blanks" at 8 29 "        5"
keys Enter
wait_until "a plain number on the tape" at 7 42 "5+           5.00000"
wait_until "the total of three lines" at 10 46 "        52.00000"

echo "help page"
main_screen=$(screen)
keys "." Enter
wait_until "the help page" at 1 34 "COMMAND EXAMPLES:"
check "help title" at 1 1 "± Tallyrex ±  VER. 1.23"
check "help title blue on grey" grep -qF $'\e[34m\e[47m± Tallyrex' <(screen_sgr | sed -n 1p)
check "worked example" at 18 53 "result will be 1690"
wait_until "the continue prompt" at 24 1 "Press <rtn> to Continue"
keys Enter
# Text only: the interpreter erases the prompt row in other colours before it sees
# the command, which changes the blanks' unseen foregrounds.
wait_until "the main screen as it was" screen_is "$main_screen"

echo "blinking print notice"
keys "/" Enter
wait_until "the print notice" at 9 12 "Printing!"
declare -A looks=()
deadline=$((SECONDS + step_timeout_s))
while ((${#looks[@]} < 2)); do
    line=$(screen_sgr | sed -n 9p)
    [[ "$line" == *Printing!* ]] || fail "the notice went before it was seen blinking (${#looks[@]} look)"
    looks["$line"]=1
    ((SECONDS < deadline)) || fail "the notice does not blink"
    sleep 0.03
done
wait_until "the prompt back over the notice" at 9 12 "Next Calculation:"

echo "paste"
tm set-buffer -b numbers $'10\n20\n\n30\n'
tm paste-buffer -p -d -b numbers -t test
wait_until "three pasted lines" at 10 41 "30+          30.00000"
check "first pasted line" at 8 41 "10+          10.00000"
check "second pasted line" at 9 41 "20+          20.00000"
wait_until "the total with the paste" at 13 46 "       112.00000"
check "the empty pasted line did not arm the exit" not shows "Press return again"

echo "resize"
before_resize=$(screen_look)
tm resize-window -t test -x 60 -y 20
wait_until "the size notice" at 1 1 "Please enlarge the window to 80x25 or more (now 60x20)."
tm resize-window -t test -x 80 -y 25
wait_until "the screen back as it was" screen_look_is "$before_resize"

echo "farewell"
keys Enter
wait_until "the exit notice" at 20 4 "Press return again to Exit"
keys Enter
farewell_seen=no
deadline=$((SECONDS + step_timeout_s))
until shows "status="; do
    at 2 1 "     Thanks for using ± Tallyrex ±" && farewell_seen=yes
    ((SECONDS < deadline)) || fail "the program did not end"
    sleep 0.02
done
if [ $farewell_seen = no ]; then
    # The farewell stays up for 300 ms; a busy machine may let it pass between captures.
    check "the farewell written" grep -qF "Thanks for using " "$work/pane.log"
    echo "  (farewell passed between captures; found in the pane's output)"
fi
check "exit status 0" exits_seen 1
check "the shell's screen back" shows "Shell screen before Tallyrex"
wait_until "the shell going on" shows "Back in the shell"
check "terminal mode as before" cmp -s "$work/stty.before" "$work/stty.after"
check "nothing left for the shell to read: $(od -c "$work/leftover")" [ ! -s "$work/leftover" ]
check "cursor visible in the shell" [ "$(tm display -p -t test '#{cursor_flag}')" = "1" ]

echo "break"
keys "go" Enter
wait_until "the second run's prompt" at 6 12 "Next Calculation:"
keys "99" C-c
wait_until "the break message" at 6 29 "99*Break*"
wait_until "the key request" at 7 1 "Hit any key to return to system"
# Keys typed during the short pause are dropped: press until one is taken.
deadline=$((SECONDS + step_timeout_s))
until [ -e "$work/stty.after.break" ]; do
    ((SECONDS < deadline)) || fail "no key ended the program after the break"
    keys k
    sleep 0.3
done
wait_until "the second exit status" exits_seen 2
check "terminal mode as before the break" cmp -s "$work/stty.before" "$work/stty.after.break"

echo "PASS"
