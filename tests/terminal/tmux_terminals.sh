#!/usr/bin/env bash
# Tallyrex in the terminals users meet it in, read back from tmux's cells: with
# TERM=xterm-256color and no COLORTERM, and in GNU screen (TERM=screen) inside tmux,
# every cell of the main screen and the help page is within 12 per channel of the
# VGA colour that 24-bit colour shows exactly. Without colours (vt100), the help
# page's title bar is in reverse video. GNU screen, which by default has no
# alternate screen, is left clean at the end.
#   tests/terminal/tmux_terminals.sh path/to/tallyrex
set -euo pipefail

program=$(realpath "${1:?usage: tmux_terminals.sh path/to/tallyrex}")
screen_columns=80
screen_rows=25
work=$(mktemp -d)
source "$(dirname "$0")/tmux_helpers.sh"

# The helpers' `screen` reads the pane: GNU screen is the program of that name.
if ! type -P screen > /dev/null; then
    echo "FAIL: GNU screen is not installed (tools/dev installs it)" >&2
    exit 1
fi

# One run: the main screen and the help page, each cell's colours written down
# (the file names given), then the end.
cat > "$work/pane.sh" << 'EOF'
cd "$1"
export XDG_STATE_HOME="$1/state" CUPS_SERVER="$1/no-cups-here" SDL_AUDIODRIVER=dummy
echo "Shell screen before Tallyrex"
"$2"
echo "status=$?"
read -r _
EOF

# A colour as capture-pane writes it, as RRGGBB in `rgb`; the palette's first 16
# entries and the 16 ANSI colours are the user's theme, of unknown colour.
declare -A rgb_known=()
rgb_of() {
    rgb=${rgb_known["x$1"]:-}
    [ -z "$rgb" ] || return 0
    local -a p
    IFS=';' read -r -a p <<< "$1"
    rgb="theme:${1:-default}"
    if [ "${p[0]:-}" = 38 ] || [ "${p[0]:-}" = 48 ]; then
        local -a steps=(0 95 135 175 215 255)
        local n=${p[2]}
        if [ "${p[1]}" = 2 ]; then
            printf -v rgb '%02X%02X%02X' "${p[2]}" "${p[3]}" "${p[4]}"
        elif ((n >= 232)); then
            local grey=$((8 + 10 * (n - 232)))
            printf -v rgb '%02X%02X%02X' $grey $grey $grey
        elif ((n >= 16)); then
            n=$((n - 16))
            printf -v rgb '%02X%02X%02X' "${steps[n / 36]}" "${steps[n / 6 % 6]}" "${steps[n % 6]}"
        fi
    fi
    rgb_known["x$1"]=$rgb
}

# Each cell as "foreground/background" in RRGGBB, a blank's foreground as "-".
write_colours() {
    if [ "$1" = $'\n' ]; then
        printf '\n'
        return
    fi
    local fg=-
    if [ "$1" != " " ]; then
        rgb_of "$2"
        fg=$rgb
    fi
    rgb_of "$3"
    printf '%s/%s ' "$fg" "$rgb"
}
colours() { for_each_cell write_colours; }

within_12() {
    local a=$1 b=$2 shift
    [[ $a == theme:* || $b == theme:* ]] && return 1
    for shift in 0 2 4; do
        local d=$((16#${a:shift:2} - 16#${b:shift:2}))
        ((d >= -12 && d <= 12)) || return 1
    done
}

# Compares two colour captures cell by cell.
colours_close() {
    local reference=$1 shown=$2 what=$3 row=0 line other
    while IFS= read -r line && IFS= read -r other <&3; do
        row=$((row + 1))
        local -a cells others
        read -r -a cells <<< "$line"
        read -r -a others <<< "$other"
        local column
        for ((column = 0; column < ${#cells[@]}; column++)); do
            local want=${cells[column]} got=${others[column]:-missing}
            local want_fg=${want%/*} want_bg=${want#*/} got_fg=${got%/*} got_bg=${got#*/}
            if ! within_12 "$want_bg" "$got_bg" || { [ "$want_fg" != - ] && ! within_12 "$want_fg" "$got_fg"; }; then
                fail "$what: row $row, column $((column + 1)) shows $got for VGA's $want"
            fi
        done
    done < "$reference" 3< "$shown"
}

# Starts the program in the pane with the environment given, and writes down the
# colours of its main screen and its help page.
start() {
    tm kill-session -t test 2> /dev/null || true
    tm new-session -d -s test -x 80 -y 25 "$(printf '%q ' env "$@" bash "$work/pane.sh" "$work" "$program")"
}
capture_pages() {
    wait_until "the prompt" at 6 12 "Next Calculation:"
    wait_until "the cursor behind the prompt" cursor 1 29 6
    colours > "$work/$1.main"
    keys "." Enter
    wait_until "the help page" at 24 1 "Press <rtn> to Continue"
    colours > "$work/$1.help"
    keys Enter
    wait_until "the main screen back" at 1 14 "± Tallyrex ±  VER. 1.23"
}
quit() {
    keys Enter
    wait_until "the exit notice" at 20 4 "Press return again to Exit"
    keys Enter
    wait_until "the exit status" shows "status=0"
}

echo "24-bit colour: VGA's own, the reference"
start TERM=xterm-256color COLORTERM=truecolor
capture_pages truecolor
quit

echo "xterm-256color without COLORTERM: the 256-colour palette"
start -u COLORTERM TERM=xterm-256color
capture_pages xterm
colours_close "$work/truecolor.main" "$work/xterm.main" "main screen"
colours_close "$work/truecolor.help" "$work/xterm.help" "help page"
quit

echo "vt100: no colours, light backgrounds in reverse video"
start -u COLORTERM TERM=vt100
wait_until "the prompt" at 6 12 "Next Calculation:"
keys "." Enter
wait_until "the help page" at 24 1 "Press <rtn> to Continue"
check "the title bar" at 1 1 "± Tallyrex ±  VER. 1.23          COMMAND EXAMPLES:"
reversed=$(reverse_cells 1)
bar_to_its_end() { [[ "$reversed" =~ ^R{79}\.?$ ]]; } # the 80th column beside it
check "the title bar in reverse video, to its end: $reversed" bar_to_its_end
keys Enter
wait_until "the main screen back" at 1 14 "± Tallyrex ±  VER. 1.23"
quit

echo "GNU screen (TERM=screen, no alternate screen)"
mkdir -m 700 "$work/screens"
screen_session="tallyrex-screen-$$-$RANDOM"
# GNU screen's session outlives the tmux pane that started it: it is ended first,
# while its socket folder is still there to reach it by.
end_screen() {
    SCREENDIR="$work/screens" command screen -S "$screen_session" -X quit > /dev/null 2>&1 || true
}
# Its server (SCREEN) or its client: the tmux server's command line may name it too.
screen_session_left() { pgrep -f -- "^(SCREEN|screen) .*-S $screen_session " > /dev/null; }
trap 'end_screen; cleanup' EXIT
printf 'startup_message off\n' > "$work/screenrc"
start -u STY SCREENDIR="$work/screens" TERM=tmux-256color \
    screen -c "$work/screenrc" -S "$screen_session"
capture_pages screen
colours_close "$work/truecolor.main" "$work/screen.main" "main screen in GNU screen"
colours_close "$work/truecolor.help" "$work/screen.help" "help page in GNU screen"
quit
# Without an alternate screen the shell's lines are gone, but so is every trace of
# the calculator: the shell goes on on a clean screen.
check "the screen left clean: $(screen | grep -v '^$' | head -3)" \
    [ "$(screen | grep -v '^$')" = "status=0" ]
check "GNU screen's session running until now" screen_session_left
end_screen
wait_until "GNU screen's session ended, none of it left" not screen_session_left

echo "PASS"
