// Not a test: what TerminalEnlargementTest runs inside kitty or Konsole. It lays the random
// picture out for the terminal's size as the clock lays out its own, and has the clock's kitty
// writer send it whole: at one image pixel a screen pixel, over the cells the terminal enlarges it
// to fill. Each time it does, it writes where the picture went to the report file; it draws again
// after every resize, and ends on SIGINT, SIGTERM or SIGHUP (the terminal closing).
//
//   place_enlarged_picture edits|patches COLUMNS_OFF REPORT
//
// `edits` is the writer for kitty, `patches` the one for Konsole; COLUMNS_OFF cells are added to
// the placement's width (-1: one column fewer than the enlargement needs, for a control).
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "RandomPicture.h"
#include "platform/terminal/KittyEditWriter.h"
#include "platform/terminal/KittyPatchWriter.h"
#include "platform/terminal/TerminalCharacterSet.h"
#include "platform/terminal/TextOverPicture.h"

namespace dialclock::testing {
namespace {

volatile sig_atomic_t resized = 0;
volatile sig_atomic_t ended = 0;

void writeAll(const std::string& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (written < 0) std::exit(1);
        done += static_cast<std::size_t>(written);
    }
}

// The cell's pixels from the terminal's answer to CSI 16 t ("CSI 6 ; height ; width t"), for a
// terminal that leaves them out of the window size; 0 x 0 when it gives no answer in two seconds.
void askCellSize(TerminalSize& size)
{
    writeAll("\x1b[16t");
    std::string answer;
    pollfd readable{STDIN_FILENO, POLLIN, 0};
    while (answer.find('t') == std::string::npos && poll(&readable, 1, 2000) > 0) {
        char c = 0;
        if (read(STDIN_FILENO, &c, 1) != 1) break;
        answer += c;
    }
    int height = 0, width = 0;
    if (std::sscanf(answer.c_str(), "\x1b[6;%d;%dt", &height, &width) == 2) size.cellWidth = width, size.cellHeight = height;
}

TerminalSize measure()
{
    TerminalSize size;
    winsize window{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) != 0 || window.ws_col == 0 || window.ws_row == 0) return size;
    size.columns = window.ws_col;
    size.rows = window.ws_row;
    if (window.ws_xpixel > 0 && window.ws_ypixel > 0) {
        size.cellWidth = window.ws_xpixel / size.columns;
        size.cellHeight = window.ws_ypixel / size.rows;
    } else {
        askCellSize(size);
    }
    return size;
}

void report(const std::string& path, const std::string& line)
{
    const std::string written = path + ".new";
    std::ofstream(written) << line << '\n';
    std::rename(written.c_str(), path.c_str());
}

// The screen cleared and the picture sent whole; what the report says of it.
std::string show(const Screen& picture, bool edits, int columnsOff)
{
    const TerminalSize size = measure();
    const std::string measured = std::to_string(size.columns) + " x " + std::to_string(size.rows) + " cells of " +
                                 std::to_string(size.cellWidth) + " x " + std::to_string(size.cellHeight);
    const std::optional<PixelLayout> layout = pixelLayout(size);
    if (!layout || layout->reduced()) return "unplaced: " + measured + ", no enlarged layout";
    KittyImages images;
    const TerminalCapabilities capabilities;
    std::unique_ptr<KittyWriter> writer;
    if (edits) writer = std::make_unique<KittyEditWriter>(images);
    else writer = std::make_unique<KittyPatchWriter>(images, capabilities);
    writer->layOut(size, *layout);
    if (!images.enlargement) return "unplaced: " + measured + ", the terminal does not enlarge at scale " + std::to_string(layout->scale);
    images.enlargement->columns += columnsOff;
    const TerminalCharacterSet utf8;
    TextOverPicture text(utf8);
    text.layOut(*layout, size);
    text.rebuild(picture);
    PictureFrame frame{picture, picture.damage(), picture.text().changes(), *layout, size, text};
    std::string out = "\x1b[?25l\x1b[2J";
    out += kittyDeleteAll;
    writer->wholePicture(out, frame);
    writeAll(out);
    const TerminalEnlargement& placed = *images.enlargement;
    return "scale " + std::to_string(layout->scale) + " cell " + std::to_string(size.cellWidth) + " " +
           std::to_string(size.cellHeight) + " image " + std::to_string(placed.width) + " " + std::to_string(placed.height) +
           " cells " + std::to_string(placed.columns) + " " + std::to_string(placed.rows);
}

}  // namespace
}  // namespace dialclock::testing

int main(int argc, char** argv)
{
    using namespace dialclock::testing;
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s edits|patches COLUMNS_OFF REPORT\n", argv[0]);
        return 2;
    }
    const bool edits = std::string(argv[1]) == "edits";
    const int columnsOff = std::atoi(argv[2]);
    const std::string reportPath = argv[3];

    // No echo and no line editing, so that the answer to a query is read as it comes and not shown.
    termios mode{};
    const bool terminalMode = tcgetattr(STDIN_FILENO, &mode) == 0;
    const termios saved = mode;
    if (terminalMode) {
        mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    }
    // The signals stay blocked but while waiting for them, so that none slips in between.
    struct sigaction onResize{}, onEnd{};
    onResize.sa_handler = [](int) { resized = 1; };
    onEnd.sa_handler = [](int) { ended = 1; };
    sigset_t blocked, waiting;
    sigemptyset(&blocked);
    sigaction(SIGWINCH, &onResize, nullptr);
    sigaddset(&blocked, SIGWINCH);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &onEnd, nullptr);
        sigaddset(&blocked, signal);
    }
    sigprocmask(SIG_BLOCK, &blocked, &waiting);
    for (const int signal : {SIGWINCH, SIGINT, SIGTERM, SIGHUP}) sigdelset(&waiting, signal);

    const auto picture = randomPicture();
    resized = 1;
    while (!ended) {
        if (resized) {
            resized = 0;
            report(reportPath, show(*picture, edits, columnsOff));
        }
        sigsuspend(&waiting);
    }
    // Run by hand, it gives the terminal back as it found it; a terminal that went away takes none of this.
    const std::string leave = std::string(dialclock::kittyDeleteAll) + "\x1b[2J\x1b[H\x1b[?25h";
    (void)!write(STDOUT_FILENO, leave.data(), leave.size());
    if (terminalMode) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}
