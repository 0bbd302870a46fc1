/* The least a clock that ticks once a second can cost on this kernel: it sleeps until every x.500
 * of the wall clock and then makes one 1,100-byte write to standard output, a frame that ends by
 * sending the cursor home, as the clock's frames do. It runs until it is killed.
 *
 *   cc -O2 -o floor bench/floor.c && ./floor
 */
#define _POSIX_C_SOURCE 200809L
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { frameBytes = 1100 };

int main(void)
{
    static char frame[frameBytes];
    memset(frame, ' ', sizeof frame);
    memcpy(frame + sizeof frame - 3, "\x1b[H", 3);
    for (;;) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        const struct timespec next = {now.tv_sec + (now.tv_nsec >= 500000000L), 500000000L};
        while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &next, NULL) != 0) {
        }
        for (size_t done = 0; done < sizeof frame;) {
            const ssize_t written = write(STDOUT_FILENO, frame + done, sizeof frame - done);
            if (written <= 0) return 1;
            done += (size_t)written;
        }
    }
}
