#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DisplayDevice.h"
#include "platform/terminal/ClockChangeWatch.h"
#include "platform/terminal/IdleWait.h"
#include "platform/terminal/CellRenderer.h"
#include "platform/terminal/IndexImage.h"
#include "platform/terminal/KittyEncoder.h"
#include "platform/terminal/PictureLayout.h"
#include "platform/terminal/ReducedPicture.h"
#include "platform/terminal/SixelEncoder.h"
#include "platform/terminal/TextPlacement.h"
#include "platform/terminal/TerminalCapabilities.h"
#include "platform/terminal/TerminalCharacterSet.h"
#include "platform/terminal/TerminalLink.h"
#include "platform/terminal/TerminalState.h"

namespace dialclock {

// A terminal as the display and keyboard: the picture in kitty graphics, sixel or half-block
// cells, whichever is the best the terminal has, and its input as keys.
class TerminalDisplay final : public DisplayDevice {
public:
    enum class Mode { none, kitty, sixel, cells };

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
    std::optional<CellSymbols> cellSymbols() const
    {
        return cells_ ? std::optional<CellSymbols>(cells_->layout().symbols) : std::nullopt;
    }

private:
    void layOutAgain(bool always);
    // Chooses the mode and the picture's place for the terminal as it is now; false when they
    // stay as they were.
    bool chooseMode();
    CellSymbols symbolsToDraw() const;
    CellColours cellColours() const;
    bool showsTextAsCharacters() const;
    Rect updateReduced(const Rect& area);
    void placeCharacters();
    // Over the reduced pixels `within`, the pixels under the texts in the texts' background.
    void blankUnderCharacters(const Rect& within);
    void appendCharactersOverPicture(std::string& out, bool everything);
    bool kittyImagesBackText() const;
    void editCharacterCells(std::string& out);
    void backKittyText(std::string& out, bool always);
    void wholePicture(std::string& out);
    void changedPicture(std::string& out);
    void replaceKittyPicture(std::string& out);
    void kittyChanges(std::string& out, const Damage& damage);
    void placeKittyPatch(std::string& out, const Rect& area);
    void releaseHeldPicture();
    // The cells' pixels as a sixel image, with the cursor moved to its place; `damagedOnly`: a
    // patch of what changed, whose unchanged pixels stay as the terminal shows them where it
    // keeps them.
    void appendSixelPatch(std::string& out, int firstColumn, int firstRow, int endColumn, int endRow, bool damagedOnly = false);
    void leaveUnchangedPixels(IndexImage& image, int left, int top) const;
    void noteDamageSent();
    void rememberSentScreen();
    void repaintAfterSignal(TerminalState::Event event);

    TerminalEnvironment environment_;
    TerminalCharacterSet characterSet_;  // of the locale: the text's characters, and whether blocks can be written
    Options options_;
    TerminalLink link_;
    const TerminalCapabilities& capabilities_;
    TerminalState state_;
    IdleWait wait_;
    const Screen* screen_ = nullptr;
    Mode mode_ = Mode::none;
    PixelLayout pixels_;
    std::optional<CellRenderer> cells_;
    std::optional<ReducedPicture> reduced_;
    std::vector<PlacedCharacter> characters_;  // the text over a reduced picture, as characters
    std::vector<PlacedCharacter> charactersBefore_;  // those of the frame before, kept for their room
    std::vector<PlacedCharacter> charactersWritten_;  // as the terminal was last given them
    std::vector<Rect> imagedCells_;  // the terminal cells images were placed over in this frame
    std::vector<std::uint16_t> characterSources_;
    bool charactersMoved_ = false;  // their cells or backgrounds changed since the last frame
    TerminalSize size_;
    KittyEncoder kitty_;
    int imageId_ = 0;  // the kitty image shown, 0 for none
    int kittyPatches_ = 0;  // images placed over it since it was sent
    std::vector<Rect> kittyPatchAreas_;  // by cell of the picture: the cells the patches placed there cover
    std::vector<Rect> kittyAreas_;       // what changed in this pass
    IndexImage kittyTextBacking_;  // the backing image shown, empty for none
    IndexImage kittyNextBacking_;  // the one made for this frame, swapped with it when it differs
    int kittyTextBackingColumn_ = 0, kittyTextBackingRow_ = 0;
    IndexImage sixelImage_;              // the sixel patch being made
    std::vector<int> sixelColumns_;      // the screen column of each of its columns
    std::vector<ColourIndex> sixelBand_;  // six rows of a patch made a band at a time
    std::vector<Rect> sixelAreas_;       // what changed in this pass
    std::vector<ColourIndex> sixelSent_;  // the screen as the sixel images sent show it; empty when not kept
    bool firstPictureHeld_ = false;
    bool repaintAll_ = true;
    int framesSinceWholePicture_ = 0;
    std::string frame_;   // the frame being made
    Rect paintedCells_;  // the cells a whole picture writes black, round the picture
};

// The controlling terminal (/dev/tty) as display and keyboard. Entering graphics mode fails when
// there is none or TERM is unset or "dumb".
std::unique_ptr<DisplayDevice> openTerminalDisplay();

}  // namespace dialclock
