# Shared by the tmux tests: a private tmux server, reading the pane back, waiting.
# Sourced after `work` (the test's own folder) and `screen_columns` and `screen_rows`
# (the pane's size) are set. Every wait polls until what it waits for shows, so a
# slow machine only makes a test slower.

if ! command -v tmux > /dev/null; then
    echo "FAIL: tmux is not installed (tools/dev installs it)" >&2
    exit 1
fi

export LC_ALL=C.UTF-8 # bash counts columns in characters, tmux draws UTF-8
unset TMUX COLORTERM  # a tmux around the test is not this one
step_timeout_s=20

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

# The screen stands in the middle of a larger pane; of 24 rows it shows the first 24.
row_offset=$((screen_rows > 25 ? (screen_rows - 25) / 2 : 0))
column_offset=$((screen_columns > 80 ? (screen_columns - 80) / 2 : 0))

screen() { tm capture-pane -p -t test; }
screen_sgr() { tm capture-pane -p -e -t test; }
# A row of the calculator's screen (1-based), wherever it stands in the pane.
row() { screen | sed -n "$(($1 + row_offset))p"; }
row_sgr() { screen_sgr | sed -n "$(($1 + row_offset))p"; }
# The text that stands at a row and column of the screen, as long as the expected text.
text_at() {
    local line
    line=$(row "$1")
    printf '%s' "${line:$(($2 - 1 + column_offset)):${#3}}"
}
at() { [[ "$(text_at "$1" "$2" "$3")" == "$3" ]]; }
shows() { screen | grep -qF -- "$1"; }
not() { ! "$@"; }
starts_with() { [[ "$1" == "$2"* ]]; }
ends_with() { [[ "$1" == *"$2" ]]; }
screen_is() { [ "$(screen)" = "$1" ]; }

# Runs a function for every cell of the pane with its colours as they show: it
# gets the character, the foreground and background (as SGR parameters: 3x, 9x,
# 38;5;n, 38;2;r;g;b, empty for the default), bold and the other attributes. A
# line starts with the colours the one before ended in, as capture-pane writes it.
for_each_cell() {
    local visit=$1 line rest params parameter fg="" bg="" bold="" attributes="" i width colour
    local -a codes
    row_number=0
    while IFS= read -r line; do
        row_number=$((row_number + 1))
        column_number=0
        rest=$line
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
                    3[0-7] | 9[0-7]) fg=$parameter ;;
                    39) fg="" ;;
                    4[0-7] | 10[0-7]) bg=$parameter ;;
                    49) bg="" ;;
                    38 | 48)
                        width=3
                        [ "${codes[i + 1]:-}" = 2 ] && width=5
                        colour=$(IFS=';'; echo "${codes[*]:i:width}")
                        if [ "$parameter" = 38 ]; then fg=$colour; else bg=$colour; fi
                        ((i += width - 1))
                        ;;
                    *) attributes+="$parameter;" ;;
                    esac
                done
                continue
            fi
            column_number=$((column_number + 1))
            "$visit" "${rest:0:1}" "$fg" "$bg" "$bold" "$attributes"
            rest=${rest:1}
        done
        "$visit" $'\n'
    done < <(tm capture-pane -p -e -N -t test) # -N: the trailing blanks too
}

# The screen with its colours as they show: a blank's foreground (and bold) shows
# nowhere, and differs with the way the blank came to be drawn, so it is left out.
# Each cell's look is written before it when it differs from the one before; a line
# starts with its first cell's.
look_shown=""
write_look() {
    local look
    if [ "$1" = $'\n' ]; then
        printf '\n'
        look_shown=""
        return
    fi
    if [ "$1" = " " ]; then
        look="b$3 a$5"
    else
        look="f$2$4 b$3 a$5"
    fi
    if [ "$look" != "$look_shown" ]; then
        printf '{%s}' "$look"
        look_shown=$look
    fi
    printf '%s' "$1"
}
screen_look() { for_each_cell write_look; }
screen_look_is() { [ "$(screen_look)" = "$1" ]; }
# The look of one cell of the calculator's screen, as write_look writes it between
# its braces; a cell the pane has never had drawn is a blank in the default colours.
look_at() {
    local row=$(($1 + row_offset)) column=$(($2 + column_offset))
    found_look="b a"
    for_each_cell visit_look_at
    printf '%s' "$found_look"
}
visit_look_at() {
    [ "$row_number" = "$row" ] && [ "$column_number" = "$column" ] || return 0
    if [ "$1" = " " ]; then found_look="b$3 a$5"; else found_look="f$2$4 b$3 a$5"; fi
}
# A row of the calculator's screen, R for each cell in reverse video and . for others,
# as far as the pane has had cells drawn.
reverse_cells() { for_each_cell visit_reverse | sed -n "$(($1 + row_offset))p"; }
visit_reverse() {
    if [ "$1" = $'\n' ]; then
        printf '\n'
    elif [[ "$5" == *"7;"* ]]; then
        printf R
    else
        printf .
    fi
}

# The cursor as tmux shows it: "flag column row", the screen's column and row, 1-based.
cursor() {
    [ "$(tm display -p -t test '#{cursor_flag} #{cursor_x} #{cursor_y}')" = \
        "$1 $(($2 - 1 + column_offset)) $(($3 - 1 + row_offset))" ]
}

# The keypad's transmit mode as tmux holds it (terminfo's smkx sets both its cursor
# keys' and its keypad's application mode): "on" or "off".
keypad() {
    case $(tm display -p -t test '#{keypad_cursor_flag}#{keypad_flag}') in
    11) [ "$1" = on ] ;;
    00) [ "$1" = off ] ;;
    *) false ;;
    esac
}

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
