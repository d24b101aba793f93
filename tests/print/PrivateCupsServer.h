#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// A CUPS server of the test's own, started and stopped by it: its configuration,
// spool and socket live in a temporary directory, so the machine's printers are
// never touched. Two queues: "tallyrex-pdf", the server's default, a cups-pdf
// printer (its PDFs land in the job owner's ~/PDF, as cups-pdf is configured
// machine-wide), and "tallyrex-capture", whose backend keeps each job's bytes,
// title and options.
class PrivateCupsServer {
public:
    static constexpr const char* pdfQueue = "tallyrex-pdf";
    static constexpr const char* captureQueue = "tallyrex-capture";

    // Why no server can be started here (cupsd runs its backends as root only), if so.
    static std::optional<std::string> unavailable();

    PrivateCupsServer();
    ~PrivateCupsServer();
    PrivateCupsServer(const PrivateCupsServer&) = delete;
    PrivateCupsServer& operator=(const PrivateCupsServer&) = delete;

    // Empty when the server is up with its queues; else what went wrong.
    const std::string& failure() const { return failure_; }

    // CUPS_SERVER for the server, a HOME without the user's lpoptions and client.conf,
    // no PRINTER nor LPDEST; no sound.
    std::map<std::string, std::optional<std::string>> environment() const;

    const std::string& home() const { return home_; }
    const std::string& socket() const { return socket_; }

    // The jobs not yet completed, cancelled or aborted, as lpstat -o lists them.
    std::string unfinishedJobs() const;

    // A command of the CUPS tools (lpadmin, lpstat, ...) against this server.
    bool administer(const std::vector<std::string>& command) const;

    // Ends the server; its socket stays, with nobody behind it.
    void stop();

    struct CapturedJob {
        std::string bytes;
        std::string title;
        std::string options;
    };
    // The jobs the capture queue has printed, once all the started ones are done.
    std::vector<CapturedJob> capturedJobs() const;

    // The text (pdftotext -layout) of the PDF that the newest job on the PDF queue
    // made, once it is there; the PDF is removed.
    std::optional<std::string> textOfNewestPdf() const;

private:
    bool start();
    bool waitUntilIdle() const;

    std::string directory_;
    std::string socket_;
    std::string home_;
    std::string capturedDirectory_;
    std::string pdfDirectory_;
    bool pdfDirectoryMade_ = false;
    int pid_ = -1;
    std::string failure_;
};
