// The reference tables the runs of a batch share: loaded once, never changed afterwards,
// loaded anew into another instance when a file changed or loading had something to say.
#include "input/referencetables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/datafile.h"
#include "input/tables.h"
#include "input/torikesi.h"
#include "input_builders.h"
#include "predict/run.h"
#include "predict/workers.h"

using namespace zenk;
using namespace zenk::testing;

namespace {

namespace fs = std::filesystem;

// An application folder with the sample tables and the sample archives, each also under
// the given months' dates: more meetings than a batch of two threads takes at once.
std::vector<std::u16string> WriteSampleFolder(const std::string& app, const std::vector<std::string>& months) {
    for (const char* sub : {"WFILE", "KFILE", "JraData"}) fs::create_directories(app + "/" + sub);
    for (const char* table : {"KIJUN.DAT", "ZENK.DAT", "KISYU.DAT"})
        fs::copy_file(std::string(ZENK_SAMPLE) + "/" + table, app + "/" + table);
    std::vector<std::u16string> keys;
    for (const std::string& month : months)
        for (const char* meeting : {"165", "175", "178"}) {
            const std::string key = "98" + month + meeting;
            fs::copy_file(std::string(ZENK_SAMPLE) + "/JraData/9805" + meeting + ".lzh",
                          app + "/JraData/" + key + ".lzh");
            keys.push_back(FromUtf8(key));
        }
    return keys;
}

}  // namespace

TEST(SharedTables, KeepsTablesOfUnchangedFilesAndLoadsChangedOrFaultyOnesAnew) {
    TempFolder app;
    WriteSampleFolder(app.path(), {});
    SharedTables shared;
    RecordingHost host;
    const std::shared_ptr<const ReferenceTables> first = shared.forMeeting(app.path(), host);
    const size_t kijun = first->kijun().size();
    ASSERT_GT(kijun, 1u);
    EXPECT_EQ(first->lookup().index, &first->index());
    EXPECT_EQ(shared.forMeeting(app.path(), host).get(), first.get()) << "unchanged files are not read again";
    EXPECT_EQ(shared.loads(), 1);

    // One record fewer: the next meeting gets new tables, and a run still holding the
    // earlier ones keeps them as they were.
    std::string bytes;
    ASSERT_EQ(ReadFileBytes(app.path() + "/KIJUN.DAT", bytes), FileStatus::Ok);
    app.write("KIJUN.DAT", bytes.substr(0, (kijun - 1) * kKijunRecordSize));
    const std::shared_ptr<const ReferenceTables> second = shared.forMeeting(app.path(), host);
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(second->kijun().size(), kijun - 1);
    EXPECT_EQ(first->kijun().size(), kijun);
    EXPECT_TRUE(second->index().covers(second->kijun()));
    EXPECT_EQ(shared.loads(), 2);

    // A table that cannot be read is read again, and reported, by every meeting.
    fs::remove(app.path() + "/KISYU.DAT");
    shared.forMeeting(app.path(), host);
    shared.forMeeting(app.path(), host);
    EXPECT_EQ(shared.loads(), 4);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[1].text, u"KISYU.DAT 読み込みエラー");
}

// Two threads predicting the meetings of one folder share the tables: sound tables are
// loaded once for the batch, faulty ones by every meeting, which each says so; and every
// meeting comes out as one state predicting them one after another makes it.
TEST(SharedTables, ABatchOnTwoThreadsLoadsSoundTablesOnceAndPredictsAsOneThreadDoes) {
    struct Case { const char* what; std::function<void(const std::string&)> arrange; bool sound; };
    const std::vector<Case> cases{
        {"sound tables", [](const std::string&) {}, true},
        {"no jockey table", [](const std::string& app) { fs::remove(app + "/KISYU.DAT"); }, false},
    };
    for (const Case& c : cases) {
        TempFolder app;
        const std::vector<std::u16string> keys = WriteSampleFolder(app.path(), {"05", "06", "07"});
        c.arrange(app.path());
        const ScratchCollection scratches;
        RunOptions options;
        options.seed = 11;
        options.folderLocked = true;   // the batch's lock, as the command line holds it

        std::vector<PredictedMeeting> serial(keys.size());
        std::vector<RecordingHost> serialHosts(keys.size());
        RunState one;
        for (size_t i = 0; i < keys.size(); ++i)
            serial[i] = PredictMeeting(one, app.path(), keys[i], serialHosts[i], scratches, options);

        SharedTables shared;
        options.tables = &shared;
        std::vector<PredictedMeeting> side(keys.size());
        std::vector<RecordingHost> sideHosts(keys.size());
        RunInGroups<RunState>(keys.size(), 2, 2, 4,
            [&](RunState& state, size_t i) {
                side[i] = PredictMeeting(state, app.path(), keys[i], sideHosts[i], scratches, options);
            },
            [](size_t, size_t) {});

        EXPECT_EQ(shared.loads(), c.sound ? 1 : int(keys.size())) << c.what;
        for (size_t i = 0; i < keys.size(); ++i) {
            const std::string at = std::string(c.what) + ", " + U8(keys[i]);
            ASSERT_TRUE(side[i].ready) << at << ": " << U8(side[i].summary.error);
            EXPECT_TRUE(side[i].w == serial[i].w) << at;
            EXPECT_TRUE(side[i].k == serial[i].k) << at;
            ASSERT_EQ(sideHosts[i].messages.size(), serialHosts[i].messages.size()) << at;
            EXPECT_EQ(sideHosts[i].messages.size(), c.sound ? 0u : 1u) << at;
            for (size_t m = 0; m < sideHosts[i].messages.size(); ++m)
                EXPECT_EQ(sideHosts[i].messages[m].text, serialHosts[i].messages[m].text) << at;
        }
    }
}
