#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/posix/OwnedDescriptor.h"
#include "platform/terminal/PictureLayout.h"
#include "platform/terminal/TerminalCapabilities.h"
#include "platform/terminal/TerminalInput.h"

namespace dialclock {

// The terminal's descriptor as the display talks through it: the output that waits for the
// terminal to take it (at most one frame), the input read as keys and replies, and the queries
// about what the terminal can do and how large it is.
class TerminalLink {
public:
    // `fd` is the terminal, read and written; -1 for none. `ownsFd`: closed with the link.
    TerminalLink(int fd, bool ownsFd);
    ~TerminalLink();
    TerminalLink(const TerminalLink&) = delete;
    TerminalLink& operator=(const TerminalLink&) = delete;

    int fd() const { return fd_; }
    // Characters come a byte each, as in a locale that is not UTF-8.
    void readSingleByteCharacters() { input_.readSingleByteCharacters(); }
    // Whether the descriptor is a terminal, made non-blocking.
    bool open();
    bool gone() const { return gone_; }
    // The terminal hung up.
    void hangUp() { gone_ = true; }

    const TerminalCapabilities& capabilities() const { return capabilities_; }
    // Asks the terminal what it can do and waits `replyWait` at most for the answer; asks
    // nothing when a key was typed ahead.
    void detectCapabilities(const TerminalEnvironment& environment, std::chrono::milliseconds replyWait);
    // The terminal's cells and their pixels as it is now.
    TerminalSize measure(const TerminalEnvironment& environment) const;
    // Asks for the size again once the window has settled, after a resize.
    void askSizeAgain();
    void sendDueQueries();
    // True once, when a complete answer to the size queries came in and waits to be laid out.
    bool takeSizeAnswer();

    bool outputPending() const { return !output_.empty(); }
    void send(std::string_view frame);
    // Writes what the terminal takes now; true once all of the output is written.
    bool flushOutput();
    // Grows the output's room, so that a frame of `room` bytes allocates nothing.
    void reserveOutput(std::size_t room);
    // Lets the terminal take the frame in progress, `lastFrameWait` at most, then cuts it and ends
    // the sequence the cut left open with CAN and `cutOffEnding`; takes the answers still on
    // their way, so that they do not arrive after the clock as typed text.
    void finishOutput(std::chrono::milliseconds lastFrameWait, std::string_view cutOffEnding);

    bool hasKey() const { return input_.hasKey(); }
    std::string takeKey() { return input_.takeKey(); }
    // Reads the keys and replies waiting, when there may be any.
    void readWaitingInput();
    // A lone Escape, or a sequence cut off, counts as typed once it has waited long enough.
    void giveUpOnIncompleteInput();
    // Whether the idle wait saw something to read: until it does, nothing more can be waiting.
    void noteInputSeen(bool seen) { inputMayWait_ = seen; }
    // `timeout` shortened to what the input and the queries due need to be looked at on time.
    std::chrono::nanoseconds shortestWait(std::chrono::nanoseconds timeout) const;

private:
    bool takeKeyTypedAhead();
    template <typename Done>
    void awaitReplies(std::chrono::milliseconds limit, Done done);
    // Reads until a key is complete or nothing more is waiting, a byte at a time, so that keys
    // typed after the one that ends the clock stay in the terminal for the next program.
    void readInput();
    void takeReplies();
    bool writeOutput(bool stopForInput, std::chrono::steady_clock::time_point deadline);

    int fd_;
    OwnedDescriptor owned_;  // fd_, where the link closes it
    TerminalInput input_;
    TerminalCapabilities capabilities_;
    bool gone_ = false;
    std::string output_;  // what the terminal has not taken yet: at most one frame
    std::size_t outputSent_ = 0;  // of output_, what it has taken
    bool sizeQueryDue_ = false;  // the window changed since the size was last asked
    bool sizeQueriesInFlight_ = false;
    bool sizeAnswered_ = false;  // a complete answer came in and waits to be laid out
    std::chrono::steady_clock::time_point lastResizeAt_{};
    std::chrono::steady_clock::time_point lastInputAt_{};
    // False once an idle wait saw nothing to read: keys that come later wake the next wait, so
    // until then a key poll need not ask the terminal.
    bool inputMayWait_ = true;
};

}  // namespace dialclock
