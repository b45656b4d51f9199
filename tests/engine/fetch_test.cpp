// The download's pieces that need no server: finding files in index pages, JRDB's names,
// dates in Japan, the netrc check, the archive check and the cache's bookkeeping.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "fetch/archivecheck.h"
#include "fetch/cache.h"
#include "fetch/calendar.h"
#include "fetch/credentials.h"
#include "fetch/remote.h"
#include "folder/lzhwriter.h"
#include "temp_tree.h"

namespace zenk::fetch {
namespace {

using zenk::testing::TempTree;

// Looks a kind up in kRemoteKinds by name and throws when there is none, so a misspelt kind fails
// the test instead of matching nothing.
const RemoteKind& Kind(std::string_view name) {
    for (const RemoteKind& k : kRemoteKinds)
        if (k.kind == name) return k;
    throw std::runtime_error("no kind");
}

TEST(RemoteNames, DailyPacksAndYearlyArchivesByName) {
    // A daily pack is the kind's prefix plus yymmdd with the lzh extension, in any letter case;
    // the expected dates put 99 in 1999 and 17 in 2017. A yearly archive is the prefix, an
    // underscore and a four-digit year. No name here yields both a date and a year.
    struct Case { std::string_view kind, name; std::optional<std::string> date; std::optional<int> year; };
    for (const Case& c : std::vector<Case>{
             {"PACI", "PACI170114.lzh", "20170114", {}},
             {"PACI", "paci170114.LZH", "20170114", {}},
             {"SED", "SED991231.lzh", "19991231", {}},
             {"SED", "SED170114.zip", {}, {}},           // the zip copy: the lzh is asked for
             {"SED", "SEDB170114.lzh", {}, {}},           // another kind that starts alike
             {"SED", "SED171314.lzh", {}, {}},            // month 13
             {"SED", "SED_2016.zip", {}, 2016},
             {"SED", "sed_2016.ZIP", {}, 2016},
             {"SED", "SED_16.zip", {}, {}},
             {"ZED", "ZED_2016.lzh", {}, {}},
         }) {
        EXPECT_EQ(DailyPackDate(Kind(c.kind), c.name), c.date) << c.name;
        EXPECT_EQ(YearlyArchiveYear(Kind(c.kind), c.name), c.year) << c.name;
    }
}

TEST(RemoteNames, KindsLieInTheirFolders) {
    // The folder names are not the kind's letters: KZA lies under Ks, and yearly indexes sit under
    // datazip instead of data.
    EXPECT_EQ(DailyIndex(Kind("PACI")), "data/Paci/index.html");
    EXPECT_EQ(DailyIndex(Kind("KZA")), "data/Ks/index.html");
    EXPECT_EQ(YearlyIndex(Kind("HJC")), "datazip/Hjc/index.html");
}

TEST(PageLinks, TakesEveryLinkOfTheHostWhateverTheLayout) {
    const std::string page =
        "<HTML><body>\x83\x66\x81\x5B\x83\x5E<table><tr><td><A HREF=\"PACI170114.lzh\">PACI170114</a>"
        "<td><a href='../Sed/SED170114.lzh'>x</a> <a class=x href = SED170115.lzh >y</a>"
        "<a href=\"/member/data/Hjc/HJC170114.lzh?x=1#top\">z</a>"
        "<a href=\"https://other.example/member/data/Paci/PACI170115.lzh\">elsewhere</a>"
        "<a href=\"mailto:someone@example.com\">mail</a><a data-href=\"NOT.lzh\">no</a>"
        "<a href=\"2017/\">folder</a><a href=\"a&amp;b.lzh\">amp</a></table>";
    // Links are resolved against the page's own address and kept in page order. Upper-case HREF,
    // single quotes and spaces around = are accepted, query and fragment are dropped and &amp; is
    // decoded. Links to another host, mailto links and data-href are left out.
    std::vector<std::string> links = PageLinks(page, "https://jrdb.com/member/data/Paci/index.html");
    EXPECT_EQ(links, (std::vector<std::string>{
                         "https://jrdb.com/member/data/Paci/PACI170114.lzh",
                         "https://jrdb.com/member/data/Sed/SED170114.lzh",
                         "https://jrdb.com/member/data/Paci/SED170115.lzh",
                         "https://jrdb.com/member/data/Hjc/HJC170114.lzh",
                         "https://jrdb.com/member/data/Paci/2017/",
                         "https://jrdb.com/member/data/Paci/a&b.lzh",
                     }));
}

TEST(PageLinks, ListedFilesWithinThePeriodAndTheArea) {
    const std::string base = "https://jrdb.com/member/";
    std::vector<std::string> links = {
        base + "data/Paci/PACI170107.lzh", base + "data/Paci/PACI170114.lzh", base + "data/Paci/PACI170115.lzh",
        base + "data/Paci/PACI170114.lzh",            // listed twice
        base + "data/Paci/PACI170122.lzh",            // after the period
        "https://jrdb.com/other/PACI170108.lzh",       // outside the member area
        base + "data/Paci/PACI170109.zip",
    };
    // The period 20170108 to 20170121 leaves 170114 and 170115. 170107 and 170122 fall outside it,
    // the second 170114 is a duplicate, one link is outside the base and the zip is no daily pack.
    // cachePath is the link's path below the base.
    std::vector<RemoteFile> files = DailyFiles(Kind("PACI"), links, base, "20170108", "20170121");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].date, "20170114");
    EXPECT_EQ(files[0].cachePath, "data/Paci/PACI170114.lzh");
    EXPECT_EQ(files[1].name, "PACI170115.lzh");

    // Of 2015, 2016 and 2019, only 2016 lies in the years 2016 to 2018.
    std::vector<RemoteFile> years = YearlyFiles(
        Kind("SED"), {base + "datazip/Sed/SED_2015.zip", base + "datazip/Sed/SED_2016.zip", base + "datazip/Sed/SED_2019.zip"},
        base, 2016, 2018);
    ASSERT_EQ(years.size(), 1u);
    EXPECT_EQ(years[0].year, 2016);
    EXPECT_EQ(years[0].cachePath, "datazip/Sed/SED_2016.zip");
}

TEST(PageLinks, NoLinkClimbsOutOfTheCache) {
    const std::string base = "http://127.0.0.1:8080/member/";
    std::vector<std::string> links = PageLinks("<a href=\"../../../../etc/PACI170114.lzh\">x</a>"
                                               "<a href=\"http://127.0.0.1:8080/member/data/../../PACI170115.lzh\">y</a>",
                                               base + "data/Paci/index.html");
    // One link climbs with a relative ../ chain and the other with .. segments in an absolute
    // address. Once resolved, neither lies under the base, so no file is taken.
    EXPECT_TRUE(DailyFiles(Kind("PACI"), links, base, "20170101", "20171231").empty());
}

TEST(Calendar, DatesInJapan) {
    // 2026-12-18 15:30 UTC is Saturday 2026-12-19 00:30 in Japan.
    const std::time_t fridayUtc = 1797607800;
    EXPECT_EQ(JapanDate(fridayUtc), "20261219");
    std::string from, to;
    // Saturday 20261219 gives the period 20261213 to 20261221: six days back and two days ahead.
    DefaultPeriod(from, to, fridayUtc);
    EXPECT_EQ(from, "20261213");
    EXPECT_EQ(to, "20261221");
    EXPECT_FALSE(InBusyHours(fridayUtc));                 // 00:30 on Saturday
    EXPECT_TRUE(InBusyHours(fridayUtc + 8 * 3600));       // 08:30 on Saturday
    EXPECT_FALSE(InBusyHours(fridayUtc + 19 * 3600));     // 19:30 on Saturday
    EXPECT_TRUE(InBusyHours(fridayUtc + 24 * 3600 + 18 * 3600));   // 18:30 on Sunday
    EXPECT_FALSE(InBusyHours(fridayUtc + 2 * 24 * 3600 + 12 * 3600));   // Monday noon

    struct Case { std::string typed; std::optional<std::string> date; };
    // Six-digit dates get a century, so 99 gives 1999 and 17 gives 2017, while eight digits pass
    // as they are. 170229 is refused because 2017 has no February 29, 201301 has month 13, and
    // short or non-digit texts give nothing.
    for (const Case& c : std::vector<Case>{{"170114", "20170114"}, {"20170114", "20170114"}, {"991231", "19991231"},
                                           {"170229", {}}, {"201301", {}}, {"1701", {}}, {"17011a", {}}, {"", {}}})
        EXPECT_EQ(ParseDate(c.typed), c.date) << c.typed;
    // AddDays crosses a year end going forwards and a month end going backwards, with February
    // 2017 ending on the 28th.
    EXPECT_EQ(AddDays("20161231", 1), "20170101");
    EXPECT_EQ(AddDays("20170301", -1), "20170228");
}

TEST(Netrc, OnlyTheOwnersOwn) {
    TempTree tree;
    const std::string netrc = tree.make(".netrc", "machine jrdb.com login a password b\n");
    std::u16string problem;
    struct Case { mode_t mode; bool usable; };
    // Read-write or read-only for the owner is accepted. Any permission bit for the group or for
    // others makes the file unusable and fills problem.
    for (auto [mode, usable] : std::vector<Case>{{0600, true}, {0400, true}, {0640, false}, {0604, false}, {0660, false}}) {
        ASSERT_EQ(chmod(netrc.c_str(), mode), 0);
        EXPECT_EQ(NetrcUsable(netrc, problem), usable) << std::oct << mode;
        EXPECT_EQ(problem.empty(), usable) << std::oct << mode;
    }
    // The 0660 case left problem filled, so an empty problem here shows that each call clears it.
    // A missing file is unusable but raises no problem.
    EXPECT_FALSE(NetrcUsable((tree.path / "missing").string(), problem));
    EXPECT_TRUE(problem.empty());
}

TEST(ArchiveCheck, AWholeArchiveOnly) {
    TempTree tree;
    // A one-member archive holding 3002 bytes of text, built in memory for the cases below.
    const std::string lzh = WriteLzh({{"SED170114.txt", std::string(3000, 'x') + "\r\n"}}, 0);
    std::string flipped = lzh;
    flipped[flipped.size() - 100] ^= 0x20;   // inside the stored member: its CRC no longer holds
    struct Case { std::string name, bytes; bool whole; };
    for (const Case& c : std::vector<Case>{
             {"good.lzh", lzh, true},
             {"flipped.lzh", flipped, false},
             {"cut.lzh", lzh.substr(0, lzh.size() / 2), false},
             {"login.lzh", "<html><body>ログイン</body></html>", false},
             {"empty.lzh", "", false},
         }) {
        std::string path = tree.make(c.name, c.bytes);
        std::u16string why;
        EXPECT_EQ(CheckArchive(path, why), c.whole) << c.name;
        // why is filled exactly when the archive is refused.
        EXPECT_EQ(why.empty(), c.whole) << c.name;
    }
}

TEST(DownloadCache, AFileIsPendingUntilImported) {
    TempTree tree;
    DownloadCache cache((tree.path / "cache").string());
    const std::string a = "data/Sed/SED170114.lzh", b = "data/Hjc/HJC170114.lzh";
    std::u16string error;
    for (const std::string& r : {a, b}) {
        // prepare comes first for each file, and the download itself is the bytes written to
        // partOf, not to pathOf.
        ASSERT_TRUE(cache.prepare(r, error));
        std::ofstream(cache.partOf(r)) << "bytes";
    }
    EXPECT_TRUE(cache.validators(a).etag.empty());
    // commit moves the part file to its final path, keeps the ETag and Last-Modified given, and
    // makes the file pending. Empty validators are accepted too.
    ASSERT_TRUE(cache.commit(a, {"\"e1\"", "Sat, 14 Jan 2017 10:00:00 GMT"}, error));
    ASSERT_TRUE(cache.commit(b, {"", ""}, error));
    EXPECT_FALSE(std::filesystem::exists(cache.partOf(a)));
    EXPECT_EQ(cache.validators(a).etag, "\"e1\"");
    EXPECT_EQ(cache.validators(a).lastModified, "Sat, 14 Jan 2017 10:00:00 GMT");
    // pending gives full paths, here a then b in the order they were committed.
    EXPECT_EQ(cache.pending(), (std::vector<std::string>{cache.pathOf(a), cache.pathOf(b)}));

    // imported takes full paths, as pending gives them, and drops those paths from the list.
    cache.imported({cache.pathOf(a)});
    EXPECT_EQ(cache.pending(), (std::vector<std::string>{cache.pathOf(b)}));
    // A pending file that is gone is not offered.
    std::filesystem::remove(cache.pathOf(b));
    EXPECT_TRUE(cache.pending().empty());
}

}  // namespace
}  // namespace zenk::fetch
