#!/bin/bash
# Drives the desktop window under Xvfb.
#
#   window_test.sh DIALCLOCK SHOW_CLOCK CLOSE_WINDOW SILENT_X_SERVER FAKE_WAYLAND_SERVER DELAYING_PROXY
#                  CASE [ARGUMENTS]
#
# Cases:
#   picture WIDTH HEIGHT MOVING_SECONDS [linear] [surface|renderer] [unshared|network] [clientscaled]
#           [manager] [exposed]
#                                                  screenshot equals the frame, scaled and centred;
#                                                  drawn into an X image of the window's own (sent
#                                                  through shared memory, or without it on a server
#                                                  that lacks MIT-SHM or is reached over the network
#                                                  (TCP to 127.0.0.1); enlarged by the server, or by
#                                                  the clock on a server that lacks RENDER), into
#                                                  SDL's surface, or by the renderer; with a window
#                                                  manager (openbox) running, or none; after the
#                                                  window was unmapped and mapped again, so that all
#                                                  of it must be drawn anew
#   resized SCREEN WIDTH HEIGHT [unshared] [clientscaled]
#                                                  on a SCREEN (like 1920x1080) the window is made
#                                                  WIDTH x HEIGHT and shows the frame scaled and
#                                                  centred for that size
#   keys                                           a letter, F1 and Escape end it; Shift does not
#   held                                           a key held since before the window does not end it
#   close                                          closing the window ends it with status 0
#   nodisplay                                      without a desktop the fallback comes within a second
#   silentserver MODE                              an X server that never lets a client in (silent,
#                                                  garbage, huge, trickle) costs seconds, not a hang
#   abandonedserver                                started from a terminal with a silent X server, the
#                                                  clock shows in the terminal with its connection to
#                                                  that server closed
#   wayland MODE [x|silentx]                       a Wayland socket that closes, answers garbage or
#                                                  stays silent: with a working X server beside it the
#                                                  window comes on X within a few seconds, with a
#                                                  silent one or none the clock goes on without a window
#   compositor seat|seatless                       on a real Wayland compositor (weston) with a seat the
#                                                  window comes on Wayland and SIGTERM ends it with 0;
#                                                  on one without a seat the clock goes on without it
#   cookie                                         an X server that lets in only the holders of its
#                                                  cookie: the window comes
#   slowx ONE_WAY_MILLISECONDS                     an X server behind a proxy that delays everything
#                                                  either way: the window still comes
#   refusedfont                                    a refused font, started from a terminal: the window
#                                                  closes, the terminal shows report and prompt, a key
#                                                  there ends it with status 1
#   refusedfontmenu                                the same started from a menu: no prompt, no window
#                                                  left behind, the report on standard output, status 1
# Exits 77 (skipped) when a tool it needs is missing, or a helper was not built (named "none").
set -u
dialclock=$1
showClock=$2
closeWindow=$3
silentXServer=$4
fakeWaylandServer=$5
delayingProxy=$6
testCase=$7
shift 7

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }
need() { for tool; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done; }

work=$(mktemp -d)
pids=()
# The tmux server a case started, by its socket name: its panes end with it.
tmuxServer=""
cleanup() {
    [ -n "$tmuxServer" ] && tmux -L "$tmuxServer" kill-server 2>/dev/null
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# -noreset: by default the server resets when its last client leaves, and drops a client that
# connected meanwhile before answering it. xdotool's probes come and go while the clock connects.
startXvfb() {  # WIDTH HEIGHT [XVFB_OPTIONS]
    need Xvfb xdotool xwd convert compare
    Xvfb -displayfd 3 -screen 0 "$1x$2x24" -nolisten tcp -noreset "${@:3}" 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.05
    done
    [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n1 "$work/display")"
    unset WAYLAND_DISPLAY SDL_VIDEODRIVER
}

# Starts a program in the work directory; its pid is in $program.
start() {
    (cd "$work" && exec "$@" >"$work/program.log" 2>&1) &
    program=$!
    pids+=($program)
}

waitForWindow() {  # [SECONDS]
    local until=$(($(date +%s) + ${1:-5}))
    while [ "$(date +%s)" -le "$until" ]; do
        window=$(xdotool search --onlyvisible --name '^dialclock$' 2>/dev/null | head -n1)
        [ -n "$window" ] && { sleep 0.3; return; }
        kill -0 "$program" 2>/dev/null || fail "ended before its window appeared: $(cat "$work/program.log")"
        sleep 0.05
    done
    fail "no window appeared"
}

# Waits up to $1 seconds for the program to end and checks that it ended with status $3 (0 unless given).
expectEnd() {
    for _ in $(seq $(($1 * 20))); do
        kill -0 "$program" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$program" 2>/dev/null && fail "$2: still running after $1 s"
    wait "$program"
    local status=$?
    [ "$status" -eq "${3:-0}" ] || fail "$2: exit status $status: $(cat "$work/program.log")"
}

expectRunning() {
    sleep 0.7
    kill -0 "$program" 2>/dev/null || fail "$1: the clock ended"
}

# What sdl_show_clock says it draws with, for each way of drawing a case asks for; an X image is
# enlarged by the server unless the case took RENDER away ($scaledBy).
scaledBy=server
drawingName() {
    local byServer=""
    [ "$scaledBy" = server ] && byServer=", scaled by the server"
    case "$1" in
        shared) echo "shared X image$byServer" ;;
        unshared) echo "X image$byServer" ;;
        *) echo "$1" ;;
    esac
}

# Starts the clock moving for $1 seconds and waits until it has written the frame it then shows.
startShowClock() {  # MOVING_SECONDS DRAWING
    local moving=$1 drawing=$2 asked=""
    [ "$drawing" = surface ] || [ "$drawing" = renderer ] && asked=$drawing
    start "$showClock" "$work/frame.ppm" "$moving" $asked
    for _ in $(seq $(((moving + 10) * 20))); do
        [ -s "$work/frame.ppm" ] && break
        kill -0 "$program" 2>/dev/null || fail "ended early: $(cat "$work/program.log")"
        sleep 0.05
    done
    [ -s "$work/frame.ppm" ] || fail "no frame was written"
    grep -qx "drawing: $(drawingName "$drawing")" "$work/program.log" ||
        fail "not drawn with the $(drawingName "$drawing"): $(cat "$work/program.log")"
    sleep 0.5
}

# Compares a screenshot with the frame scaled by the largest whole number that fits and centred.
expectFrameShown() {  # SHOT WIDTH HEIGHT LABEL
    local shot=$1 width=$2 height=$3 label=$4
    local scale=$((width / 640 < height / 480 ? width / 640 : height / 480))
    convert "$work/frame.ppm" -scale "$((scale * 100))%" -background black -gravity center \
        -extent "${width}x${height}" png:"$work/expected.png"
    local differing
    differing=$(compare -metric AE "$shot" "$work/expected.png" "$work/difference.png" 2>&1)
    if [ "$differing" != 0 ]; then
        local kept
        kept=$(mktemp -d "${TMPDIR:-/tmp}/dialclock-window-test-${label// /-}-XXXXXX") && cp "$work"/*.png "$work/frame.ppm" "$kept"/
        fail "$label: $differing pixels differ; pictures in $kept"
    fi
    echo "$label at ${scale}x: 0 pixels differ"
}

# Openbox, once it has named itself on the root window as a running manager.
startWindowManager() {
    need openbox xprop
    openbox --config-file /dev/null >"$work/openbox.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 200); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return
        sleep 0.05
    done
    fail "openbox did not start: $(cat "$work/openbox.log")"
}

# A server without shared memory, as a remote display is to the clock; and one that cannot
# enlarge a picture.
withoutSharedMemory=(-extension MIT-SHM)
withoutRender=(-extension RENDER)

# Unmapping the window shows the root window's pattern (-retro) in its place; mapped again, it is exposed
# and shows nothing of the clock until the clock draws it all again. With no window manager to
# give it back, the keyboard's focus is set on it again as well.
remapWindow() {
    waitForWindow
    xdotool windowunmap --sync "$window"
    xdotool windowmap --sync "$window"
    xdotool windowfocus --sync "$window"
    sleep 0.5
}

pictureCase() {  # WIDTH HEIGHT MOVING_SECONDS [linear] [surface|renderer] [unshared|network] [clientscaled] [manager] [exposed]
    local width=$1 height=$2 moving=$3 quality="" drawing=shared manager=no exposed="" server=() network=no
    for option in "${@:4}"; do
        case "$option" in
            linear) quality=linear; export SDL_RENDER_SCALE_QUALITY=linear ;;
            surface | renderer) drawing=$option ;;
            unshared) drawing=unshared; server+=("${withoutSharedMemory[@]}") ;;
            network) drawing=unshared; network=yes; server+=(-listen tcp) ;;
            clientscaled) scaledBy=client; server+=("${withoutRender[@]}") ;;
            manager) manager=yes ;;
            exposed) exposed=exposed; server+=(-retro) ;;
            *) fail "unknown option $option" ;;
        esac
    done
    startXvfb "$width" "$height" "${server[@]}"
    # The same server, through its TCP port: shared memory is then not even tried.
    [ "$network" = yes ] && export DISPLAY="127.0.0.1$DISPLAY"
    [ "$manager" = yes ] && startWindowManager
    startShowClock "$moving" "$drawing"
    [ -n "$exposed" ] && remapWindow
    xwd -root -silent | convert xwd:- png:"$work/shot.png"
    expectFrameShown "$work/shot.png" "$width" "$height" "${width}x${height} ${moving}s moving ${drawing} ${scaledBy} ${quality} ${exposed}"
    xdotool key q
    expectEnd 3 "after the picture"
}

# Without a window manager nothing stops another client from resizing the window; SDL then hands
# out a new surface, which must be drawn in full.
windowSize() { xwininfo -id "$1" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'; }

resizedCase() {  # SCREEN WIDTH HEIGHT [unshared] [clientscaled]
    local screen=$1 width=$2 height=$3 drawing=shared server=()
    for option in "${@:4}"; do
        case "$option" in
            unshared) drawing=unshared; server+=("${withoutSharedMemory[@]}") ;;
            clientscaled) scaledBy=client; server+=("${withoutRender[@]}") ;;
            *) fail "unknown option $option" ;;
        esac
    done
    need xwininfo
    startXvfb "${screen%x*}" "${screen#*x}" "${server[@]}"
    startShowClock 0 "$drawing"
    waitForWindow
    xdotool windowsize "$window" "$width" "$height"
    for _ in $(seq 40); do
        [ "$(windowSize "$window")" = "${width}x${height}" ] && break
        sleep 0.05
    done
    [ "$(windowSize "$window")" = "${width}x${height}" ] || fail "the window stayed $(windowSize "$window")"
    sleep 0.5
    xwd -id "$window" -silent | convert xwd:- png:"$work/shot.png"
    expectFrameShown "$work/shot.png" "$width" "$height" "resized to ${width}x${height} ${drawing} ${scaledBy}"
    xdotool key q
    expectEnd 3 "after the resized picture"
}

keysCase() {
    startXvfb 1024 768
    for key in a F1 Escape; do
        start "$dialclock"
        waitForWindow
        xdotool key Shift_L
        expectRunning "Shift alone"
        xdotool key "$key"
        expectEnd 2 "key $key"
        echo "$key ends it, Shift does not"
    done
}

heldCase() {
    startXvfb 1024 768
    xdotool keydown Return
    start "$dialclock"
    waitForWindow
    sleep 0.5
    xdotool keyup Return
    expectRunning "Return held since before the window"
    xdotool key Return
    expectEnd 2 "Return pressed again"
    echo "a key held since before the window is ignored until pressed again"
}

closeCase() {
    [ "$closeWindow" = none ] && skip "built without the X11 headers"
    startXvfb 1024 768
    start "$dialclock"
    waitForWindow
    "$closeWindow" "$window" || fail "could not ask the window to close"
    expectEnd 2 "closing the window"
    echo "closing the window ends it with status 0"
}

# Runs the program detached from any terminal, so that no display at all can be used, and checks
# that it reports within $1 seconds that it has none.
expectNoDisplayWithin() {
    local limit=$1 label=$2
    shift 2
    local started ended
    started=$(date +%s%N)
    (cd "$work" && exec env "$@" setsid -w "$dialclock" </dev/null >"$work/report.txt" 2>&1)
    local status=$?
    ended=$(date +%s%N)
    local milliseconds=$(((ended - started) / 1000000))
    [ "$status" -eq 1 ] || fail "$label: exit status $status: $(cat "$work/report.txt")"
    grep -q "Illegal function call" "$work/report.txt" || fail "$label: report was: $(cat "$work/report.txt")"
    [ "$milliseconds" -lt $((limit * 1000)) ] || fail "$label: took $milliseconds ms"
    echo "$label: no window, reported after $milliseconds ms"
}

noDisplayCase() {
    need setsid
    local unused=199
    while [ -e "/tmp/.X11-unix/X$unused" ] || [ -e "/tmp/.X$unused-lock" ]; do unused=$((unused - 1)); done
    mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
    expectNoDisplayWithin 1 "no DISPLAY" -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$work/runtime"
    expectNoDisplayWithin 1 "DISPLAY=:$unused naming no server" -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
        DISPLAY=":$unused" XDG_RUNTIME_DIR="$work/runtime"
    expectNoDisplayWithin 1 "SDL_VIDEODRIVER=offscreen" -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen \
        XDG_RUNTIME_DIR="$work/runtime"
}

# Starts the silent X server in MODE; its display, on 127.0.0.1, is in $silentDisplay.
startSilentServer() {  # MODE
    "$silentXServer" "$1" >"$work/silent" &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/silent" ] && break; sleep 0.05; done
    [ -s "$work/silent" ] || fail "the silent server did not start"
    silentDisplay="127.0.0.1:$(head -n1 "$work/silent")"
}

silentServerCase() {  # MODE
    need setsid
    startSilentServer "$1"
    mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
    expectNoDisplayWithin 5 "an X server that plays $1" -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
        DISPLAY="$silentDisplay" XDG_RUNTIME_DIR="$work/runtime"
}

# The clock given up on a silent X server shows in the terminal it was started from, and holds
# no connection to that server while it runs.
abandonedServerCase() {
    need tmux pgrep
    startSilentServer silent
    local server="dialclock-window-test-$$"
    tmuxServer=$server
    tmux -L "$server" -f /dev/null new-session -d -x 100 -y 30 -c "$work" \
        "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER LC_ALL=C.UTF-8 DISPLAY=$silentDisplay $dialclock; echo \"status \$?\" >$work/status; sleep 60"
    for _ in $(seq 200); do
        grep -qx closed "$work/silent" && break
        [ -e "$work/status" ] && fail "ended early: $(cat "$work/status")"
        sleep 0.05
    done
    grep -qx closed "$work/silent" || fail "the connection to the silent server is still open after 10 s"
    [ -e "$work/status" ] && fail "ended early: $(cat "$work/status")"
    pgrep -P "$(tmux -L "$server" display-message -p '#{pane_pid}')" -x dialclock >/dev/null ||
        fail "the clock is not running"
    tmux -L "$server" send-keys x
    for _ in $(seq 100); do [ -s "$work/status" ] && break; sleep 0.05; done
    [ "$(cat "$work/status" 2>/dev/null)" = "status 0" ] || fail "after the key: $(cat "$work/status" 2>/dev/null)"
    echo "the silent server's connection was closed while the clock ran in the terminal"
}

# A Wayland compositor's socket in the work folder that closes, answers garbage or stays silent;
# beside it a working X server, a silent one, or none.
waylandCase() {  # MODE [x|silentx]
    local mode=$1 beside=${2:-none}
    need setsid
    mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
    "$fakeWaylandServer" "$work/runtime/wayland-fake" "$mode" >"$work/wayland" &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/wayland" ] && break; sleep 0.05; done
    [ -s "$work/wayland" ] || fail "the fake Wayland server did not start"
    case "$beside" in
        x)
            startXvfb 1024 768
            export XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY=wayland-fake LC_ALL=C.UTF-8
            local started
            started=$(date +%s%N)
            start "$dialclock"
            waitForWindow 10
            echo "a Wayland socket that plays $mode: the window came on X after $((($(date +%s%N) - started) / 1000000)) ms"
            xdotool key q
            expectEnd 3 "after the window on X"
            ;;
        silentx)
            startSilentServer silent
            expectNoDisplayWithin 8 "a Wayland socket that plays $mode beside a silent X server" -u SDL_VIDEODRIVER \
                DISPLAY="$silentDisplay" WAYLAND_DISPLAY=wayland-fake XDG_RUNTIME_DIR="$work/runtime"
            ;;
        none)
            expectNoDisplayWithin 5 "a Wayland socket that plays $mode" -u DISPLAY -u SDL_VIDEODRIVER \
                WAYLAND_DISPLAY=wayland-fake XDG_RUNTIME_DIR="$work/runtime"
            ;;
        *) fail "unknown server $beside" ;;
    esac
}

# Weston in $work/runtime as wayland-test: on the Xvfb as an X client, with a seat; or headless,
# which has none.
startWeston() {  # x|headless
    need weston
    mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
    local backend=headless-backend.so
    [ "$1" = x ] && startXvfb 1024 768 && backend=x11-backend.so
    XDG_RUNTIME_DIR="$work/runtime" weston --no-config --backend="$backend" --shell=kiosk-shell.so \
        --socket=wayland-test --idle-time=0 >"$work/weston.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 200); do [ -S "$work/runtime/wayland-test" ] && break; sleep 0.05; done
    [ -S "$work/runtime/wayland-test" ] || fail "weston did not start: $(cat "$work/weston.log")"
}

# A real compositor with a seat shows the window, which SIGTERM ends like a key. One without a
# seat could not take the key, and SDL 2.26 crashes starting on it: the clock goes on without.
compositorCase() {  # seat|seatless
    need setsid
    if [ "$1" = seatless ]; then
        startWeston headless
        expectNoDisplayWithin 5 "weston without a seat" -u DISPLAY -u SDL_VIDEODRIVER WAYLAND_DISPLAY=wayland-test \
            XDG_RUNTIME_DIR="$work/runtime"
        return
    fi
    startWeston x
    (cd "$work" && exec env -u DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY=wayland-test \
        LC_ALL=C.UTF-8 "$showClock" "$work/frame.ppm" 0 >"$work/program.log" 2>&1) &
    program=$!
    pids+=($program)
    for _ in $(seq 200); do
        grep -q '^drawing: ' "$work/program.log" && break
        kill -0 "$program" 2>/dev/null || fail "no window on weston: $(cat "$work/program.log")"
        sleep 0.05
    done
    grep -q '^drawing: ' "$work/program.log" || fail "no window on weston after 10 s"
    kill -TERM "$program"
    expectEnd 3 "SIGTERM on weston"
    echo "the window came on weston: $(cat "$work/program.log")"
}

# Xvfb keeps the cookies its -auth file holds when it starts, whatever display they are filed
# under; the clients find theirs under the display's own number.
cookieCase() {
    need xauth mcookie
    export XAUTHORITY="$work/authority"
    local cookie
    cookie=$(mcookie)
    xauth -q -f "$XAUTHORITY" add :0 . "$cookie"
    startXvfb 1024 768 -auth "$XAUTHORITY"
    xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
    export LC_ALL=C.UTF-8
    start "$dialclock"
    waitForWindow
    xdotool key q
    expectEnd 3 "after the window with a cookie"
    echo "the window came on a server that asks for its cookie"
}

# Xvfb reached through the delaying proxy over TCP; the test's own tools talk to Xvfb directly.
slowXCase() {  # ONE_WAY_MILLISECONDS
    local delay=$1
    startXvfb 1024 768
    "$delayingProxy" "/tmp/.X11-unix/X${DISPLAY#:}" "$delay" >"$work/proxy" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/proxy" ] && break; sleep 0.05; done
    [ -s "$work/proxy" ] || fail "the delaying proxy did not start"
    local started
    started=$(date +%s%N)
    (cd "$work" && exec env DISPLAY="127.0.0.1:$(head -n1 "$work/proxy")" LC_ALL=C.UTF-8 "$dialclock" \
        >"$work/program.log" 2>&1) &
    program=$!
    pids+=($program)
    waitForWindow 90
    echo "$delay ms away: the window came after $((($(date +%s%N) - started) / 1000000)) ms"
    xdotool key q
    expectEnd 30 "after the window $delay ms away"
}

report=$'\r\nPath/File access error in module ZOBRIK1  at address 1000:00A7\r\n'

noWindowWithin() {  # SECONDS LABEL
    for _ in $(seq $(($1 * 20))); do
        [ -z "$(xdotool search --onlyvisible --name '^dialclock$' 2>/dev/null)" ] && return
        sleep 0.05
    done
    fail "$2: the window is still there after $1 s"
}

# Started from a terminal (tmux, which also keeps what the user sees) on a desktop, in a folder
# where the font cannot be opened.
refusedFontCase() {
    need tmux pgrep
    startXvfb 1024 768
    mkdir "$work/kamenic.fon"
    local server="dialclock-window-test-$$"
    tmuxServer=$server
    tmux -L "$server" -f /dev/null new-session -d -x 100 -y 20 -c "$work" \
        "env LC_ALL=C.UTF-8 DISPLAY=$DISPLAY $dialclock; echo \"status \$?\" >$work/status; sleep 60"
    local pane=""
    for _ in $(seq 200); do
        pane=$(tmux -L "$server" capture-pane -p -S - 2>/dev/null)
        [[ "$pane" == *"Hit any key to return to system"* ]] && break
        sleep 0.05
    done
    [[ "$pane" == *"Path/File access error in module ZOBRIK1  at address 1000:00A7"* ]] || fail "no report in the terminal: $pane"
    [[ "$pane" == *"Hit any key to return to system"* ]] || fail "no prompt in the terminal: $pane"
    noWindowWithin 1 "at the prompt"
    # The key counts once the prompt's pause is over: the program reads its standard input.
    local pid readCall
    pid=$(pgrep -P "$(tmux -L "$server" display-message -p '#{pane_pid}')" -x dialclock | head -n1)
    readCall=$(case "$(uname -m)" in aarch64 | riscv64) echo 63 ;; *) echo 0 ;; esac)
    for _ in $(seq 250); do
        [[ "$(cat "/proc/$pid/syscall" 2>/dev/null)" == "$readCall 0x0 "* ]] && break
        sleep 0.02
    done
    [ -e "$work/status" ] && fail "ended without waiting for a key"
    tmux -L "$server" send-keys x
    for _ in $(seq 100); do [ -s "$work/status" ] && break; sleep 0.05; done
    [ "$(cat "$work/status" 2>/dev/null)" = "status 1" ] || fail "after the key: $(cat "$work/status" 2>/dev/null)"
    pane=$(tmux -L "$server" capture-pane -p -S -)
    [[ "$pane" == *"Path/File access error in module ZOBRIK1  at address 1000:00A7"* ]] || fail "the report is gone afterwards: $pane"
    echo "the window closed, the terminal showed report and prompt, a key there ended it with status 1"
}

refusedFontMenuCase() {
    need setsid
    startXvfb 1024 768
    mkdir "$work/kamenic.fon"
    (cd "$work" && exec setsid -w "$dialclock" </dev/null >"$work/report.txt" 2>"$work/errors.txt") &
    program=$!
    pids+=($program)
    expectEnd 10 "started from a menu" 1
    printf '%s' "$report" >"$work/expected.txt"
    cmp -s "$work/report.txt" "$work/expected.txt" || fail "the report was $(od -c "$work/report.txt")"
    noWindowWithin 1 "after the end"
    echo "from a menu: the report on standard output, no window left, status 1"
}

case "$testCase" in
    picture) pictureCase "$@" ;;
    resized) resizedCase "$@" ;;
    keys) keysCase ;;
    held) heldCase ;;
    close) closeCase ;;
    nodisplay) noDisplayCase ;;
    silentserver) silentServerCase "$@" ;;
    abandonedserver) abandonedServerCase ;;
    wayland) waylandCase "$@" ;;
    slowx) slowXCase "$@" ;;
    compositor) compositorCase "$@" ;;
    cookie) cookieCase ;;
    refusedfont) refusedFontCase ;;
    refusedfontmenu) refusedFontMenuCase ;;
    *) fail "unknown case $testCase" ;;
esac
