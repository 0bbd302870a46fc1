#!/bin/bash
# The real program in a shell inside tmux, which plays the terminal and keeps what the user sees,
# scrollback included (capture-pane).
#
#   tmux_test.sh DIALCLOCK DATA_DIR CASE
#
# Cases:
#   report           a refused font: report and prompt on the normal screen, a key ends it with
#                    status 1, and both lines stay in the scrollback
#   stop SIGNAL      the running clock stopped by SIGNAL (TSTP, STOP), then `fg`: the settings are
#                    taken again, so a key ends it at once, status 0
#   promptstop       stopped by TSTP at the prompt, then `fg`: the prompt is shown again and waits
#   typeahead        keys typed before the clock starts: the first ends it with status 0, the
#                    rest stand at the shell's next prompt
# Exits 77 (skipped) when tmux is missing.
set -u
dialclock=$1
dataDir=$2
testCase=$3
shift 3
# The locale the program is meant to run in, whatever the environment of the run has.
export LC_ALL=C.UTF-8

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; echo "--- status: $(cat "$work/status" 2>/dev/null)"; echo "--- the pane:"; pane; exit 1; }
for tool in tmux pgrep ps stty; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done

work=$(mktemp -d)
server="dialclock-tmux-test-$$"
cleanup() {
    tmux -L "$server" kill-server 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

report="Path/File access error in module ZOBRIK1  at address 1000:00A7"
prompt="Hit any key to return to system"

pane() { tmux -L "$server" capture-pane -p -S - 2>/dev/null; }
paneFormat() { tmux -L "$server" display-message -p "$1" 2>/dev/null; }

# Waits up to $2 seconds for the command $1 to succeed.
waitUntil() {
    for _ in $(seq $(($2 * 50))); do
        eval "$1" && return 0
        sleep 0.02
    done
    return 1
}

startShell() {  # FOLDER
    tmux -L "$server" -f /dev/null new-session -d -x 100 -y 30 -c "$1" \
        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER PS1='$ ' bash --norc --noprofile -i"
    waitUntil '[[ "$(pane)" == *"\$"* ]]' 5 || fail "no shell prompt"
    tty=$(paneFormat '#{pane_tty}')
    shell=$(paneFormat '#{pane_pid}')
}

run() { tmux -L "$server" send-keys "$1" Enter; }
# Typed at the shell's prompt as a user would, so the clock is the job's only process.
runClock() { run "$dialclock"; }
clockPid() { pgrep -P "$shell" -x dialclock | head -n1; }
settings() { stty -F "$tty" -a 2>/dev/null; }
# In the foreground, so the settings are the clock's, not the line editor's.
clockInForeground() {
    local pid
    pid=$(clockPid)
    [ -n "$pid" ] && [[ "$(ps -o stat= -p "$pid")" == *+* ]] && [[ "$(ps -o stat= -p "$pid")" != *T* ]]
}
# The clock's raw mode: even Ctrl-C is a key.
clockRaw() { clockInForeground && [[ "$(settings)" == *"-isig"*"-icanon"*"-echo "* ]]; }
# The prompt's wait: no echo, a key at a time, Ctrl-C and Ctrl-S keys too, output still cooked.
promptQuiet() { clockInForeground && [[ "$(settings)" != *"-opost"* ]] && [[ "$(settings)" == *"-ixon"*"-isig"*"-icanon"*"-echo "* ]]; }
# Blocked reading its standard input: the prompt's pause is over and the key is awaited.
readCall=$(case "$(uname -m)" in aarch64 | riscv64) echo 63 ;; *) echo 0 ;; esac)
awaitingKey() { local pid; pid=$(clockPid); [ -n "$pid" ] && [[ "$(cat "/proc/$pid/syscall" 2>/dev/null)" == "$readCall 0x0 "* ]]; }
stopped() { [[ "$(ps -o stat= -p "$1")" == *T* ]]; }
onClockScreen() { [ "$(paneFormat '#{alternate_on}')" = 1 ]; }
# Once the clock has ended, the shell is asked for its status.
endedWith() {
    waitUntil '[ -z "$(clockPid)" ]' 5 || fail "still running"
    run "echo \$? >$work/status"
    waitUntil '[ -s "$work/status" ]' 5 || fail "the shell did not answer"
    [ "$(cat "$work/status")" = "$1" ] || fail "exit status $(cat "$work/status"), not $1"
}

reportCase() {
    mkdir "$work/kamenic.fon"
    startShell "$work"
    runClock
    waitUntil '[[ "$(pane)" == *"$prompt"* ]] && promptQuiet && awaitingKey' 5 || fail "no quiet prompt"
    onClockScreen && fail "the prompt is on the clock's screen"
    tmux -L "$server" send-keys x
    endedWith 1
    local shown
    shown=$(pane)
    [[ "$shown" == *"$report"$'\n\n'"$prompt"$'\n'* ]] || fail "report and prompt are not in the scrollback: $(cat -A <<<"$shown")"
    [[ "$shown" == *"${prompt}x"* ]] && fail "the key was echoed"
    echo "report and prompt stand on the normal screen; status 1"
}

stopCase() {  # SIGNAL
    startShell "$dataDir"
    runClock
    waitUntil 'onClockScreen && clockRaw' 5 || fail "the clock did not start"
    local pid
    pid=$(clockPid)
    kill "-$1" "$pid"
    waitUntil 'stopped $pid' 5 || fail "not stopped"
    run fg
    waitUntil 'onClockScreen && clockRaw' 5 || fail "the settings were not taken again after fg"
    tmux -L "$server" send-keys q
    endedWith 0
    echo "stopped by $1 and continued: settings taken again, a key ends it, status 0"
}

promptStopCase() {
    mkdir "$work/kamenic.fon"
    startShell "$work"
    runClock
    waitUntil '[[ "$(pane)" == *"$prompt"* ]] && promptQuiet && awaitingKey' 5 || fail "no quiet prompt"
    local pid
    pid=$(clockPid)
    kill -TSTP "$pid"
    waitUntil 'stopped $pid' 5 || fail "not stopped"
    run fg
    waitUntil '[[ "$(pane | sed -n "/^\$ fg\$/,\$p")" == *"$prompt"* ]] && promptQuiet && awaitingKey' 5 || fail "the prompt was not shown again"
    tmux -L "$server" send-keys x
    endedWith 1
    echo "stopped at the prompt and continued: the prompt is shown again and a key ends it"
}

typeAheadCase() {
    startShell "$dataDir"
    # Typed while the shell waits to be let go, so they lie in the terminal when the clock
    # starts; tmux answers the clock's queries as a terminal does.
    mkfifo "$work/go"
    run "cat $work/go; $dialclock; echo \$? >$work/status"
    waitUntil '[ -n "$(pgrep -P "$shell" -x cat)" ]' 5 || fail "the shell does not wait"
    tmux -L "$server" send-keys xyz
    waitUntil '[[ "$(pane)" == *xyz* ]]' 5 || fail "the keys were not echoed while waiting"
    echo >"$work/go"
    waitUntil '[ -s "$work/status" ]' 10 || fail "the typed key did not end the clock"
    [ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status"), not 0"
    waitUntil '[[ "$(pane | grep -v "^$" | tail -n1)" == *"\$ yz" ]]' 5 || fail "the keys after the first are not at the shell's prompt"
    echo "typed ahead: the first key ends the clock, the rest stand at the shell's prompt"
}

case "$testCase" in
    report) reportCase ;;
    stop) stopCase "$@" ;;
    promptstop) promptStopCase ;;
    typeahead) typeAheadCase ;;
    *) fail "unknown case $testCase" ;;
esac
