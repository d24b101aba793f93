#!/usr/bin/env bash
# Tallyrex in a real terminal: tmux (TERM tmux-256color) at 80x25, or at the size
# given, typed at with send-keys and read back with capture-pane. At 80x24 the
# screen's first 24 rows show; in a larger pane the screen stands in the middle on
# black.
#   tests/terminal/tmux_session.sh path/to/tallyrex [COLUMNSxROWS]
set -euo pipefail

program=$(realpath "${1:?usage: tmux_session.sh path/to/tallyrex [COLUMNSxROWS]}")
size=${2:-80x25}
screen_columns=${size%x*}
screen_rows=${size#*x}
work=$(mktemp -d)
source "$(dirname "$0")/tmux_helpers.sh"

# The pane's shell: three runs, the terminal's mode noted before and after each.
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
stty -g > stty.after.break.part && mv stty.after.break.part stty.after.break # whole once it is there
read -r _
"$2"
echo "status=$?"
stty -g > stty.after.small.part && mv stty.after.small.part stty.after.small # whole once it is there
read -r _
EOF

exits_seen() { [ "$(screen | grep -c "status=0")" = "$1" ]; }

tm new-session -d -s test -x "$screen_columns" -y "$screen_rows" "$(printf 'bash %q %q %q' "$work/pane.sh" "$work" "$program")"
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
check "yellow title" [ "$(look_at 1 14)" = "f38;5;227 b48;5;16 a" ]
wait_until "the cursor behind the prompt" cursor 1 29 6
check "the keypad in its transmit mode (smkx)" keypad on
if ((screen_columns > 80 && screen_rows > 25)); then
    # Of the first row only the margin's 48;5;16 shows; each line starts afresh.
    blank_row=$(printf '%*s' "$screen_columns" "")
    margin_row="{b48;5;16 a}$blank_row"
    look=$(screen_look)
    check "black above the screen" [ "$(sed -n 1p <<< "$look")" = "$margin_row" ]
    check "black below the screen" [ "$(sed -n "${screen_rows}p" <<< "$look")" = "$margin_row" ]
    # Row 23's key line begins in column 4 of the screen, on black all the way from the pane's edge.
    key_line=$(sed -n "$((23 + row_offset))p" <<< "$look")
    check "black beside the screen" starts_with "$key_line" "{b48;5;16 a}$(printf '%*s' $((column_offset + 3)) ""){"
    check "black after the screen" ends_with "$key_line" "{b48;5;16 a}$(printf '%*s' $((column_offset + 2)) "")"
fi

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
check "help title blue on grey" [ "$(look_at 1 1)" = "f38;5;19 b48;5;248 a" ]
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
    line=$(row_sgr 9)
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
wait_until "the size notice" shows "Please enlarge the window to 80x12 or more (now 60x20)."
tm resize-window -t test -x "$screen_columns" -y "$screen_rows"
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
check "the keypad out of its transmit mode (rmkx)" keypad off

echo "break"
keys "go" Enter
wait_until "the second run's prompt" at 6 12 "Next Calculation:"
keys "99" C-c
wait_until "the break message" at 6 29 "99*Break*"
wait_until "the key request" at 7 1 "Hit any key to return to system"
# Keys typed during the short pause are dropped: press until one is taken.
press_until_noted() {
    local note=$1 what=$2
    local deadline=$((SECONDS + step_timeout_s))
    until [ -e "$work/$note" ]; do
        ((SECONDS < deadline)) || fail "$what"
        keys k
        sleep 0.3
    done
}
press_until_noted stty.after.break "no key ended the program after the break"
wait_until "the second exit status" exits_seen 2
check "terminal mode as before the break" cmp -s "$work/stty.before" "$work/stty.after.break"
check "the keypad out of its transmit mode after the break" keypad off

echo "break in a window too small"
keys "go" Enter
wait_until "the third run's prompt" at 6 12 "Next Calculation:"
tm resize-window -t test -x 60 -y 20
wait_until "the size notice" shows "Please enlarge the window to 80x12 or more (now 60x20)."
# The keys still reach the calculator: Ctrl+C breaks, and a key after the pause ends it.
keys "7" C-c
press_until_noted stty.after.small "Ctrl+C did not end the program in the small window"
wait_until "the third exit status" exits_seen 3
check "terminal mode as before" cmp -s "$work/stty.before" "$work/stty.after.small"
check "the main screen back" [ "$(tm display -p -t test '#{alternate_on}')" = "0" ]
check "cursor visible in the shell" [ "$(tm display -p -t test '#{cursor_flag}')" = "1" ]
check "the keypad out of its transmit mode" keypad off

echo "PASS"
