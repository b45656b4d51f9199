// A fetch cancelled from its listener, as the window's cancel button does it: nothing
// partial is left under a final name, nothing is imported, and the next fetch completes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "appdump.h"
#include "fetch/fetch.h"
#include "folder/appfolder.h"
#include "import/importer.h"
#include "memberarea.h"
#include "server.h"
#include "text/sjis.h"

namespace zenk::test {
namespace {

namespace fs = std::filesystem;

// Joins the summary's lines, converted to UTF-8, one per line, for failure messages.
std::string Lines(const fetch::FetchSummary& s) {
    std::string out;
    for (const std::u16string& l : s.lines()) out += ToUtf8(l) + "\n";
    return out;
}

// Cancels once `file` has begun to come in.
class CancelDuring : public fetch::FetchListener {
public:
    explicit CancelDuring(std::string file) : file_(std::move(file)) {}
    // Remembers which file is arriving so that progress can be matched to it.
    void downloadStarted(const std::string& file, int) override { current_ = file; }
    void downloadProgress(long long bytes, long long) override {
        // Waiting for bytes greater than zero puts the cancel in the middle of the transfer rather
        // than before it begins.
        if (current_ == file_ && bytes > 0) cancel_ = true;
    }
    bool cancelled() override { return cancel_; }
    // Public so the test can check that the cancel really fired; without it, a fetch that never
    // reached the file would pass for no reason.
    bool cancel_ = false;

private:
    std::string file_, current_;
};

TEST(Fetch, CancelledMidTransferLeavesNothingPartialAndTheNextFetchCompletes) {
    std::string t = (fs::temp_directory_path() / "zenk-fetch-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, which is why the string's own buffer is passed.
    const fs::path dir = mkdtemp(t.data());
    ASSERT_TRUE(GenerateDays(dir / "gen", 2));
    const MemberArea area = BuildMemberArea(dir / "gen", dir / "member", {.yearlyKinds = {}});
    JrdbServer server({.root = dir / "member", .credentials = "u1:pw-Cancel-1", .log = dir / "log.jsonl"});
    ASSERT_TRUE(server.ok());

    fetch::FetchRequest request{.from = "20250104", .to = "20250105", .baseUrl = server.baseUrl()};
    fetch::FetchOptions options;
    options.http.pause = std::chrono::milliseconds(0);
    options.cacheFolder = (dir / "cache").string();
    const fetch::Credentials credentials("u1", "pw-Cancel-1", fetch::CredentialSource::Given);
    const AppFolder app((dir / "app").string());

    // The second day's SED archive, so the first day's files are already in the cache when the
    // cancel lands.
    CancelDuring cancel("SED250105.lzh");
    fetch::FetchSummary cut = fetch::FetchJrdb(app, request, credentials, options, cancel);
    EXPECT_TRUE(cancel.cancel_);
    EXPECT_EQ(cut.status, fetch::FetchStatus::Cancelled) << Lines(cut);
    EXPECT_EQ(cut.exitStatus(), 1);
    EXPECT_FALSE(cut.import) << Lines(cut);
    // The cancelled file must not appear under its final cache name, and no ".part" remnant may be
    // left anywhere in the cache.
    EXPECT_FALSE(fs::exists(dir / "cache" / MemberArea::daily("SED", "20250105")));
    for (const auto& e : fs::recursive_directory_iterator(dir / "cache"))
        EXPECT_NE(e.path().extension(), ".part") << e.path();
    // Nothing was imported, so no store may have been created.
    EXPECT_FALSE(fs::exists(app.storePath()));

    // A base listener that never asks to cancel.
    fetch::FetchListener quiet;
    fetch::FetchSummary again = fetch::FetchJrdb(app, request, credentials, options, quiet);
    EXPECT_EQ(again.status, fetch::FetchStatus::Ok) << Lines(again);
    ASSERT_TRUE(again.import);
    // The files the cancelled fetch brought in are not asked for whole again, and go in
    // with the rest.
    EXPECT_GT(again.unchanged, 0) << Lines(again);

    // Reference result: the same daily PACI, SED and HJC files for each date, plus KZA for the
    // first date, are imported straight from the member area into a separate folder.
    std::vector<std::string> files;
    for (const std::string& d : area.dates)
        for (const char* kind : {"PACI", "SED", "HJC"}) files.push_back((dir / "member" / MemberArea::daily(kind, d)).string());
    files.push_back((dir / "member" / MemberArea::daily("KZA", area.dates.front())).string());
    jrdb::ImportListener none;
    ASSERT_TRUE(jrdb::ImportJrdb(AppFolder((dir / "reference").string()), files, {}, none).ok());
    // The fetched folder must match the reference folder in every row, archive and table.
    EXPECT_TRUE(FolderOutcome((dir / "app").string()) == FolderOutcome((dir / "reference").string()));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace zenk::test
