// zenk-cli import as the user runs it: its exit status and message for each input it
// cannot import, a store it cannot read or a folder another run holds; and --tables
// alone, the tables made again from the store.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cli_support.h"
#include "folder/runlock.h"
#include "python.h"

namespace fs = std::filesystem;
using zenk::test::JrdbGen;
using zenk::test::Outcome;
using zenk::test::Quoted;
using zenk::test::ReadAll;

namespace {

// A folder of the test's own, with one generated day of JRDB files in "jrdb".
class Folder : public zenk::test::CliFolder {
public:
    Folder() : CliFolder("zenk-import") {
        const Outcome gen = run(JrdbGen("--synthetic-days 1 --seed 3 --out " + Quoted((root() / "jrdb").string())));
        EXPECT_EQ(gen.status, 0) << gen.err;
    }
    fs::path app() const { return root() / "app"; }
    fs::path store() const { return app() / "zenk.db"; }
    void write(const std::string& relative, const std::string& bytes) const {
        fs::create_directories((root() / relative).parent_path());
        std::ofstream(root() / relative, std::ios::binary) << bytes;
    }
    // zenk-cli import run in the folder, so that the inputs are named as a user names them.
    Outcome import(const std::string& args) const {
        return run("cd " + Quoted(root().string()) + " && " + Quoted(ZENK_CLI) + " import " + args + " --app-folder app");
    }
};

// Every input the import cannot take is named on standard error, and the exit status says
// so; what can be imported beside it still is. An input that gives nothing to store makes
// no folder and no store.
TEST(ImportCommand, ExitStatusNamesWhatCouldNotBeImported) {
    ASSERT_PYTHON();
    Folder f;
    f.write("notes.txt", "a shopping list\n");
    f.write("bad/SED250104.txt", "not a record\r\n");
    f.write("PACI250104.zip", "not a pack");
    f.write("locked/SED250104.txt", ReadAll(f.root() / "jrdb" / "SED250104.txt"));
    fs::permissions(f.root() / "locked" / "SED250104.txt", fs::perms::none);

    struct Case {
        const char* what;
        std::string args;
        int status;
        const char* says;   // on standard error
        bool folderMade;
    };
    std::vector<Case> cases = {
        {"nothing named", "", 2, "zenk-cli: no file or folder named", false},
        {"--verbose alone", "--verbose", 2, "zenk-cli: no file or folder named", false},
        {"a file not there", "missing/SED250104.txt", 1, "missing/SED250104.txt: ファイルが見つかりません", false},
        {"a name of no JRDB kind", "notes.txt", 1, "notes.txt: JRDB のデータファイルではありません", false},
        {"a pack that is none", "PACI250104.zip", 1, "PACI250104.zip: 書庫として開けません", false},
        {"a line of the wrong length", "bad/SED250104.txt", 1, "bad/SED250104.txt:1: レコード長が", true},
    };
    // Root reads whatever the permissions say.
    if (geteuid() != 0)
        cases.push_back({"a file it may not read", "locked/SED250104.txt", 1, "locked/SED250104.txt: 開けません", true});
    for (const Case& c : cases) {
        fs::remove_all(f.app());
        const Outcome o = f.import(c.args);
        EXPECT_EQ(o.status, c.status) << c.what << "\n" << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << c.what << "\n" << o.err;
        EXPECT_EQ(fs::exists(f.app()), c.folderMade) << c.what;
    }

    // The day's files go in beside a file not there; the status still tells of the one.
    fs::remove_all(f.app());
    const Outcome some = f.import("jrdb missing.txt");
    EXPECT_EQ(some.status, 1) << some.err;
    EXPECT_NE(some.out.find("読み込んだファイル: 6\n"), std::string::npos) << some.out;
    EXPECT_NE(some.err.find("missing.txt: ファイルが見つかりません"), std::string::npos) << some.err;
    const Outcome again = f.import("jrdb");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("読み込んだファイル: 6（うち取り込み済みで変化なし 6）"), std::string::npos) << again.out;
}

// A folder another run holds is named and nothing is imported; a store that cannot be
// read fails the import, named with what to do, and is kept.
TEST(ImportCommand, FailsOnABusyFolderAndADamagedStore) {
    ASSERT_PYTHON();
    Folder f;
    fs::create_directories(f.app());
    {
        const zenk::RunLock held(f.app().string(), std::chrono::milliseconds(0));
        ASSERT_TRUE(held.held());
        const Outcome busy = f.import("jrdb");
        EXPECT_EQ(busy.status, 1) << busy.out;
        EXPECT_NE(busy.err.find("zenk-cli: データフォルダー " + f.app().string() +
                                " では別の予想か取り込みが実行中です。"),
                  std::string::npos)
            << busy.err;
        EXPECT_NE(busy.out.find("読み込んだファイル: 0\n"), std::string::npos) << busy.out;
        EXPECT_FALSE(fs::exists(f.store()));
    }
    ASSERT_EQ(f.import("jrdb").status, 0);

    // Pages of the file overwritten.
    {
        std::fstream db(f.store(), std::ios::in | std::ios::out | std::ios::binary);
        db.seekp(4096 * 3);
        const std::string junk(4096 * 4, '\xff');
        db.write(junk.data(), std::streamsize(junk.size()));
    }
    for (const char* args : {"jrdb", "--tables"}) {
        const Outcome damaged = f.import(args);
        EXPECT_EQ(damaged.status, 1) << args << "\n" << damaged.out;
        EXPECT_NE(damaged.err.find(f.store().string()), std::string::npos) << args << "\n" << damaged.err;
        EXPECT_NE(damaged.err.find("ファイルが壊れています"), std::string::npos) << args << "\n" << damaged.err;
    }
    EXPECT_TRUE(fs::exists(f.store())) << "never deleted";
}

// --tables without a file makes the tables again from the store: tables not made by an
// import are replaced and kept as .orig, a table missing comes back. Without a store it
// says so and makes nothing.
TEST(ImportCommand, TablesAloneAreMadeAgainFromTheStore) {
    ASSERT_PYTHON();
    Folder f;
    fs::create_directories(f.app());
    const Outcome none = f.import("--tables");
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("成績データベースがありません"), std::string::npos) << none.err;
    EXPECT_TRUE(fs::is_empty(f.app()));

    // The sample's tables, as a folder in use has them: the import leaves them alone.
    const std::vector<std::string> tables = {"KIJUN.DAT", "ZENK.DAT", "KISYU.DAT"};
    for (const std::string& t : tables) fs::copy_file(fs::path(ZENK_SAMPLE) / t, f.app() / t);
    const Outcome imported = f.import("jrdb");
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("作り直した表: なし\n"), std::string::npos) << imported.out;
    for (const std::string& t : tables) EXPECT_EQ(ReadAll(f.app() / t), ReadAll(fs::path(ZENK_SAMPLE) / t)) << t;

    // One day holds too few winning times for a standard time: KIJUN.DAT comes out as it
    // was, and stays; the other two are the day's.
    const Outcome rebuilt = f.import("--tables");
    ASSERT_EQ(rebuilt.status, 0) << rebuilt.err;
    EXPECT_NE(rebuilt.out.find("読み込んだファイル: 0\n"), std::string::npos) << rebuilt.out;
    EXPECT_NE(rebuilt.out.find("作り直した表: ZENK.DAT, KISYU.DAT\n"), std::string::npos) << rebuilt.out;
    std::vector<std::string> made;
    for (const std::string& t : tables) {
        made.push_back(ReadAll(f.app() / t));
        const bool replaced = t != "KIJUN.DAT";
        EXPECT_EQ(made.back() != ReadAll(fs::path(ZENK_SAMPLE) / t), replaced) << t;
        EXPECT_EQ(fs::exists(f.app() / (t + ".orig")), replaced) << t;
        if (replaced) {
            EXPECT_TRUE(ReadAll(f.app() / (t + ".orig")) == ReadAll(fs::path(ZENK_SAMPLE) / t)) << t;
        }
    }

    // A table lost comes back as the store makes it; the others stay as they are.
    fs::remove(f.app() / "ZENK.DAT");
    const Outcome back = f.import("--tables");
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_NE(back.out.find("作り直した表: ZENK.DAT\n"), std::string::npos) << back.out;
    for (size_t i = 0; i < tables.size(); ++i) EXPECT_TRUE(ReadAll(f.app() / tables[i]) == made[i]) << tables[i];
    EXPECT_TRUE(ReadAll(f.app() / "ZENK.DAT.orig") == ReadAll(fs::path(ZENK_SAMPLE) / "ZENK.DAT")) << "the original kept";
}

}  // namespace
