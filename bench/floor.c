/* The least a clock that ticks once a second can cost on this kernel: it sleeps until every x.500
 * of the wall clock and then makes one write to standard output, and runs until it is killed.
 *
 *   cc -O2 -o floor bench/floor.c && ./floor [FRAMES]
 *
 * Without FRAMES each write is 1,100 bytes, a frame that ends by sending the cursor home, as the
 * clock's frames do. With FRAMES, a file of frames each preceded by its length (four bytes, this
 * machine's order), the writes are those frames in turn, from the first again after the last,
 * to a terminal set raw as the clock sets it: what the clock's own bytes cost to write, and
 * nothing else. The file is read whole before the first second.
 */
#define _DEFAULT_SOURCE
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

enum { plainBytes = 1100 };

static char* readFrames(const char* path, size_t* size)
{
    FILE* file = fopen(path, "rb");
    if (!file) return NULL;
    char* data = NULL;
    size_t used = 0, room = 0, got;
    do {
        if (used == room) {
            room = room ? 2 * room : 1 << 16;
            char* grown = realloc(data, room);
            if (!grown) exit(1);
            data = grown;
        }
        got = fread(data + used, 1, room - used, file);
        used += got;
    } while (got > 0);
    fclose(file);
    *size = used;
    return data;
}

static int writeAll(const char* bytes, size_t count)
{
    for (size_t done = 0; done < count;) {
        const ssize_t written = write(STDOUT_FILENO, bytes + done, count - done);
        if (written <= 0) return 0;
        done += (size_t)written;
    }
    return 1;
}

int main(int argc, char** argv)
{
    static char plain[plainBytes];
    memset(plain, ' ', sizeof plain);
    memcpy(plain + sizeof plain - 3, "\x1b[H", 3);
    char* frames = plain;
    size_t size = sizeof plain, at = 0;
    if (argc > 1) {
        frames = readFrames(argv[1], &size);
        if (!frames || size < sizeof(uint32_t)) return 1;
        struct termios raw;
        if (tcgetattr(STDOUT_FILENO, &raw) == 0) {
            cfmakeraw(&raw);
            tcsetattr(STDOUT_FILENO, TCSANOW, &raw);
        }
    }
    for (;;) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        const struct timespec next = {now.tv_sec + (now.tv_nsec >= 500000000L), 500000000L};
        while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &next, NULL) != 0) {
        }
        if (frames == plain) {
            if (!writeAll(plain, sizeof plain)) return 1;
            continue;
        }
        if (at + sizeof(uint32_t) > size) at = 0;
        uint32_t length;
        memcpy(&length, frames + at, sizeof length);
        at += sizeof length;
        if (length > size - at) return 1;
        if (!writeAll(frames + at, length)) return 1;
        at += length;
    }
}
