/*
 * Runs the console over plain file descriptors: the keyboard turns input bytes into keys, and the
 * display remembers pages until restore() writes one of them out. A key that ends a line makes the
 * keyboard call keepPageInView() on its display, if it was given one. Refreshes and pauses then
 * decide whether the page in view or the one kept before it is written.
 */
#include "StreamDevices.h"

#include "KeyTable.h"
#include "PageText.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

// The keys after which the program acts on a line, or ends.
bool endsLine(const Console::Key& key)
{
    const Console::EditAction action = Console::meaningOf(key).action;
    return action == Console::EditAction::accept || action == Console::EditAction::breakProgram ||
           action == Console::EditAction::endOfInput;
}

} // namespace

Console::Key StreamKeyboard::nextKey()
{
    const Console::Key key = decodedKey();
    // The page is kept before the key is returned, because the program acts on the key only
    // afterwards and may change the screen.
    if (pageKeeper_ != nullptr && endsLine(key)) {
        pageKeeper_->keepPageInView();
    }
    return key;
}

Console::Key StreamKeyboard::decodedKey()
{
    // A file has no pauses: its bytes are keys as if typed all at once.
    const TerminalInput::Clock::time_point arrival{};
    // Decoded keys go first, then bytes already read, and only then a new read. At the end of
    // input the loop goes round again after finish(), so keys still pending in the parser come
    // before endOfInput.
    for (;;) {
        if (input_.keyCount() > 0) {
            return input_.takeKey();
        }
        if (!unfed_.empty()) {
            input_.feed(static_cast<std::uint8_t>(unfed_.front()), arrival);
            unfed_.remove_prefix(1);
            continue;
        }
        if (ended_) {
            return Console::namedKey(Console::KeyName::endOfInput);
        }
        const ssize_t count = read(inputFd_, read_.data(), read_.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            ended_ = true;
            input_.finish();
            continue;
        }
        unfed_ = std::string_view(read_.data(), static_cast<std::size_t>(count));
    }
}

void StreamKeyboard::discardTypeAhead()
{
    // Everything read is typed ahead, as if the parser had read it all.
    input_.feed(unfed_, {});
    unfed_ = {};
    input_.clearKeys();
}

std::size_t StreamKeyboard::takeTypedCharacters(std::string& line, std::size_t most)
{
    return input_.takeTypedCharacters(line, most, unfed_, {});
}

StreamDisplay::StreamDisplay(int outputFd, PageWriter pageWriter, Keeping keeping)
    : outputFd_(outputFd), pageWriter_(pageWriter ? std::move(pageWriter) : PageWriter(pageText)), keeping_(keeping)
{
}

void StreamDisplay::refresh(const Console::Screen& screen)
{
    // Only the address is kept, so the screen must outlive the last call that reads it, restore()
    // included.
    screen_ = &screen;
    const Console::Page& page = screen.shown();
    if (keeping_ == Keeping::byKeyboard) {
        if (passing_ && *passing_ != page) {
            passing_.reset();
        }
        return;
    }
    if (refreshed_ && *refreshed_ == page) {
        return;
    }
    // Refreshing tape A, then farewell B, puts A in kept_; pause() marks B as passing, and
    // restore() writes A. Had page C followed the pause, kept_ would still be A, but passing_
    // would be cleared and C written.
    if (refreshed_ && !passing_) {
        kept_ = refreshed_;
    }
    refreshed_ = page;
    passing_.reset();
}

void StreamDisplay::keepPageInView()
{
    // During a pause the page on the screen is the passing one, so keeping it would lose the page
    // before.
    if (screen_ != nullptr && !passing_) {
        kept_ = screen_->shown();
    }
}

void StreamDisplay::pause(int)
{
    if (const Console::Page* page = pageInView()) {
        passing_ = *page;
    }
}

const Console::Page* StreamDisplay::pageInView() const
{
    if (keeping_ == Keeping::byKeyboard) {
        return screen_ != nullptr ? &screen_->shown() : nullptr;
    }
    return refreshed_ ? &*refreshed_ : nullptr;
}

void StreamDisplay::restore()
{
    const Console::Page* inView = pageInView();
    if (written_ || inView == nullptr) {
        return;
    }
    // Set before writing, so a second restore() writes nothing, even after a failed first one.
    written_ = true;
    // A reader that has gone must not end the program by SIGPIPE: its status stays 0,
    // and the failed write below says the rest.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    const std::string text = pageWriter_(passing_ && kept_ ? *kept_ : *inView);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t count = write(outputFd_, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            writeError_ = count < 0 && errno != EPIPE ? errno : 0;
            return;
        }
        done += static_cast<std::size_t>(count);
    }
}
