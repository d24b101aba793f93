#!/usr/bin/env bash
# Tallyrex in a real terminal emulator on a private X server, typed at through the X
# server (xdotool) and read back from screenshots (xwd) and from its tape file. One
# emulator and one check a run:
#   start  the start screen, cell by cell: no stray text, the colours within 12 a
#          channel of VGA's
#   keys   every editing key of the README's Keys section, the keypad's among them,
#          reaching the tape as the line it makes
#   tone   Esc typed while the fault tone sounds: `5/0` Enter, then at once `88` Esc
#          `66` Enter, puts `66+` on the tape
#   leave  the end leaves the terminal as it was found: its mode (stty), nothing
#          left for the shell to read, nothing on the screen but the shell's cursor
#   break  the same after Ctrl+C and a key
#   tests/terminal/emulator_session.sh path/to/tallyrex path/to/emulator_screen EMULATOR CHECK
# EMULATOR: xterm (its default TERM=xterm), xterm-256color, st, urxvt, xfce4-terminal
# (VTE), mlterm, screen and tmux (each inside xterm with TERM=xterm-256color).
# Everything started here is ended by its process id, whatever happens.
set -euo pipefail

program=$(realpath "${1:?usage: emulator_session.sh TALLYREX EMULATOR_SCREEN EMULATOR CHECK}")
screen_tool=$(realpath "${2:?}")
emulator=${3:?}
check_name=${4:?}
step_timeout_s=20

for tool in Xvfb xdotool xwd; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is not installed (tools/dev installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
emulator_pid=""
multiplexer=""
cleanup() {
    set +e
    # The multiplexers' servers outlive the terminal: each is ended through its own socket.
    case $multiplexer in
    screen) SCREENDIR=$work/screens screen -S tallyrex-test -X quit > /dev/null 2>&1 ;;
    tmux) tmux -L tallyrex-test -f /dev/null kill-server > /dev/null 2>&1 ;;
    esac
    for pid_file in "$work"/*.pid; do
        [ -s "$pid_file" ] && kill "$(cat "$pid_file")" 2> /dev/null
    done
    [ -z "$emulator_pid" ] || kill "$emulator_pid" 2> /dev/null
    [ -z "$emulator_pid" ] || wait "$emulator_pid" 2> /dev/null
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2> /dev/null
    [ -z "$xvfb_pid" ] || wait "$xvfb_pid" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' TERM INT HUP # a test runner's timeout cleans up too

fail() {
    echo "FAIL: $emulator $check_name: $*" >&2
    exit 1
}
# What the last look at the screen found wrong.
screen_faults() { grep -v '^grid ' "$work/screen.faults" | tr '\n' ';' || true; }
wait_until() {
    local what=$1
    shift
    local deadline=$((SECONDS + step_timeout_s))
    until "$@"; do
        ((SECONDS < deadline)) || fail "timed out waiting for $what$(
            faults=$(screen_faults 2> /dev/null)
            [ -z "$faults" ] || echo " (the screen: $faults)")"
        sleep 0.1
    done
}

# A private home: no ~/.Xresources, ~/.Xdefaults, ~/.screenrc, ~/.tmux.conf or
# emulator settings of the user's; no session bus or accessibility bus to start.
mkdir -p "$work/home/.config/xfce4/terminal" "$work/run" "$work/screens" "$work/state"
chmod 700 "$work/run" "$work/screens"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
export XDG_RUNTIME_DIR=$work/run XDG_STATE_HOME=$work/state SCREENDIR=$work/screens TMUX_TMPDIR=$work/run
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/run/no-bus NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
export LC_ALL=C.UTF-8 SDL_AUDIODRIVER=dummy CUPS_SERVER=$work/no-cups-here
unset TMUX STY COLORTERM WINDOWID XENVIRONMENT XAPPLRESDIR TERM_PROGRAM VTE_VERSION
# Glyphs without grey edges: every pixel of a glyph is in its colour.
cat > "$work/fonts.conf" << 'EOF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>false</bool></edit>
  </match>
</fontconfig>
EOF
export FONTCONFIG_FILE=$work/fonts.conf
font="DejaVu Sans Mono"
font_pixels=14

# The X server, on the first free display (-displayfd), its root white as the
# emulators' background is.
Xvfb -displayfd 3 -screen 0 1024x768x24 -wr -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_until "the X server" [ -s "$work/display" ]
DISPLAY=:$(cat "$work/display")
export DISPLAY

# What runs in the terminal: the program with its tape, the terminal's mode noted
# before and after, and whatever reaches the shell after the end kept aside.
cat > "$work/run.sh" << 'EOF'
cd "$1"
stty -g > stty.before
echo $$ > run.pid
bash -c 'echo $$ > program.pid; exec "$0" --tape tape.txt' "$2"
echo $? > status
stty -g > stty.after
# A reply to a probe that comes late would be typed at the shell.
IFS= read -r -s -t 1 -n 1000 leftover || true
printf '%s' "$leftover" > leftover
: > ended
exec sleep 600
EOF
# In the emulator itself: its default background white (st has no option for it),
# the screen cleared, then the run, directly or inside a multiplexer.
cat > "$work/pane.sh" << 'EOF'
printf '\033]11;#ffffff\007\033[H\033[2J'
case $3 in
screen) exec screen -c "$1/screenrc" -S tallyrex-test bash "$1/run.sh" "$1" "$2" ;;
tmux) exec tmux -L tallyrex-test -f "$1/tmux.conf" new-session bash "$1/run.sh" "$1" "$2" ;;
*) exec bash "$1/run.sh" "$1" "$2" ;;
esac
EOF
cat > "$work/screenrc" << 'EOF'
startup_message off
hardstatus off
EOF
cat > "$work/tmux.conf" << 'EOF'
set -g default-terminal tmux-256color
set -g status off
EOF
cat > "$work/home/.config/xfce4/terminal/terminalrc" << EOF
[Configuration]
FontName=$font 10
ColorForeground=#000000
ColorBackground=#ffffff
ColorCursor=#000000
ColorCursorUseDefault=FALSE
MiscCursorBlinks=FALSE
MiscMenubarDefault=FALSE
MiscToolbarDefault=FALSE
MiscBordersDefault=FALSE
MiscConfirmClose=FALSE
MiscDefaultGeometry=80x25
ScrollingBar=TERMINAL_SCROLLBAR_NONE
EOF

pane=(bash "$work/pane.sh" "$work" "$program" "$emulator")
xterm_with() {
    exec xterm -tn "$1" -geometry 80x25+0+0 -fa "$font:pixelsize=$font_pixels" -bg white -fg black -cr black +sb -bw 0 \
        -xrm 'XTerm*cursorBlink: false' -e "${pane[@]}"
}
case $emulator in
xterm) xterm_with xterm & ;;
xterm-256color) xterm_with xterm-256color & ;;
screen | tmux)
    multiplexer=$emulator
    xterm_with xterm-256color &
    ;;
st) stterm -g 80x25+0+0 -f "$font:pixelsize=$font_pixels" -e "${pane[@]}" & ;;
urxvt)
    urxvt -geometry 80x25+0+0 -fn "xft:$font:pixelsize=$font_pixels" -bg white -fg black -cr black +sb -bw 0 \
        -xrm 'URxvt.perl-ext-common:' -xrm 'URxvt.perl-ext:' -e "${pane[@]}" &
    ;;
xfce4-terminal)
    xfce4-terminal --disable-server --geometry 80x25+0+0 --hide-menubar --hide-toolbar --hide-scrollbar \
        --hide-borders -x "${pane[@]}" &
    ;;
mlterm)
    mlterm -y mlterm -g 80x25+0+0 -w "$font_pixels" -b white -f black --sb=false --restart=false --logmsg=false \
        -e "${pane[@]}" &
    ;;
*) fail "no such emulator" ;;
esac > "$work/emulator.log" 2>&1
emulator_pid=$!

shot() { xwd -root -silent > "$work/shot.xwd" 2> /dev/null; }
screen_is() {
    shot && "$screen_tool" "$1" "$work/shot.xwd" > "$work/screen.faults"
}
# The tape's texts alone: the results follow from them, and a running total would
# carry one wrong line into every line after it.
tape_lines() { grep -v '^# ' "$work/tape.txt" 2> /dev/null | cut -f1 || true; }

wait_until "the start screen" screen_is ready
read -r _ grid < "$work/screen.faults" # where the cells are: for the screen after the end
# The keyboard goes to the window under the pointer: there is no window manager.
xdotool mousemove 20 20
# The first frame may still wait a moment for the width probes' replies.
sleep 0.5

# The lines as the keys should make them, typed plainly into the program with its
# keys from a pipe: the tape it keeps is the one the keys must give.
expected_tape() {
    local reference=$work/reference
    mkdir -p "$reference"
    printf '%s\n' "$@" "" "" | (cd "$reference" && "$program" --tape tape.txt > /dev/null 2>&1) || true
    grep -v '^# ' "$reference/tape.txt" | cut -f1 || true
}

type_text() { xdotool type --delay 30 "$1"; }
press() { xdotool key --delay 30 "$@"; }

case $check_name in
start)
    screen_is start || fail "the start screen: $(screen_faults)"
    ;;
keys)
    # Each line its own result, so that a key that goes astray shows in its line.
    lines=()
    type_text 124; press Left; type_text 3; press Return; lines+=(123)
    type_text 1924; press Home Right Delete Return; lines+=(124)
    type_text 5555; press Home Insert; type_text 6; press Return; lines+=(65555)
    type_text 12; press Home End; type_text 7; press Return; lines+=(127)
    type_text 12345; press Home Right Right ctrl+End Return; lines+=(12)
    type_text 189; press BackSpace Return; lines+=(18)
    type_text 12+34; press ctrl+Left; type_text 5; press Return; lines+=(12+54)
    type_text 12+34; press Home ctrl+Right; type_text 6; press Return; lines+=(12+64)
    # Apart by more than tmux's escape-time (500 ms), after which it hands Esc on alone.
    type_text 77; press Escape; sleep 0.6; type_text 66; press Return; lines+=(66)
    type_text 3; press Tab; type_text '*2'; press Return; lines+=('3       *2')
    # The keypad with NumLock off, Enter too.
    type_text 456; press KP_Left KP_Left KP_Delete KP_Right; type_text '7*2'; press KP_Enter; lines+=('467*2')
    type_text 5555; press KP_Home KP_Insert; type_text 6; press KP_End; type_text 1; press Return; lines+=(655551)
    # The control-letter forms.
    type_text 129; press ctrl+bracketright; type_text 8; press Return; lines+=(128)
    type_text 1234; press ctrl+k ctrl+backslash ctrl+r; type_text 9; press ctrl+n; type_text 0; press Return
    lines+=(192340)
    type_text 21+34; press ctrl+b; type_text 6; press ctrl+k ctrl+f; type_text 8; press Return; lines+=(21+84)
    type_text 98765; press ctrl+k ctrl+backslash ctrl+e; type_text +1; press Return; lines+=(9+1)
    type_text 55; press ctrl+u; type_text 44; press Return; lines+=(44)
    expected=$(expected_tape "${lines[@]}")
    [ "$(wc -l <<< "$expected")" = ${#lines[@]} ] || fail "the reference tape lacks lines: $expected"
    typed() { [ "$(tape_lines | wc -l)" -ge ${#lines[@]} ]; }
    wait_until "a tape line for each line typed (have: $(tape_lines | wc -l))" typed
    [ "$(tape_lines)" = "$expected" ] || fail "the tape: $(diff <(echo "$expected") <(tape_lines) | grep '^[<>]' | tr '\t' ' ')"
    ;;
tone)
    type_text 5/0; press Return; type_text 88; press Escape; type_text 66; press Return
    expected=$(expected_tape 5/0 66)
    two_lines() { [ "$(tape_lines | wc -l)" -ge 2 ]; }
    wait_until "two tape lines" two_lines
    sleep 0.5 # a third, wrong, line would come with them
    [ "$(tape_lines)" = "$expected" ] || fail "the tape: $(tape_lines | tr '\t\n' ' |') for $(tr '\t\n' ' |' <<< "$expected")"
    ;;
leave | break)
    if [ "$check_name" = leave ]; then
        press Return Return
    else
        type_text 99
        press ctrl+c
        # Keys typed during the pause after "*Break*" are dropped: pressed until one is taken.
        deadline=$((SECONDS + step_timeout_s))
        until [ -e "$work/status" ]; do
            ((SECONDS < deadline)) || fail "no key ended the program after Ctrl+C"
            sleep 0.3
            [ -e "$work/status" ] || type_text k
        done
    fi
    wait_until "the end" [ -e "$work/ended" ]
    [ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status")"
    cmp -s "$work/stty.before" "$work/stty.after" || fail "the terminal's mode: $(cat "$work/stty.after") for $(cat "$work/stty.before")"
    # A key pressed as the program ended is the user's own (break: k), not its doing.
    leftover=$(tr -d k < "$work/leftover")
    [ "$check_name" = break ] || leftover=$(cat "$work/leftover")
    [ -z "$leftover" ] || fail "left for the shell to read: $(od -An -c <<< "$leftover")"
    # The terminal draws what it got in its own time: looked at until it has.
    # shellcheck disable=SC2086 # the grid's four numbers
    screen_empty() { shot && "$screen_tool" empty "$work/shot.xwd" $grid > "$work/screen.faults"; }
    wait_until "an empty screen after the end" screen_empty
    ;;
*) fail "no such check" ;;
esac
echo "PASS: $emulator $check_name"
