#include "PrintedPages.h"
#include "PrintsFile.h"
#include "ProgramSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sched.h>
#include <set>
#include <sstream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using ProgramSession::TemporaryDirectory;

struct Place {
    const char* xdgStateHome;
    const char* home;
    std::optional<fs::path> file;
};

class PrintsFileLocation : public testing::TestWithParam<Place> {};

TEST_P(PrintsFileLocation, FollowsXdgStateHomeThenHome)
{
    const Place place = GetParam();
    EXPECT_EQ(PrintsFile::location(place.xdgStateHome, place.home), place.file);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, PrintsFileLocation,
    testing::Values(Place{"/state", "/home/ann", "/state/tallyrex/prints.txt"},
                    Place{nullptr, "/home/ann", "/home/ann/.local/state/tallyrex/prints.txt"},
                    Place{"", "/home/ann", "/home/ann/.local/state/tallyrex/prints.txt"},
                    // A relative path is no place to write to: it would depend on the working directory.
                    Place{"state", "/home/ann", "/home/ann/.local/state/tallyrex/prints.txt"},
                    Place{nullptr, "home", std::nullopt}, Place{nullptr, nullptr, std::nullopt}));

using ProgramSession::contentsOf;

mode_t permissionsOf(const fs::path& path)
{
    struct stat status {};
    stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

class PrintsFileAppend : public testing::Test {
protected:
    TemporaryDirectory directory;
    fs::path file = fs::path(directory.path()) / "state" / "tallyrex" / "prints.txt";

    static void makePrivateDirectory(const fs::path& path)
    {
        fs::create_directories(path);
        fs::permissions(path, fs::perms::owner_all);
    }

    // Appends a page and says why it was not stored: empty once it is.
    std::string troubleAppending(const fs::path& to)
    {
        const PrintsFile::PreparedPage page = PrintsFile::prepare(to, "page\n");
        const int error = PrintsFile::store(page);
        return error == 0 ? std::string() : PrintsFile::trouble(page, error);
    }
};

TEST_F(PrintsFileAppend, MakesPrivateDirectoriesAndFileAndSeparatesPagesByAFormFeed)
{
    const mode_t umaskBefore = umask(0);
    EXPECT_TRUE(PrintsFile::append(file, "first page\n"));
    umask(umaskBefore);
    EXPECT_TRUE(PrintsFile::append(file, "second page\n"));
    EXPECT_EQ(contentsOf(file), "first page\n\fsecond page\n");
    EXPECT_EQ(permissionsOf(file), 0600u);
    EXPECT_EQ(permissionsOf(file.parent_path()), 0700u);
    EXPECT_EQ(permissionsOf(file.parent_path().parent_path()), 0700u);
}

TEST_F(PrintsFileAppend, KeepsWhatTheFileHeldBefore)
{
    makePrivateDirectory(file.parent_path());
    std::ofstream(file) << "kept\n";
    EXPECT_TRUE(PrintsFile::append(file, "page\n"));
    EXPECT_EQ(contentsOf(file), "kept\n\fpage\n");
}

TEST_F(PrintsFileAppend, NeitherFollowsALinkNorWaitsOnAFifoInTheFilesPlace)
{
    makePrivateDirectory(file.parent_path());
    const fs::path target = fs::path(directory.path()) / "elsewhere";
    std::ofstream(target) << "untouched\n";
    fs::create_symlink(target, file);
    EXPECT_FALSE(PrintsFile::append(file, "page\n"));
    EXPECT_EQ(contentsOf(target), "untouched\n");

    fs::remove(file);
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    EXPECT_FALSE(PrintsFile::append(file, "page\n"));
}

// The program's own directory (the prints file's) is not followed where it is a
// link, and must be the user's, closed to others: the page is not put where someone
// else can read it or has pointed it. The directories on the way are the user's
// choice, links or not.
TEST_F(PrintsFileAppend, WritesOnlyIntoADirectoryOfTheUsersOwnThatIsNoLink)
{
    const fs::path state = file.parent_path().parent_path();
    const fs::path elsewhere = fs::path(directory.path()) / "elsewhere";
    makePrivateDirectory(elsewhere);
    fs::create_directories(state);
    fs::create_directory_symlink(elsewhere, file.parent_path());
    EXPECT_EQ(troubleAppending(file), file.parent_path().string() + ": it is a symbolic link");
    EXPECT_TRUE(fs::is_empty(elsewhere));

    fs::remove(file.parent_path());
    fs::create_directory(file.parent_path());
    fs::permissions(file.parent_path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_EQ(troubleAppending(file),
              file.parent_path().string() + ": it is not a directory of the user's own, closed to others (mode 0700)");
    if (geteuid() == 0) {
        fs::permissions(file.parent_path(), fs::perms::owner_all);
        ASSERT_EQ(chown(file.parent_path().c_str(), 65534, 65534), 0);
        EXPECT_NE(troubleAppending(file), "") << "another user's directory";
    }
    EXPECT_FALSE(fs::exists(file));

    // A link on the way: the state directory itself, as a user may have it.
    const fs::path linkedState = fs::path(directory.path()) / "linked-state";
    fs::create_directory_symlink(elsewhere, linkedState);
    EXPECT_EQ(troubleAppending(linkedState / "tallyrex" / "prints.txt"), "");
    EXPECT_EQ(contentsOf(elsewhere / "tallyrex" / "prints.txt"), "page\n");
    EXPECT_EQ(permissionsOf(elsewhere / "tallyrex"), 0700u);
}

TEST_F(PrintsFileAppend, FailsWhereNoDirectoryCanBeMade)
{
    std::ofstream(fs::path(directory.path()) / "state") << "a file, not a directory\n";
    EXPECT_FALSE(PrintsFile::append(file, "page\n"));
}

// Runs `check` in a child process of its own and returns what it reports: empty
// when all went well, else what did not ("skip: ..." when it could not be tried).
// Several children started before any is let go (`together`) run at the same moment.
class Children {
public:
    explicit Children(int count, const std::function<std::string(int child)>& check)
    {
        int go[2] = {-1, -1};
        if (pipe2(go, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << errno;
            return;
        }
        for (int child = 0; child < count; ++child) {
            int report[2] = {-1, -1};
            if (pipe2(report, O_CLOEXEC) != 0) {
                ADD_FAILURE() << "pipe: " << errno;
                break;
            }
            const pid_t pid = fork();
            if (pid == 0) {
                close(go[1]);
                char byte = 0;
                static_cast<void>(read(go[0], &byte, 1)); // the end of the pipe lets all go at once
                const std::string said = check(child);
                static_cast<void>(write(report[1], said.data(), said.size()));
                _exit(0);
            }
            close(report[1]);
            children_.push_back({pid, report[0]});
        }
        close(go[0]);
        close(go[1]);
    }

    std::vector<std::string> reports()
    {
        std::vector<std::string> said;
        for (const auto& [pid, report] : children_) {
            std::string text;
            char buffer[512];
            for (ssize_t count = 0; (count = read(report, buffer, sizeof buffer)) > 0;) {
                text.append(buffer, static_cast<std::size_t>(count));
            }
            close(report);
            int status = 0;
            waitpid(pid, &status, 0);
            if (!WIFEXITED(status)) {
                text += "ended by signal " + std::to_string(WTERMSIG(status));
            }
            said.push_back(text);
        }
        children_.clear();
        return said;
    }

private:
    std::vector<std::pair<pid_t, int>> children_;
};

std::string inChild(const std::function<std::string()>& check)
{
    return Children(1, [&](int) { return check(); }).reports().front();
}

// A page as long as a real one, that says who wrote it.
std::string pageBy(int writer, int number)
{
    std::string page = "page " + std::to_string(number) + " by " + std::to_string(writer) + "\n";
    for (int row = 1; row < 25; ++row) {
        page += std::string(60, static_cast<char>('a' + (writer + number + row) % 26)) + "\n";
    }
    return page;
}

// What a file is left with, as the checks expect it: the pages already in it, and
// the rest of the page that would not fit.
std::string wholePagesOnly(const std::string& contents, const std::string& page)
{
    for (const std::string& found : PrintedPages::pagesOf(contents)) {
        if (found != page) {
            return "a torn page: " + std::to_string(found.size()) + " of " + std::to_string(page.size()) + " bytes";
        }
    }
    return {};
}

// A disk that fills up: every page is stored whole or not at all, and the file
// keeps what it held. The limit of file size counts as a full disk (the write
// fails with EFBIG) once SIGXFSZ is ignored, as the print job does.
TEST_F(PrintsFileAppend, APageThatDoesNotFitLeavesTheFileAsItWas)
{
    const std::string page = pageBy(0, 0);
    const std::string limited = inChild([&] {
        static_cast<void>(signal(SIGXFSZ, SIG_IGN));
        if (!PrintsFile::append(file, page) || !PrintsFile::append(file, page)) {
            return std::string("the first pages were not stored");
        }
        const auto before = fs::file_size(file);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = before + page.size() / 2;
        setrlimit(RLIMIT_FSIZE, &limit);
        if (PrintsFile::append(file, page)) {
            return std::string("a page past the limit was stored");
        }
        if (fs::file_size(file) != before) {
            return "the file grew from " + std::to_string(before) + " to " + std::to_string(fs::file_size(file));
        }
        return wholePagesOnly(contentsOf(file), page);
    });
    EXPECT_EQ(limited, "") << "past the file size limit";

    // A 16 KiB tmpfs, mounted where the test may: in a mount namespace of its own.
    const std::string full = inChild([&]() -> std::string {
        const fs::path mountPoint = fs::path(directory.path()) / "small";
        fs::create_directory(mountPoint);
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        if (uid != 0) {
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
                return "skip: no user namespace";
            }
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        } else if (unshare(CLONE_NEWNS) != 0) {
            return "skip: no mount namespace";
        }
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tallyrex-test", mountPoint.c_str(), "tmpfs", 0, "size=16k") != 0) {
            return "skip: no tmpfs can be mounted here";
        }
        const fs::path onSmallDisk = mountPoint / "tallyrex" / "prints.txt";
        int stored = 0;
        while (stored < 1000 && PrintsFile::append(onSmallDisk, page)) {
            ++stored;
        }
        if (stored == 0 || stored == 1000) {
            return "the disk took " + std::to_string(stored) + " pages";
        }
        const auto before = fs::file_size(onSmallDisk);
        const std::string torn = wholePagesOnly(contentsOf(onSmallDisk), page);
        if (!torn.empty() || PrintedPages::pagesOf(contentsOf(onSmallDisk)).size() != static_cast<std::size_t>(stored)) {
            return "after " + std::to_string(stored) + " pages: " + torn;
        }
        if (PrintsFile::append(onSmallDisk, page) || fs::file_size(onSmallDisk) != before) {
            return std::string("the full disk took more");
        }
        return {};
    });
    if (full.starts_with("skip: ")) {
        GTEST_SKIP() << full;
    }
    EXPECT_EQ(full, "") << "on a full disk";
}

// Eight programs printing at once into one file: every page whole, each separated
// from the one before by its form feed, none lost. Into a file that does not exist
// yet, the first pages of all race to be the file's first.
TEST_F(PrintsFileAppend, EightProgramsAppendingAtOnceKeepEveryPageWholeAndSeparated)
{
    constexpr int programs = 8;
    constexpr int pagesEach = 100;
    const auto reports = Children(programs, [&](int program) {
                             for (int number = 0; number < pagesEach; ++number) {
                                 if (!PrintsFile::append(file, pageBy(program, number))) {
                                     return "page " + std::to_string(number) + " was not stored";
                                 }
                             }
                             return std::string();
                         }).reports();
    for (const std::string& report : reports) {
        EXPECT_EQ(report, "");
    }
    const std::string contents = contentsOf(file);
    EXPECT_EQ(std::count(contents.begin(), contents.end(), '\f'), programs * pagesEach - 1);
    std::set<std::string> expected;
    for (int program = 0; program < programs; ++program) {
        for (int number = 0; number < pagesEach; ++number) {
            expected.insert(pageBy(program, number));
        }
    }
    std::size_t whole = 0;
    for (const std::string& page : PrintedPages::pagesOf(contents)) {
        whole += expected.erase(page);
    }
    EXPECT_EQ(whole, static_cast<std::size_t>(programs) * static_cast<std::size_t>(pagesEach));
}

// The race above comes at the first page: many rounds of eight first pages at once.
TEST_F(PrintsFileAppend, FirstPagesOfProgramsStartedTogetherAreSeparatedToo)
{
    for (int round = 0; round < 20; ++round) {
        const fs::path fresh = fs::path(directory.path()) / ("round" + std::to_string(round)) / "prints.txt";
        for (const std::string& report : Children(8, [&](int program) {
                                             return PrintsFile::append(fresh, pageBy(program, round))
                                                        ? std::string()
                                                        : std::string("not stored");
                                         }).reports()) {
            EXPECT_EQ(report, "");
        }
        const auto pages = PrintedPages::pagesOf(contentsOf(fresh));
        EXPECT_EQ(pages.size(), 8u) << "round " << round;
    }
}

} // namespace
