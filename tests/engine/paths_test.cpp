/*
 * Tests path joining, which never doubles a separator nor adds one in front of a relative name,
 * and case-blind file lookup, which prefers the exact name, else takes any letter case, else
 * returns the name as given.
 */
#include "folder/paths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace zenk {
namespace {

namespace fs = std::filesystem;

// An empty folder gives a relative result, even when the name starts with '/'.
TEST(JoinPath, PutsExactlyOneSeparatorBetweenAndNoneBeforeARelativeName) {
    struct Case { const char *folder, *name, *want; };
    for (auto [folder, name, want] : std::vector<Case>{{"/a", "b", "/a/b"},
                                                        {"/a/", "b", "/a/b"},
                                                        {"/a", "/b", "/a/b"},
                                                        {"/", "b", "/b"},
                                                        {"", "b", "b"},
                                                        {"", "/b", "b"}})
        EXPECT_EQ(JoinPath(folder, name), want) << "'" << folder << "' + '" << name << "'";
}

TEST(FindNoCase, PrefersTheExactNameAndElseFindsAnyLetterCase) {
    // The process id in the folder name keeps concurrent test runs apart.
    const fs::path dir = fs::temp_directory_path() / ("zenk-paths-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const char* name : {"jra#den1.dat", "JRA#UMAJ.DAT", "jra#umaj.dat"}) std::ofstream(dir / name) << name;
    const std::string d = dir.string();
    // Only the lower-case file exists, so the case-blind match finds it.
    EXPECT_EQ(FindNoCase(d, "JRA#DEN1.DAT"), d + "/jra#den1.dat");
    // Both cases exist, and the exact spelling wins over the other.
    EXPECT_EQ(FindNoCase(d, "JRA#UMAJ.DAT"), d + "/JRA#UMAJ.DAT");
    EXPECT_EQ(FindNoCase(d, "jra#umaj.dat"), d + "/jra#umaj.dat");
    EXPECT_EQ(FindNoCase(d, "KIJUN.DAT"), d + "/KIJUN.DAT");   // no such file: the name as given
    fs::remove_all(dir);
}

}  // namespace
}  // namespace zenk
