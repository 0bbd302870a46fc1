#include "platform/terminal/TerminalDisplay.h"

#include <algorithm>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/terminal/CursorMove.h"
#include "platform/terminal/EscapeSequences.h"
#include "screen/Screen.h"

namespace dialclock {

namespace {

// What a key poll returns once the terminal is gone, so that the clock ends.
constexpr char terminalGoneKey[] = "\x04";

// Every cell black: erased, then written over as black spaces, as far as the picture's area
// reaches (every cell of a terminal no larger than the largest picture). A terminal that erases in
// its own default colour (GNU screen) would leave the area round the picture white, and a terminal
// that keeps stale pixels of an old picture beside the new one (mlterm after a resize) loses them.
// Beyond that area, only on a terminal larger than any useful picture, the erase alone makes the
// cells black where the terminal erases in the colour set (xterm, kitty, tmux, the Linux console):
// writing each of them would cost as much as the terminal is large. The cells an image of pixels
// covers whole (`hidden`) are left to the erase: it took any text off them, and the image, every
// pixel of it painted, is all they show.
void appendBlackScreen(std::string& out, const Rect& painted, const Rect& hidden)
{
    out += resetToBlackBackground;
    out += eraseScreen;
    const int end = painted.x + painted.width;
    for (int row = painted.y; row < painted.y + painted.height; ++row) {
        const bool crossed = !hidden.empty() && row >= hidden.y && row < hidden.y + hidden.height;
        const int left = crossed ? std::clamp(hidden.x, painted.x, end) : end;
        const int right = crossed ? std::clamp(hidden.x + hidden.width, left, end) : end;
        if (left > painted.x) {
            appendCursorMove(out, painted.x, row);
            out.append(static_cast<std::size_t>(left - painted.x), ' ');
        }
        if (right < end) {
            appendCursorMove(out, right, row);
            out.append(static_cast<std::size_t>(end - right), ' ');
        }
    }
}

// The cells a whole reduced picture covers whole, from its corner (as measured on the real kitty,
// Konsole and xterm); none for cells, nor for a picture at full size or enlarged.
Rect cellsUnderPixels(PictureMode mode, const PixelLayout& pixels)
{
    if ((mode != PictureMode::kitty && mode != PictureMode::sixel) || !pixels.reduced()) return {};
    return {pixels.column, pixels.row, pixels.width() / pixels.cellWidth, pixels.height() / pixels.cellHeight};
}

}  // namespace

TerminalDisplay::TerminalDisplay(int fd, TerminalEnvironment environment, Options options)
    : environment_(std::move(environment)), characterSet_(environment_.codeset), options_(options), link_(fd, options_.ownsFd),
      state_(fd), text_(characterSet_), writers_(environment_, characterSet_, link_.capabilities())
{
    if (!characterSet_.isUtf8()) link_.readSingleByteCharacters();
}

TerminalDisplay::~TerminalDisplay() { restoreStartMode(); }

bool TerminalDisplay::enterGraphicsMode(const Screen& screen)
{
    if (!environment_.isUsable() || !link_.open()) return false;
    if (!state_.enter()) return false;
    screen_ = &screen;
    link_.detectCapabilities(environment_, options_.replyWait);
    chooseMode();
    wait_.start(options_.clockChange);
    repaintAll_ = true;
    firstPictureHeld_ = false;
    return true;
}

bool TerminalDisplay::chooseMode()
{
    const TerminalSize size = link_.measure(environment_);
    const PictureChoice choice = choosePicture(size, capabilities());
    // The same picture in the same place keeps what the writers remember of it.
    if (choice.mode == mode_ && size == size_ && choice.pixels == pixels_) return false;
    mode_ = choice.mode;
    size_ = size;
    pixels_ = choice.pixels;
    text_.layOut(pixels_, size_);
    writer_ = &writers_.writerFor(mode_);
    paintedCells_ = writer_->layOut(size_, pixels_);
    if (const std::string cleanup = writer_->cleanup(); !cleanup.empty()) state_.setCleanup(cleanup);
    return true;
}

void TerminalDisplay::present()
{
    if (!screen_ || link_.gone() || !state_.entered()) return;
    if (!link_.flushOutput()) {
        // The terminal has not taken the last frame: this one waits until it has. What it changed,
        // pixels and text, is kept and sent then as changes; sending the whole picture instead
        // would only put a terminal that reads slowly further behind.
        kept_.add(screen_->damage());
        keptText_ |= screen_->text().changes();
        return;
    }
    // An answer that came after the others (the terminal's name) can change the writer.
    writer_ = &writers_.writerFor(mode_);
    if (writer_->holdsFirstPicture() && !firstPictureHeld_) {
        // The first picture is the bare blue fill, presented before the font is read; the dial
        // follows at once. One whole picture of the finished one is sent instead, at the next
        // present or when the program first waits or reads.
        firstPictureHeld_ = true;
        return;
    }
    // One buffer for every frame: once it has grown, a pass allocates nothing here.
    frame_.clear();
    text_.startFrame();
    const bool synchronized = capabilities().synchronizedOutput;
    if (synchronized) frame_ += synchronizedStart;
    const std::size_t nothing = frame_.size();
    const int every = options_.wholePictureEvery;
    if (every > 0 && framesSinceWholePicture_ >= every) repaintAll_ = true;
    const bool whole = repaintAll_;
    if (whole) wholePicture(frame_);
    else changedPicture(frame_);
    repaintAll_ = false;
    kept_.clear();
    keptText_ = {};
    if (frame_.size() == nothing) return;
    framesSinceWholePicture_ = whole ? 0 : framesSinceWholePicture_ + 1;
    if (synchronized) frame_ += synchronizedEnd;
    link_.reserveOutput(writer_->outputRoom());
    link_.send(frame_);
    link_.sendDueQueries();
}

void TerminalDisplay::wholePicture(std::string& out)
{
    appendBlackScreen(out, paintedCells_, cellsUnderPixels(mode_, pixels_));
    text_.rebuild(*screen_);
    writers_.clearAwayOtherThan(mode_, out);
    PictureFrame frame{*screen_, screen_->damage(), screen_->text().changes(), pixels_, size_, text_};
    writer_->wholePicture(out, frame);
    text_.appendCharacters(out, true, cellColours(environment_, capabilities()), writer_->backsText());
    out += cursorHome;
    text_.settle();
}

void TerminalDisplay::changedPicture(std::string& out)
{
    // With the changes of the passes that waited for the terminal, where any did.
    if (!kept_.empty()) kept_.add(screen_->damage());
    const Damage& damage = kept_.empty() ? screen_->damage() : kept_;
    TextLayer::Changes textChanges = keptText_;
    textChanges |= screen_->text().changes();
    if (damage.empty() && !textChanges.text) return;
    text_.placeChanged(*screen_, textChanges);
    const std::size_t start = out.size();
    PictureFrame frame{*screen_, damage, textChanges, pixels_, size_, text_};
    writer_->changedPicture(out, frame);
    text_.settle();
    // The characters that changed, and those an image was just placed over, go again.
    if (out.size() > start || (text_.reduced() && textChanges.text))
        text_.appendCharacters(out, false, cellColours(environment_, capabilities()), writer_->backsText());
    if (out.size() > start) out += cursorHome;
}

void TerminalDisplay::releaseHeldPicture()
{
    if (writer_ && writer_->holdsFirstPicture() && firstPictureHeld_) present();
}

void TerminalDisplay::idle(std::chrono::nanoseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    wait_.begin();
    if (link_.gone() || !state_.entered()) {
        // Nothing to wait on: a hung-up terminal is always readable and would make this spin.
        IdleWait::pause(limit);
        return;
    }
    releaseHeldPicture();
    if (link_.hasKey()) return;
    const std::chrono::nanoseconds timeout = link_.shortestWait(deadline - std::chrono::steady_clock::now());
    const IdleWait::Woken woken = wait_.wait(link_.fd(), link_.outputPending(), state_.signalFd(), timeout);
    link_.noteInputSeen(woken.ready < 0 || woken.readable);
    if (woken.ready <= 0 || woken.timer) {
        link_.giveUpOnIncompleteInput();
        link_.sendDueQueries();
    }
    if (woken.ready <= 0) return;
    if (woken.hungUp) {
        link_.hangUp();  // every further poll would return at once
        return;
    }
    if (woken.writable) {
        if (link_.flushOutput() && (repaintAll_ || keepsChanges())) present();
        link_.sendDueQueries();
    }
    if (woken.signalled) repaintAfterSignal(state_.takeEvents());
    if (woken.clockChanged) wait_.rearmClockChange();  // the clock was set: the caller reads it again at once
}

void TerminalDisplay::repaintAfterSignal(TerminalState::Event event)
{
    if (event == TerminalState::Event::none) return;
    if (event == TerminalState::Event::resized) link_.askSizeAgain();
    layOutAgain(event == TerminalState::Event::continued);
}

// Chooses the mode and places the picture for the terminal as it is now; repaints when anything
// changed, or `always`.
void TerminalDisplay::layOutAgain(bool always)
{
    if (!chooseMode() && !always) return;
    repaintAll_ = true;
    present();
}

std::string TerminalDisplay::pollKey()
{
    if (link_.gone()) return terminalGoneKey;
    if (!state_.entered()) return {};
    releaseHeldPicture();
    link_.readWaitingInput();
    link_.giveUpOnIncompleteInput();
    if (link_.takeSizeAnswer()) {
        layOutAgain(false);
        link_.sendDueQueries();
    }
    if (link_.hasKey()) return link_.takeKey();
    if (link_.gone()) return terminalGoneKey;
    return {};
}

void TerminalDisplay::restoreStartMode()
{
    if (!state_.entered()) return;
    link_.finishOutput(options_.lastFrameWait, writer_ ? writer_->cutOffEnding() : std::string_view{});
    state_.leave();
    wait_.stop();
    screen_ = nullptr;
    mode_ = Mode::none;
    writer_ = nullptr;
    writers_.forget();
}

bool TerminalDisplay::coversConsole() const
{
    // The terminal is opened as /dev/tty, whose device number is not the terminal's own: both are
    // the same terminal when each is the controlling terminal of this process.
    return state_.entered() && tcgetsid(link_.fd()) >= 0 && tcgetsid(STDOUT_FILENO) >= 0;
}

std::unique_ptr<DisplayDevice> openTerminalDisplay()
{
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    TerminalDisplay::Options options;
    options.ownsFd = true;
    return std::make_unique<TerminalDisplay>(fd, TerminalEnvironment::fromProcess(), options);
}

}  // namespace dialclock
