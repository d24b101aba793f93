#pragma once

#include "TapeLines.h"

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// The kept tape (tallyrex --tape FILE): the paper roll, appended to across runs.
// A tape line is its text, its result and the running total, tab-separated, leading
// blanks left out; a line starting with "# " marks the start of a run (with its local
// date and time), a fresh page or a cleared tape. Each line goes to the file with a
// write of its own, so a program that dies loses nothing that was on the tape, and
// is in the file whole or not at all: a write cut short is cut back off.
class TapeFile {
public:
    // Appends to the file, made 0600 when it is new. A symbolic link in its place
    // is not followed, and only a plain file is written. None, with the reason in
    // `whyNot`, when it cannot be opened.
    static std::optional<TapeFile> open(const std::string& path, std::string& whyNot);

    TapeFile(TapeFile&& other) noexcept;
    TapeFile& operator=(TapeFile&&) = delete;
    TapeFile(const TapeFile&) = delete;
    TapeFile& operator=(const TapeFile&) = delete;
    ~TapeFile();

    void runStarted(std::time_t now);
    void lineRecorded(std::string_view tapeText, std::string_view result, std::string_view total);
    void pageStarted(bool cleared);

    // Once a write has failed nothing more is written, so the file never has a
    // gap in the middle: the errno of that write, or 0.
    int writeError() const { return writeError_; }
    int linesLost() const { return linesLost_; }

private:
    explicit TapeFile(int fd) : fd_(fd) {}
    void append(std::string line);
    void cutOff(std::size_t writtenBytes);

    int fd_;
    bool startsMidLine_ = false; // the file's last line has no line end yet
    int writeError_ = 0;
    int linesLost_ = 0;
};
