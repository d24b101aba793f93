#include "PrintsFile.h"
#include "ProgramSession.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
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

std::string contentsOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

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
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "kept\n";
    EXPECT_TRUE(PrintsFile::append(file, "page\n"));
    EXPECT_EQ(contentsOf(file), "kept\n\fpage\n");
}

TEST_F(PrintsFileAppend, NeitherFollowsALinkNorWaitsOnAFifoInTheFilesPlace)
{
    fs::create_directories(file.parent_path());
    const fs::path target = fs::path(directory.path()) / "elsewhere";
    std::ofstream(target) << "untouched\n";
    fs::create_symlink(target, file);
    EXPECT_FALSE(PrintsFile::append(file, "page\n"));
    EXPECT_EQ(contentsOf(target), "untouched\n");

    fs::remove(file);
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    EXPECT_FALSE(PrintsFile::append(file, "page\n"));
}

TEST_F(PrintsFileAppend, FailsWhereNoDirectoryCanBeMade)
{
    std::ofstream(fs::path(directory.path()) / "state") << "a file, not a directory\n";
    EXPECT_FALSE(PrintsFile::append(file, "page\n"));
}

} // namespace
