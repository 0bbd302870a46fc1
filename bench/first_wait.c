/* Preloaded into the clock by sdl_idle.sh: on the first wait for events with a timeout (the clock
 * at rest after its first frame), prints how long after DIALCLOCK_STARTED_NS (CLOCK_REALTIME, set
 * just before the start) it came, in milliseconds, to the file named by DIALCLOCK_FIRST_WAIT. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

int poll(struct pollfd* fds, nfds_t count, int timeout)
{
    static int (*realPoll)(struct pollfd*, nfds_t, int);
    static int reported;
    if (realPoll == NULL) realPoll = (int (*)(struct pollfd*, nfds_t, int))dlsym(RTLD_NEXT, "poll");
    if (!reported && timeout > 0 && count == 1 && (fds[0].events & POLLIN)) {
        reported = 1;
        const char* started = getenv("DIALCLOCK_STARTED_NS");
        const char* path = getenv("DIALCLOCK_FIRST_WAIT");
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        FILE* out = started && path ? fopen(path, "w") : NULL;
        if (out) {
            const long long elapsed = (long long)now.tv_sec * 1000000000LL + now.tv_nsec - atoll(started);
            fprintf(out, "%.1f\n", elapsed / 1e6);
            fclose(out);
        }
    }
    return realPoll(fds, count, timeout);
}
