#!/bin/bash
# The desktop window at rest: runs dialclock full screen under Xvfb for a while and prints its
# CPU time and the X server's, wake-ups per second, bytes a second written to the server, time
# from start to the first frame on the screen, and to the first wait at rest after it (five
# starts, with first_wait.c preloaded, where a C compiler is at hand), and peak RSS. Further arguments go to Xvfb
# (`-extension MIT-SHM` takes shared memory away, as a remote display would).
#
#   bench/sdl_idle.sh BUILD/dialclock [SECONDS=60] [WIDTHxHEIGHT=1920x1080] [XVFB_OPTION...]
set -eu
dialclock=$(realpath "$1")
seconds=${2:-60}
size=${3:-1920x1080}
xvfbOptions=("${@:4}")
source=$(cd "$(dirname "$0")/.." && pwd)
for tool in Xvfb import; do command -v "$tool" >/dev/null || { echo "needs $tool"; exit 77; }; done

work=$(mktemp -d)
cp "$source/data/kamenic.fon" "$work/"
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset "${xvfbOptions[@]}" 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $program $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

width=${size%x*}
height=${size#*x}
centrePixel() { import -window root -crop "1x1+$((width / 2 - 100))+$((height / 2))" -depth 8 txt:- 2>/dev/null | tail -n1; }

expectRunning() {
    kill -0 "$program" 2>/dev/null && return
    wait "$program"
    echo "dialclock ended $1 with status $?: $(cat "$work/program.log")"
    exit 1
}

# Time to the first frame: from the start until the screen's centre turns the clock's blue. Each
# look at the screen takes a few milliseconds, which bounds the resolution.
started=$(date +%s%N)
(cd "$work" && exec "$dialclock" >"$work/program.log" 2>&1) &
program=$!
firstFrame=none
for _ in $(seq 2000); do
    if centrePixel | grep -qi '#0000AA'; then firstFrame=$((($(date +%s%N) - started) / 1000000)); break; fi
    expectRunning "before its first frame"
done
one=$(date +%s%N)
centrePixel >/dev/null
lookMilliseconds=$((($(date +%s%N) - one) / 1000000))

# Time to the first wait for events: the first frame has been sent by then.
firstWaits=none
if command -v cc >/dev/null && cc -shared -fPIC -O2 -o "$work/first_wait.so" "$source/bench/first_wait.c" -ldl 2>/dev/null; then
    firstWaits=""
    for _ in 1 2 3 4 5; do
        rm -f "$work/first_wait"
        (cd "$work" && DIALCLOCK_FIRST_WAIT="$work/first_wait" DIALCLOCK_STARTED_NS=$(date +%s%N) \
            LD_PRELOAD="$work/first_wait.so" exec "$dialclock" >/dev/null 2>&1) &
        other=$!
        for _ in $(seq 200); do [ -s "$work/first_wait" ] && break; sleep 0.02; done
        kill $other 2>/dev/null; wait $other 2>/dev/null
        firstWaits+="$(cat "$work/first_wait" 2>/dev/null || echo '?') "
    done
fi

sleep 2  # past start-up: measure the clock at rest
# CPU time in nanoseconds, all threads, from the scheduler's own count (finer than stat's ticks).
cpuTicks() { cat /proc/"${1:-$program}"/task/*/schedstat | awk '{sum += $1} END {printf "%d", sum}'; }
writtenBytes() { awk '/^wchar/ {print $2}' "/proc/$program/io"; }
# Voluntary switches are the waits the program itself ends in; the others are the scheduler's.
switches() { cat /proc/"$program"/task/*/status | awk -v kind="^$1_ctxt_switches" '$0 ~ kind {sum += $2} END {print sum}'; }
cpuBefore=$(cpuTicks)
serverCpuBefore=$(cpuTicks $xvfb)
writtenBefore=$(writtenBytes)
switchesBefore=$(switches voluntary)
preemptedBefore=$(switches nonvoluntary)
sleep "$seconds"
expectRunning "during the measurement"
cpuAfter=$(cpuTicks)
serverCpuAfter=$(cpuTicks $xvfb)
writtenAfter=$(writtenBytes)
switchesAfter=$(switches voluntary)
preemptedAfter=$(switches nonvoluntary)
peakKilobytes=$(awk '/VmHWM/ {print $2}' "/proc/$program/status")
threads=$(ls /proc/$program/task | wc -l)

cpuPerSecond=$(awk -v t=$((cpuAfter - cpuBefore)) -v s="$seconds" 'BEGIN {printf "%.0f", t / 1000 / s}')
cpuShare=$(awk -v t=$((cpuAfter - cpuBefore)) -v s="$seconds" 'BEGIN {printf "%.3f", 100 * t / 1e9 / s}')
serverCpuPerSecond=$(awk -v t=$((serverCpuAfter - serverCpuBefore)) -v s="$seconds" 'BEGIN {printf "%.0f", t / 1000 / s}')
bytesPerSecond=$(awk -v n=$((writtenAfter - writtenBefore)) -v s="$seconds" 'BEGIN {printf "%.0f", n / s}')
wakeups=$(awk -v n=$((switchesAfter - switchesBefore)) -v s="$seconds" 'BEGIN {printf "%.2f", n / s}')
preempted=$(awk -v n=$((preemptedAfter - preemptedBefore)) -v s="$seconds" 'BEGIN {printf "%.2f", n / s}')
echo "| measure (${size}, Xvfb ${xvfbOptions[*]}, ${seconds} s at rest) | value |"
echo "|---|---|"
echo "| CPU time | ${cpuPerSecond} µs a second (${cpuShare} % of a core) |"
echo "| the X server's CPU time | ${serverCpuPerSecond} µs a second |"
echo "| written to the X server | ${bytesPerSecond} bytes per second |"
echo "| wake-ups (voluntary context switches, all ${threads} threads) | ${wakeups} per second |"
echo "| preemptions (involuntary context switches) | ${preempted} per second |"
echo "| start to first frame on screen | ${firstFrame} ms (each look ${lookMilliseconds} ms) |"
echo "| start to the first wait at rest (five starts beside the one measured) | ${firstWaits% } ms |"
echo "| peak RSS (VmHWM) | $((peakKilobytes / 1024)) MiB (${peakKilobytes} kB) |"
