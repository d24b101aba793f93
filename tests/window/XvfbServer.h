#pragma once

#include "ProgramSession.h"
#include "ReferenceFrame.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

using ProgramSession::Environment;

// A private X server (Xvfb) on a display number of its own choosing, with the X
// tools that type into it (xdotool) and photograph it (xwd).
class XvfbServer {
public:
    // None when Xvfb is not installed; a server that does not come up fails the test.
    static std::optional<std::string> findXvfb();

    XvfbServer(int width, int height);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool running() const { return pid_ > 0 && !display_.empty(); }
    // Ends the server now, as a desktop session's end does, with every client on it.
    void end();
    const std::string& display() const { return display_; } // ":N"

    struct Run {
        int exitStatus = -1;
        std::string output;
    };
    // A tool run on this display to its end.
    Run run(const std::vector<std::string>& argv) const;

    // The window's picture; none when it could not be taken.
    std::optional<ReferenceFrame::Picture> photograph(const std::string& windowId) const;

private:
    pid_t pid_ = -1;
    std::string display_;
};

// A program started with extra environment, its output to a file; killed with the object.
class Started {
public:
    Started(const std::vector<std::string>& argv, const Environment& environment,
            const std::string& outputPath);
    ~Started();
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    // Its exit status once it has ended within the time (128 + the signal that
    // ended it); none otherwise.
    std::optional<int> awaitExit(std::chrono::milliseconds within);
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// A picture in X's window dump format (ZPixmap, 24 or 32 bits a pixel), as ARGB.
std::optional<ReferenceFrame::Picture> readXwd(const std::string& bytes);
