#!/usr/bin/env bash
# Tallyrex in a tmux pane a row short of the screen (80x23, as tmux gives a window of
# 80x24 under its status line): a band of the screen as tall as the pane, which holds
# the cursor (the help page's prompt on row 24 takes it down a row, the main screen
# brings it back up), keys working as always; the whole screen once the pane has 24
# rows again; below 12 rows the notice, which names 80x12.
#   tests/terminal/tmux_band.sh path/to/tallyrex
set -euo pipefail

program=$(realpath "${1:?usage: tmux_band.sh path/to/tallyrex}")
screen_columns=80
screen_rows=23
work=$(mktemp -d)
source "$(dirname "$0")/tmux_helpers.sh"

cat > "$work/pane.sh" << 'EOF'
cd "$1"
export XDG_STATE_HOME="$1/state" CUPS_SERVER="$1/no-cups-here" SDL_AUDIODRIVER=dummy
stty -g > stty.before
"$2"
echo "status=$?"
stty -g > stty.after.part && mv stty.after.part stty.after # whole once it is there
read -r _
EOF

# The pane's row (1-based) as it shows now, whatever the band.
pane_row() { tm capture-pane -p -t test | sed -n "$1p"; }
pane_at() {
    local line
    line=$(pane_row "$1")
    [[ "${line:$(($2 - 1)):${#3}}" == "$3" ]]
}

tm new-session -d -s test -x 80 -y 23 "$(printf 'bash %q %q %q' "$work/pane.sh" "$work" "$program")"

echo "the start screen: the page's rows 1 to 23"
wait_until "the prompt" pane_at 6 12 "Next Calculation:"
check "title on the first row" pane_at 1 14 "± Tallyrex ±  VER. 1.23"
check "key line on the last row" pane_at 23 4 ". = Help:  0 =(clear)"
check "no notice" not shows "Please enlarge"
wait_until "the cursor behind the prompt" cursor 1 29 6

echo "keys as always"
keys "12+3" Home DC End "4" Enter
wait_until "12+3 edited to 2+34 on the tape" pane_at 5 17 "Calculation:          2+ 34 =        36.00000"
wait_until "the next prompt" pane_at 7 12 "Next Calculation:"

echo "the help page: its prompt on row 24 takes the band down a row"
keys "." Enter
wait_until "the continue prompt on the pane's last row" pane_at 23 1 "Press <rtn> to Continue"
check "the help page's row 2 on the first row" not pane_at 1 1 "± Tallyrex ±"
wait_until "the cursor behind the continue prompt" cursor 1 25 23
keys "x"
wait_until "the typed x echoed in the band" pane_at 23 25 "x"
check "the band stayed" pane_at 23 1 "Press <rtn> to Continue"
keys Enter
wait_until "the main screen from its first row again" pane_at 1 14 "± Tallyrex ±  VER. 1.23"
check "the key line on the last row" pane_at 23 4 ". = Help:"
wait_until "the cursor behind the prompt" cursor 1 29 7

echo "resized: 24 rows show the page as always, 11 the notice"
tm resize-window -t test -x 80 -y 24
wait_until "the pane at 80x24" [ "$(tm display -p -t test '#{pane_height}')" = 24 ]
wait_until "title on the first row at 80x24" pane_at 1 14 "± Tallyrex ±"
check "the key line on row 23 at 80x24" pane_at 23 4 ". = Help:"
check "row 24 blank at 80x24" [ -z "$(pane_row 24 | tr -d ' ')" ]
tm resize-window -t test -x 80 -y 11
wait_until "the notice" shows "Please enlarge the window to 80x12 or more (now 80x11)."
tm resize-window -t test -x 80 -y 12
wait_until "a band of 12 rows holding the prompt" pane_at 7 12 "Next Calculation:"
check "its title" pane_at 1 14 "± Tallyrex ±"

echo "the end"
keys Enter
keys Enter
wait_until "the end" shows "status=0"
wait_until "the mode noted after the run" [ -e "$work/stty.after" ]
check "terminal mode as before" cmp -s "$work/stty.before" "$work/stty.after"
check "the main screen back" [ "$(tm display -p -t test '#{alternate_on}')" = 0 ]
check "the keypad out of its transmit mode" keypad off

echo "PASS"
