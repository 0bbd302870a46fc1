#include "platform/posix/SignalGuard.h"

#include <signal.h>

#include <array>
#include <cerrno>

namespace dialclock {

namespace {

// Far more than the program ever holds at once: the terminal display and the console.
constexpr int maxHolders = 4;

struct Guard {
    std::array<SignalHooks, maxHolders> holders{};
    volatile sig_atomic_t count = 0;
    // Set by the continue handler, so that a stop that was continued does not take the terminals
    // a second time.
    volatile sig_atomic_t continued = 0;
    sigset_t handlerMask{};
    struct sigaction previous[NSIG] = {};
    bool installed[NSIG] = {};
};

Guard guard;

constexpr std::array standardTerminatingSignals = {
    SIGHUP, SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
    SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,  SIGPWR,  SIGSYS};

struct SignalList {
    std::array<int, standardTerminatingSignals.size() + NSIG> numbers{};
    std::size_t size = 0;
};

SignalList listTerminatingSignals()
{
    SignalList list;
    for (const int signal : standardTerminatingSignals) list.numbers[list.size++] = signal;
    // SIGRTMIN is not a constant: the C library keeps the first few for itself.
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) list.numbers[list.size++] = signal;
    return list;
}

void endAll()
{
    for (int i = guard.count - 1; i >= 0; --i) guard.holders[static_cast<std::size_t>(i)].end();
}

void stopAll()
{
    for (int i = guard.count - 1; i >= 0; --i) guard.holders[static_cast<std::size_t>(i)].stop();
}

void resumeAll()
{
    for (int i = 0; i < guard.count; ++i) guard.holders[static_cast<std::size_t>(i)].resume();
}

// The terminals go back, then the signal takes its default course once this handler returns and
// the signal is unblocked. Not whoever handled it before: a handler that only takes note and
// returns (a library's quit event, a sanitizer's report) would leave the program running without
// its terminal, or end it some other way.
void onEndingSignal(int signal)
{
    endAll();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void installHandler(int signal, void (*handler)(int), int flags);

void onStop(int)
{
    const int savedErrno = errno;
    stopAll();
    guard.continued = 0;
    ::signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    ::raise(SIGTSTP);
    // Continued, or never stopped (a stop sent to an orphaned process group is discarded).
    installHandler(SIGTSTP, onStop, 0);
    if (!guard.continued) resumeAll();
    errno = savedErrno;
}

void onContinue(int)
{
    const int savedErrno = errno;
    guard.continued = 1;
    resumeAll();
    errno = savedErrno;
}

// While one handler gives the terminals back, no other guarded signal may end the program halfway.
sigset_t guardedSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : terminatingSignals()) sigaddset(&set, signal);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
    return set;
}

void installHandler(int signal, void (*handler)(int), int flags)
{
    struct sigaction action{};
    action.sa_handler = handler;
    action.sa_flags = flags;
    action.sa_mask = guard.handlerMask;
    sigaction(signal, &action, nullptr);
}

// A signal ignored from the start is left alone: whoever started the program meant it so. A
// continue comes through whether ignored or not, and the terminals are taken again on it.
void catchSignal(int signal, void (*handler)(int), int flags)
{
    if (sigaction(signal, nullptr, &guard.previous[signal]) != 0) return;
    if (guard.previous[signal].sa_handler == SIG_IGN && signal != SIGCONT) return;
    installHandler(signal, handler, flags);
    guard.installed[signal] = true;
}

void installAll()
{
    guard.handlerMask = guardedSet();
    sigdelset(&guard.handlerMask, SIGCONT);  // a stop inside a handler must see its continue
    for (const int signal : terminatingSignals()) catchSignal(signal, onEndingSignal, 0);
    catchSignal(SIGTSTP, onStop, 0);
    catchSignal(SIGCONT, onContinue, SA_RESTART);
}

void uninstallAll()
{
    for (int signal = 1; signal < NSIG; ++signal) {
        if (!guard.installed[signal]) continue;
        sigaction(signal, &guard.previous[signal], nullptr);
        guard.installed[signal] = false;
    }
}

bool sameHooks(const SignalHooks& a, const SignalHooks& b)
{
    return a.end == b.end && a.stop == b.stop && a.resume == b.resume;
}

// The handlers never see the list half changed.
class SignalsBlocked {
public:
    SignalsBlocked()
    {
        const sigset_t set = guardedSet();
        sigprocmask(SIG_BLOCK, &set, &before_);
    }
    ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t before_;
};

}  // namespace

std::span<const int> terminatingSignals()
{
    static const SignalList list = listTerminatingSignals();
    return {list.numbers.data(), list.size};
}

void guardSignals(const SignalHooks& hooks)
{
    const SignalsBlocked blocked;
    for (int i = 0; i < guard.count; ++i)
        if (sameHooks(guard.holders[static_cast<std::size_t>(i)], hooks)) return;
    if (guard.count == maxHolders) return;
    if (guard.count == 0) installAll();
    guard.holders[static_cast<std::size_t>(guard.count)] = hooks;
    guard.count = guard.count + 1;
}

void releaseSignals(const SignalHooks& hooks)
{
    const SignalsBlocked blocked;
    int kept = 0;
    for (int i = 0; i < guard.count; ++i) {
        const SignalHooks& holder = guard.holders[static_cast<std::size_t>(i)];
        if (!sameHooks(holder, hooks)) guard.holders[static_cast<std::size_t>(kept++)] = holder;
    }
    guard.count = kept;
    if (kept == 0) uninstallAll();
}

}  // namespace dialclock
