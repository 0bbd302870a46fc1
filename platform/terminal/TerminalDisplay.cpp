#include "platform/terminal/TerminalDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/terminal/DamageRectangles.h"
#include "platform/terminal/KittyEncoder.h"
#include "platform/terminal/SixelEncoder.h"
#include "screen/Screen.h"

namespace dialclock {

namespace {

using Clock = std::chrono::steady_clock;

// How long a lone Escape, or any cut-off sequence, waits for its next byte before it counts as typed.
constexpr std::chrono::milliseconds escapeWait{30};
// What a key poll returns once the terminal is gone, so that the clock ends.
constexpr char terminalGoneKey[] = "\x04";

constexpr char synchronizedStart[] = "\x1b[?2026h";
constexpr char synchronizedEnd[] = "\x1b[?2026l";
constexpr char blackScreen[] = "\x1b[0;40m\x1b[2J";
constexpr char cursorHome[] = "\x1b[H";

// The kitty picture lies deep below the text, so an error report written later stays readable;
// each patch lies one above the last. Both stay above the cells' background colours, which kitty
// draws over images lower than INT32_MIN / 2.
constexpr int kittyPictureDepth = -1'000'000;
// Patches are images of their own, ids from here on; after this many the picture is sent anew,
// so that the terminal never holds many.
constexpr int firstKittyPatchId = 3;
constexpr int kittyPatchLimit = 120;

Rect unite(const Rect& a, const Rect& b)
{
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    return {left, top, std::max(a.x + a.width, b.x + b.width) - left, std::max(a.y + a.height, b.y + b.height) - top};
}

std::string moveTo(int column, int row) { return "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H'; }

timespec asTimespec(std::chrono::nanoseconds duration)
{
    duration = std::max(duration, std::chrono::nanoseconds{0});
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    return {static_cast<time_t>(seconds.count()), static_cast<long>((duration - seconds).count())};
}

bool waitWritable(int fd, int milliseconds)
{
    pollfd writable{fd, POLLOUT, 0};
    return ::poll(&writable, 1, milliseconds) > 0 && (writable.revents & POLLOUT);
}

}  // namespace

TerminalDisplay::TerminalDisplay(int fd, TerminalEnvironment environment, Options options)
    : fd_(fd), environment_(std::move(environment)), options_(options), state_(fd)
{
}

TerminalDisplay::~TerminalDisplay()
{
    restoreStartMode();
    if (options_.ownsFd && fd_ >= 0) ::close(fd_);
}

bool TerminalDisplay::enterGraphicsMode(const Screen& screen)
{
    if (fd_ < 0 || !isatty(fd_) || !environment_.isUsable()) return false;
    const int flags = fcntl(fd_, F_GETFL);
    if (flags < 0 || fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0) return false;
    if (!state_.enter()) return false;
    screen_ = &screen;
    detectCapabilities();
    chooseMode();
    clockChange_ = options_.clockChange ? options_.clockChange : watchSystemClock();
    repaintAll_ = true;
    firstPictureHeld_ = false;
    return true;
}

void TerminalDisplay::detectCapabilities()
{
    send(capabilityQueries(environment_));
    const auto deadline = Clock::now() + options_.replyWait;
    while (!capabilities_.answered && !gone_) {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) break;
        pollfd readable{fd_, POLLIN, 0};
        const timespec timeout = asTimespec(left);
        if (::ppoll(&readable, 1, &timeout, nullptr) <= 0) continue;
        // Byte by byte up to the primary attributes: whatever follows them is left for later.
        char byte = 0;
        const ssize_t got = ::read(fd_, &byte, 1);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) {
            gone_ = true;
            break;
        }
        input_.feed(std::string_view(&byte, 1));
        takeReplies();
    }
}

TerminalSize TerminalDisplay::measure() const
{
    TerminalSize size;
    winsize window{};
    if (ioctl(fd_, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
        size.columns = window.ws_col;
        size.rows = window.ws_row;
    }
    if (environment_.insideTmux) return size;  // its pixel sizes are made up
    if (capabilities_.cellWidth > 0 && capabilities_.cellHeight > 0) {
        size.cellWidth = capabilities_.cellWidth;
        size.cellHeight = capabilities_.cellHeight;
    } else if (window.ws_xpixel > 0 && window.ws_ypixel > 0) {
        // xterm counts its border in: the floor keeps a cell from growing.
        size.cellWidth = window.ws_xpixel / size.columns;
        size.cellHeight = window.ws_ypixel / size.rows;
    } else if (capabilities_.textAreaWidth > 0 && capabilities_.textAreaHeight > 0) {
        size.cellWidth = capabilities_.textAreaWidth / size.columns;
        size.cellHeight = capabilities_.textAreaHeight / size.rows;
    }
    return size;
}

void TerminalDisplay::chooseMode()
{
    size_ = measure();
    int sixelScale = 0;
    if (capabilities_.sixelMaxWidth > 0 && capabilities_.sixelMaxHeight > 0)
        sixelScale = std::min(capabilities_.sixelMaxWidth / Screen::width, capabilities_.sixelMaxHeight / Screen::height);
    const std::optional<PixelLayout> pixels = pixelLayout(size_);
    const std::optional<PixelLayout> sixelPixels =
        capabilities_.sixelMaxWidth > 0 && sixelScale < 1 ? std::nullopt : pixelLayout(size_, sixelScale);
    cells_.reset();
    if (capabilities_.kittyGraphics && pixels) {
        mode_ = Mode::kitty;
        pixels_ = *pixels;
        state_.setCleanup(capabilities_.editsKittyFrames() ? kittyDelete(1) + kittyDelete(2) : kittyDeleteAll);
    } else if (capabilities_.sixel && sixelPixels) {
        mode_ = Mode::sixel;
        pixels_ = *sixelPixels;
    } else {
        mode_ = Mode::cells;
        cells_.emplace(cellLayout(size_), environment_.hasTrueColour() ? CellColours::trueColour : CellColours::ansi16,
                       environment_.isLinuxConsole());
    }
}

void TerminalDisplay::present()
{
    if (!screen_ || gone_ || !state_.entered()) return;
    if (!flushOutput()) {
        // The terminal has not taken the last frame: skip this one, repaint once it has.
        repaintAll_ = true;
        return;
    }
    if (mode_ == Mode::kitty && imageId_ == 0 && !firstPictureHeld_) {
        // The first picture is the bare blue fill, presented before the font is read; the dial
        // follows at once. One whole image of the finished picture is sent instead, at the next
        // present or when the program first waits or reads.
        firstPictureHeld_ = true;
        return;
    }
    // One buffer for every frame: once it has grown, a pass allocates nothing here.
    frame_.clear();
    if (capabilities_.synchronizedOutput) frame_ += synchronizedStart;
    const std::size_t nothing = frame_.size();
    if (repaintAll_) wholePicture(frame_);
    else changedPicture(frame_);
    repaintAll_ = false;
    if (frame_.size() == nothing) return;
    if (capabilities_.synchronizedOutput) frame_ += synchronizedEnd;
    send(frame_);
}

void TerminalDisplay::wholePicture(std::string& out)
{
    out += blackScreen;
    if (mode_ != Mode::kitty && imageId_ != 0) {
        out += kittyDeleteAll;  // a resize took the pixels away
        imageId_ = 0;
        kittyPatches_ = 0;
    }
    switch (mode_) {
    case Mode::kitty: replaceKittyPicture(out); break;
    case Mode::sixel: out += sixelPatch(0, 0, pixels_.columns, pixels_.rows); break;
    case Mode::cells: out += cells_->render(*screen_, true); break;
    case Mode::none: break;
    }
    out += cursorHome;
}

void TerminalDisplay::changedPicture(std::string& out)
{
    const Damage& damage = screen_->damage();
    if (damage.empty()) return;
    const std::size_t start = out.size();
    switch (mode_) {
    case Mode::kitty: kittyChanges(out, damage); break;
    case Mode::sixel: {
        // Cell rows in screen pixels, rounded down, so each band is a whole number of cells.
        const int band = std::max(1, pixels_.cellHeight / pixels_.scale);
        for (const Rect& area : damageRectangles(damage, band)) {
            const int scale = pixels_.scale;
            const int firstColumn = area.x * scale / pixels_.cellWidth;
            const int firstRow = area.y * scale / pixels_.cellHeight;
            const int endColumn = std::min(pixels_.columns, ((area.x + area.width) * scale + pixels_.cellWidth - 1) / pixels_.cellWidth);
            const int endRow = std::min(pixels_.rows, ((area.y + area.height) * scale + pixels_.cellHeight - 1) / pixels_.cellHeight);
            out += sixelPatch(firstColumn, firstRow, endColumn, endRow);
        }
        break;
    }
    case Mode::cells: out += cells_->render(*screen_, false); break;
    case Mode::none: break;
    }
    if (out.size() > start) out += cursorHome;
}

// A new image under the other id, the old one and its patches deleted in the same write: no flicker.
void TerminalDisplay::replaceKittyPicture(std::string& out)
{
    const int previous = imageId_;
    imageId_ = previous == 1 ? 2 : 1;
    out += moveTo(pixels_.column, pixels_.row);
    kitty_.transmit(out, *screen_, pixels_.scale, imageId_, kittyPictureDepth);
    if (previous != 0) appendKittyDelete(out, previous);
    for (int patch = 0; patch < kittyPatches_; ++patch) appendKittyDelete(out, firstKittyPatchId + patch);
    kittyPatches_ = 0;
    kittyPatchAreas_.assign(static_cast<std::size_t>(pixels_.columns) * pixels_.rows, Rect{});
    // Room for the next time, when the deletes of a full set of patches come with the picture.
    const std::size_t room = out.size() + kittyPatchLimit * 32;
    out.reserve(room);
    output_.reserve(room);
}

// kitty edits the shown image in place. Other terminals with its protocol get each changed
// rectangle as a small image over the picture, at its cell and the pixel offset within it.
void TerminalDisplay::kittyChanges(std::string& out, const Damage& damage)
{
    std::vector<Rect>& areas = kittyAreas_;
    damageRectangles(damage, 16, areas);
    if (capabilities_.editsKittyFrames()) {
        for (const Rect& area : areas) kitty_.edit(out, *screen_, area, pixels_.scale, imageId_);
        return;
    }
    if (kittyPatches_ + std::ssize(areas) > kittyPatchLimit) {
        replaceKittyPicture(out);
        return;
    }
    const int scale = pixels_.scale;
    for (const Rect& area : areas) {
        // Whole cells, so that a terminal that keeps or drops images by the cells they cover
        // (Konsole) never uncovers part of an older patch.
        const int firstColumn = area.x * scale / pixels_.cellWidth;
        const int firstRow = area.y * scale / pixels_.cellHeight;
        const int endColumn = std::min(pixels_.columns, ((area.x + area.width) * scale + pixels_.cellWidth - 1) / pixels_.cellWidth);
        const int endRow = std::min(pixels_.rows, ((area.y + area.height) * scale + pixels_.cellHeight - 1) / pixels_.cellHeight);
        Rect cells{firstColumn, firstRow, endColumn - firstColumn, endRow - firstRow};
        // Konsole keeps one image a cell: a patch takes the place of the last one placed at its
        // cell, which could uncover older ones. So each patch covers every earlier one of its cell.
        Rect& covered = kittyPatchAreas_[static_cast<std::size_t>(firstRow) * pixels_.columns + firstColumn];
        if (!covered.empty()) cells = unite(cells, covered);
        covered = cells;
        out += moveTo(pixels_.column + cells.x, pixels_.row + cells.y);
        const Rect pixels{cells.x * pixels_.cellWidth, cells.y * pixels_.cellHeight, cells.width * pixels_.cellWidth,
                          cells.height * pixels_.cellHeight};
        kitty_.placeEnlarged(out, *screen_, pixels, scale, firstKittyPatchId + kittyPatches_, kittyPictureDepth + 1 + kittyPatches_);
        ++kittyPatches_;
    }
}

void TerminalDisplay::releaseHeldPicture()
{
    if (mode_ == Mode::kitty && imageId_ == 0 && firstPictureHeld_) present();
}

// Whole cells of the picture, so a terminal that blanks the rest of a partly covered cell never
// does; the cells' parts beyond the picture are black.
std::string TerminalDisplay::sixelPatch(int firstColumn, int firstRow, int endColumn, int endRow) const
{
    IndexImage image;
    image.width = (endColumn - firstColumn) * pixels_.cellWidth;
    image.height = (endRow - firstRow) * pixels_.cellHeight;
    if (image.width <= 0 || image.height <= 0) return {};
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    const int left = firstColumn * pixels_.cellWidth;
    const int top = firstRow * pixels_.cellHeight;
    const int scale = pixels_.scale;
    for (int y = 0; y < image.height; ++y) {
        const int sourceY = (top + y) / scale;
        ColourIndex* line = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
        if (sourceY >= Screen::height) {
            std::fill(line, line + image.width, Black);
            continue;
        }
        const auto row = screen_->row(sourceY);
        for (int x = 0; x < image.width; ++x) {
            const int sourceX = (left + x) / scale;
            line[x] = sourceX < Screen::width ? row[static_cast<std::size_t>(sourceX)] : ColourIndex{Black};
        }
    }
    return moveTo(pixels_.column + firstColumn, pixels_.row + firstRow) + encodeSixel(image);
}

void TerminalDisplay::send(std::string_view frame)
{
    output_ += frame;
    flushOutput();
}

bool TerminalDisplay::flushOutput()
{
    while (!output_.empty() && !gone_) {
        const ssize_t written = ::write(fd_, output_.data(), output_.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EAGAIN) return false;
        if (written <= 0) {
            gone_ = true;
            output_.clear();
            break;
        }
        output_.erase(0, static_cast<std::size_t>(written));
    }
    return output_.empty();
}

void TerminalDisplay::idle(std::chrono::nanoseconds limit)
{
    const auto deadline = Clock::now() + limit;
    if (gone_ || !state_.entered()) {
        // Nothing to wait on: a hung-up terminal is always readable and would make this spin.
        const timespec pause = asTimespec(limit);
        nanosleep(&pause, nullptr);
        return;
    }
    releaseHeldPicture();
    if (input_.hasKey()) return;
    pollfd fds[3] = {
        {fd_, static_cast<short>(POLLIN | (output_.empty() ? 0 : POLLOUT)), 0},
        {state_.signalFd(), POLLIN, 0},
        {clockChange_ ? clockChange_->fd() : -1, POLLIN, 0},
    };
    auto timeout = deadline - Clock::now();
    if (input_.hasIncomplete()) timeout = std::min<Clock::duration>(timeout, escapeWait);
    const timespec wait = asTimespec(timeout);
    const int ready = ::ppoll(fds, 3, &wait, nullptr);
    if (ready <= 0) {
        giveUpOnIncompleteInput();
        return;
    }
    if (fds[0].revents & (POLLHUP | POLLERR)) {
        gone_ = true;  // hung up: every further poll would return at once
        return;
    }
    if (fds[0].revents & POLLOUT) {
        if (flushOutput() && repaintAll_) present();
    }
    if (fds[1].revents & POLLIN) repaintAfterSignal(state_.takeEvents());
    if (fds[2].revents & POLLIN) clockChange_->rearm();  // the clock was set: the caller reads it again at once
}

void TerminalDisplay::repaintAfterSignal(TerminalState::Event event)
{
    if (event == TerminalState::Event::none) return;
    const Mode previous = mode_;
    const TerminalSize previousSize = size_;
    chooseMode();
    if (event == TerminalState::Event::resized && previous == mode_ && previousSize == size_) return;
    repaintAll_ = true;
    present();
}

std::string TerminalDisplay::pollKey()
{
    if (gone_) return terminalGoneKey;
    if (!state_.entered()) return {};
    releaseHeldPicture();
    if (!input_.hasKey()) readInput();
    giveUpOnIncompleteInput();
    if (input_.hasKey()) return input_.takeKey();
    if (gone_) return terminalGoneKey;
    return {};
}

void TerminalDisplay::readInput()
{
    while (!input_.hasKey()) {
        char byte = 0;
        const ssize_t got = ::read(fd_, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == EAGAIN) return;
        if (got <= 0) {
            gone_ = true;
            input_.flushIncomplete();
            return;
        }
        // The wait for the rest of a sequence starts again with each byte: a reply that trickles
        // in, a read at a time, is still one reply.
        lastInputAt_ = Clock::now();
        input_.feed(std::string_view(&byte, 1));
        takeReplies();
    }
}

void TerminalDisplay::takeReplies()
{
    while (input_.hasReply()) capabilities_.apply(input_.takeReply());
}

void TerminalDisplay::giveUpOnIncompleteInput()
{
    if (!input_.hasIncomplete()) return;
    if (Clock::now() - lastInputAt_ >= escapeWait) input_.flushIncomplete();
}

void TerminalDisplay::restoreStartMode()
{
    if (!state_.entered()) return;
    // Let the terminal take the frame in progress, a moment at most, so that the leave sequence
    // is not swallowed by half an image.
    for (int tries = 0; tries < 10 && !flushOutput() && !gone_; ++tries) waitWritable(fd_, 100);
    output_.clear();
    state_.leave();
    clockChange_.reset();
    screen_ = nullptr;
    mode_ = Mode::none;
    imageId_ = 0;
    kittyPatches_ = 0;
}

std::unique_ptr<DisplayDevice> openTerminalDisplay()
{
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    TerminalDisplay::Options options;
    options.ownsFd = true;
    return std::make_unique<TerminalDisplay>(fd, TerminalEnvironment::fromProcess(), options);
}

}  // namespace dialclock
