#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/DisplayDevice.h"
#include "platform/terminal/ClockChangeWatch.h"
#include "platform/terminal/IdleWait.h"
#include "platform/terminal/PictureLayout.h"
#include "platform/terminal/PictureWriters.h"
#include "platform/terminal/TerminalCapabilities.h"
#include "platform/terminal/TerminalCharacterSet.h"
#include "platform/terminal/TerminalLink.h"
#include "platform/terminal/TerminalState.h"
#include "platform/terminal/TextOverPicture.h"
#include "screen/Damage.h"
#include "screen/TextLayer.h"

namespace dialclock {

// A terminal as the display and keyboard: the picture in kitty graphics, sixel or half-block
// cells, whichever is the best the terminal has, and its input as keys.
class TerminalDisplay final : public DisplayDevice {
public:
    using Mode = PictureMode;

    struct Options {
        std::chrono::milliseconds replyWait{1000};  // for a terminal that answers nothing
        bool ownsFd = false;                        // closed with the display
        // What wakes the idle wait when the system clock is set; the system clock's own when null.
        std::shared_ptr<ClockChangeWatch> clockChange;
        // After this many frames of changes, the next is the whole picture again: what another
        // program wrote over the clock (wall, a background job) is gone within a minute of seconds.
        // 0: never.
        int wholePictureEvery = 60;
        // How long the end waits for the terminal to take the frame in progress before it cuts it.
        std::chrono::milliseconds lastFrameWait{500};
    };

    // `fd` is the terminal, read and written; -1 for none.
    TerminalDisplay(int fd, TerminalEnvironment environment, Options options);
    ~TerminalDisplay() override;

    bool enterGraphicsMode(const Screen& screen) override;
    void present() override;
    void idle(std::chrono::nanoseconds limit) override;
    void restoreStartMode() override;
    // The picture covers the console when standard output is this same terminal.
    bool coversConsole() const override;
    std::string pollKey() override;
    void watchWhileIdle(IdleWatch& watch) override { wait_.watch(watch); }

    Mode mode() const { return mode_; }
    const TerminalCapabilities& capabilities() const { return link_.capabilities(); }
    // Where a kitty or sixel picture stands, and whether it is reduced.
    const PixelLayout& pixels() const { return pixels_; }
    bool terminalGone() const { return link_.gone(); }
    // Whether some of the last frame waits for the terminal to take it.
    bool outputPending() const { return link_.outputPending(); }
    // The block symbols of the cells, when the picture is cells.
    std::optional<CellSymbols> cellSymbols() const { return writer_ ? writer_->cellSymbols() : std::nullopt; }

private:
    // Chooses the mode and the picture's place for the terminal as it is now; false when they
    // stay as they were.
    bool chooseMode();
    void layOutAgain(bool always);
    void wholePicture(std::string& out);
    void changedPicture(std::string& out);
    void releaseHeldPicture();
    // Whether frames that waited for the terminal left changes to send.
    bool keepsChanges() const { return !kept_.empty() || keptText_.text; }
    void repaintAfterSignal(TerminalState::Event event);

    TerminalEnvironment environment_;
    TerminalCharacterSet characterSet_;  // of the locale: the text's characters, and whether blocks can be written
    Options options_;
    TerminalLink link_;
    TerminalState state_;
    IdleWait wait_;
    const Screen* screen_ = nullptr;
    Mode mode_ = Mode::none;
    TerminalSize size_;
    PixelLayout pixels_;
    Rect paintedCells_;  // the cells a whole picture writes black, round the picture
    TextOverPicture text_;
    PictureWriters writers_;
    PictureWriter* writer_ = nullptr;  // of the mode; null for none
    bool firstPictureHeld_ = false;
    bool repaintAll_ = true;
    // What the frames that waited for the terminal to take the one before changed: their damage
    // and their text's changes.
    Damage kept_;
    TextLayer::Changes keptText_;
    int framesSinceWholePicture_ = 0;
    std::string frame_;  // the frame being made
};

// The controlling terminal (/dev/tty) as display and keyboard. Entering graphics mode fails when
// there is none or TERM is unset or "dumb".
std::unique_ptr<DisplayDevice> openTerminalDisplay();

}  // namespace dialclock
