// What the download tests stand on: the server's launcher and the member area's builder.
#include <archive.h>
#include <archive_entry.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "memberarea.h"
#include "server.h"

namespace zenk::test {
namespace {

namespace fs = std::filesystem;

struct Temp {
    fs::path path;
    Temp() {
        std::string t = (fs::temp_directory_path() / "zenk-fetch-XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~Temp() { fs::remove_all(path); }
};

// The members of an archive (LZH or ZIP) and their sizes, read by libarchive; empty when
// it does not open or a member's data does not read whole.
std::map<std::string, long long> Members(const fs::path& file) {
    std::map<std::string, long long> out;
    archive* a = archive_read_new();
    archive_read_support_format_all(a);
    archive_read_support_filter_all(a);
    if (archive_read_open_filename(a, file.c_str(), 1 << 16) == ARCHIVE_OK) {
        archive_entry* e = nullptr;
        int r;
        while ((r = archive_read_next_header(a, &e)) == ARCHIVE_OK) {
            long long size = 0;
            char buf[8192];
            la_ssize_t n;
            while ((n = archive_read_data(a, buf, sizeof buf)) > 0) size += n;
            if (n < 0) return {};
            out[archive_entry_pathname(e)] = size;
        }
        if (r != ARCHIVE_EOF) out.clear();
    }
    archive_read_free(a);
    return out;
}

std::vector<std::string> Names(const std::map<std::string, long long>& members) {
    std::vector<std::string> out;
    for (const auto& [name, size] : members) out.push_back(name);
    return out;
}

TEST(MemberArea, LaysOutDailyPacksAndYearlyArchivesOfTheGeneratedDays) {
    Temp t;
    ASSERT_TRUE(GenerateDays(t.path / "gen", 3));
    const MemberArea area = BuildMemberArea(t.path / "gen", t.path / "root");
    // The generator's days: the first Saturday of 2025, the Sunday after, the next Saturday.
    EXPECT_EQ(area.dates, (std::vector<std::string>{"20250104", "20250105", "20250111"}));
    EXPECT_EQ(area.years, std::vector<int>{2025});

    EXPECT_EQ(MemberArea::daily("PACI", "20250104"), fs::path("data/Paci/PACI250104.lzh"));
    EXPECT_EQ(MemberArea::daily("KZA", "20250104"), fs::path("data/Ks/KZA250104.lzh"));
    EXPECT_EQ(MemberArea::yearly("SED", 2025), fs::path("datazip/Sed/SED_2025.zip"));

    EXPECT_EQ(Names(Members(t.path / "root/data/Paci/PACI250105.lzh")),
              (std::vector<std::string>{"BAC250105.txt", "CYB250105.txt", "KAB250105.txt", "KYI250105.txt",
                                        "ZED250105.txt"}));
    const auto sed = Members(t.path / "root/data/Sed/SED250111.lzh");
    ASSERT_EQ(Names(sed), std::vector<std::string>{"SED250111.txt"});
    EXPECT_EQ(sed.at("SED250111.txt"), fs::file_size(t.path / "gen/SED250111.txt"));
    EXPECT_EQ(Names(Members(t.path / "root/data/Hjc/HJC250104.lzh")), std::vector<std::string>{"HJC250104.txt"});
    EXPECT_EQ(Names(Members(t.path / "root/data/Ks/KZA250104.lzh")), std::vector<std::string>{"KZA250104.txt"});
    EXPECT_EQ(Names(Members(t.path / "root/datazip/Kyi/KYI_2025.zip")),
              (std::vector<std::string>{"KYI250104.txt", "KYI250105.txt", "KYI250111.txt"}));
    // The generator writes the jockeys once, with the first day: there is one KZA.
    EXPECT_FALSE(fs::exists(t.path / "root/data/Ks/KZA250105.lzh"));
    EXPECT_EQ(area.files.size(), 3u * 3 + 1 + 6);
    for (const fs::path& f : area.files) EXPECT_FALSE(Members(t.path / "root" / f).empty()) << f;
}

TEST(JrdbServer, ComesUpOnLoopbackAndIsGoneAfterIt) {
    Temp t;
    fs::create_directories(t.path / "root");
    pid_t pid;
    {
        JrdbServer server({.root = t.path / "root", .credentials = "u1:Secret-Of-The-Test"});
        ASSERT_TRUE(server.ok());
        pid = server.pid();
        EXPECT_EQ(server.baseUrl(), "http://127.0.0.1:" + std::to_string(server.port()) + "/member/");
        for (const std::string& a : server.arguments()) EXPECT_EQ(a.find("Secret"), std::string::npos) << a;
        EXPECT_EQ(kill(pid, 0), 0);
    }
    // Reaped, not only signalled: no process of that id is left.
    EXPECT_EQ(kill(pid, 0), -1);
}

}  // namespace
}  // namespace zenk::test
