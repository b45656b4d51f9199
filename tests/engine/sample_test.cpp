// The sample application folder shipped with the project: its archives must extract
// through the same command a prediction run gives, into the two data files of whole
// records, and its reference tables must be of whole records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "folder/paths.h"
#include "text/text.h"
#include "folder/unlha.h"

namespace fs = std::filesystem;
using namespace zenk;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(SampleFolder, ArchivesHoldTheTwoDataFilesOfWholeRecords) {
    const std::string app = WithTrailingSep(ZENK_SAMPLE);
    int archives = 0;
    for (auto& e : fs::directory_iterator(app + "JraData")) {
        if (e.path().extension() != ".lzh") continue;
        ++archives;
        std::string key = e.path().stem().string();
        std::string tmpl = (fs::temp_directory_path() / "sample-test-XXXXXX").string();
        std::string dest = WithTrailingSep(mkdtemp(tmpl.data()));

        UnLha unlha;
        unlha.ExecuteCmd(FromUtf8("e -cmn \"" + app + "JraData/" + key + "\" \"" + dest + "\""));
        EXPECT_EQ(unlha.LastError, 0) << key << ": " << ToUtf8(unlha.Message);

        std::string card = ReadAll(FindNoCase(dest, "JRA#DEN1.DAT"));
        std::string horses = ReadAll(FindNoCase(dest, "JRA#UMAJ.DAT"));
        EXPECT_EQ(card.size(), 12u * 584) << key;
        ASSERT_EQ(card.size() % 584, 0u) << key;
        int runners = 0;
        for (size_t r = 0; r < card.size(); r += 584) runners += std::stoi(card.substr(r + 105, 2));
        EXPECT_EQ(horses.size(), size_t(runners) * 1825) << key << ": one record per runner";
        fs::remove_all(dest);
    }
    EXPECT_EQ(archives, 3);
    EXPECT_EQ(fs::file_size(app + "KIJUN.DAT") % 20, 0u);
    EXPECT_EQ(fs::file_size(app + "ZENK.DAT") % 36, 0u);
    EXPECT_GT(fs::file_size(app + "KISYU.DAT"), 0u);
}
