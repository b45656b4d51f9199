/*
 * Turns a generator's output folder into a member-area tree on disk. Files named like
 * SED250111.txt are read and grouped by kind and by date (with "20" put before the six digits).
 * The race dates and their years are taken from every kind but KZA. Each date then gets stored LZH
 * packs (PACI bundles BAC, KYI, KAB and ZED), and each listed kind gets one ZIP per year. Every
 * archive actually written is recorded, relative to the root, in MemberArea::files.
 */
#include "memberarea.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>

#include "folder/lzhwriter.h"
#include "python.h"
#include "server.h"

namespace zenk::test {

namespace {

namespace fs = std::filesystem;

// Whole file in binary mode, so CR LF line ends reach the archives unchanged.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The folder of a kind: the kind with a capital first letter, the masters in Ks.
std::string Dir(const std::string& kind) {
    // For example "PACI" gives "Paci", "SED" gives "Sed"; KZA alone is filed under "Ks".
    if (kind == "KZA") return "Ks";
    std::string d = kind;
    std::transform(d.begin() + 1, d.end(), d.begin() + 1, [](unsigned char c) { return char(std::tolower(c)); });
    return d;
}

// Six in the evening of the date, Japan's time: when the day's results come out.
std::time_t EveningOf(const std::string& yyyymmdd) {
    std::tm t{};
    t.tm_year = std::stoi(yyyymmdd.substr(0, 4)) - 1900;
    t.tm_mon = std::stoi(yyyymmdd.substr(4, 2)) - 1;
    t.tm_mday = std::stoi(yyyymmdd.substr(6, 2));
    // 09:00 UTC is 18:00 in Japan (UTC+9); timegm reads the fields as UTC whatever the local zone.
    t.tm_hour = 9;
    return timegm(&t);
}

// One archive member: its name inside the archive and its bytes.
struct Member {
    std::string name, bytes;
};

void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // The flush result catches a failed open or write, which would otherwise leave a short file
    // silently.
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

void WriteLzhFile(const fs::path& path, const std::vector<Member>& members, std::time_t mtime) {
    std::vector<LzhMember> list;
    for (const Member& m : members) list.push_back({m.name, m.bytes});
    const std::string bytes = WriteLzh(list, mtime);
    // WriteLzh gives back no bytes when it cannot pack, so an empty result counts as failure.
    if (bytes.empty()) throw std::runtime_error("cannot pack " + path.string());
    WriteBytes(path, bytes);
}

void WriteZipFile(const fs::path& path, const std::vector<Member>& members, std::time_t mtime) {
    fs::create_directories(path.parent_path());
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK) {
        archive_write_free(a);
        throw std::runtime_error("cannot write " + path.string());
    }
    bool ok = true;
    for (const Member& m : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, m.name.c_str());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, la_int64_t(m.bytes.size()));
        archive_entry_set_mtime(e, mtime, 0);
        // After the first failure the && skips further header and data writes, but every entry is
        // still freed.
        ok = ok && archive_write_header(a, e) == ARCHIVE_OK &&
             archive_write_data(a, m.bytes.data(), m.bytes.size()) == la_ssize_t(m.bytes.size());
        archive_entry_free(e);
    }
    // Close is called before testing ok, so the archive is closed and freed even after an earlier
    // failure.
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    if (!ok) throw std::runtime_error("cannot write " + path.string());
}

// A file of a kind the import does not use, as real PACI packs hold several: fixed-width
// Shift_JIS-free records with CR LF.
std::string UnusedKind(const std::string& yymmdd) {
    std::string out;
    // Three 50-byte records: "01", "02" or "03", the yymmdd, 40 spaces, CR LF; 150 bytes in all.
    for (int i = 0; i < 3; ++i) out += "0" + std::to_string(i + 1) + yymmdd + std::string(40, ' ') + "\r\n";
    return out;
}

}  // namespace

fs::path MemberArea::daily(const std::string& kind, const std::string& date) {
    // The century is dropped from the name: "20250104" gives data/Paci/PACI250104.lzh.
    return fs::path("data") / Dir(kind) / (kind + date.substr(2) + ".lzh");
}

fs::path MemberArea::yearly(const std::string& kind, int year) {
    return fs::path("datazip") / Dir(kind) / (kind + "_" + std::to_string(year) + ".zip");
}

bool GenerateDays(const fs::path& out, int days, int seed) {
    if (!PythonMissing().empty()) {
        std::fprintf(stderr, "%s\n", PythonMissing().c_str());
        return false;
    }
    // The generator's standard output is discarded; only exit status 0 counts as success.
    return RunProgram({ZENK_PYTHON, ZENK_JRDBGEN, "--synthetic-days", std::to_string(days), "--seed",
                       std::to_string(seed), "--out", out.string()},
                      "/dev/null") == 0;
}

MemberArea BuildMemberArea(const fs::path& generated, const fs::path& root, const MemberAreaOptions& options) {
    // kind -> date (yyyymmdd) -> the file's name and bytes
    std::map<std::string, std::map<std::string, Member>> files;
    // A name like SED250111.txt gives kind "SED" and date "20250111"; any other file is skipped.
    const std::regex name("([A-Z]{3})([0-9]{6})\\.txt");
    for (const auto& e : fs::directory_iterator(generated)) {
        const std::string file = e.path().filename().string();
        std::smatch m;
        if (!std::regex_match(file, m, name)) continue;
        files[m[1].str()]["20" + m[2].str()] = {file, ReadFile(e.path())};
    }

    MemberArea area;
    std::set<std::string> dates;
    // KZA is left out so that its dates alone never make a race date.
    for (const auto& [kind, byDate] : files)
        if (kind != "KZA")
            for (const auto& [date, member] : byDate) dates.insert(date);
    area.dates.assign(dates.begin(), dates.end());
    std::set<int> years;
    for (const std::string& d : area.dates) years.insert(std::stoi(d.substr(0, 4)));
    area.years.assign(years.begin(), years.end());

    auto write = [&](const fs::path& rel, const std::vector<Member>& members, std::time_t mtime, bool zip) {
        // An empty list writes nothing and adds nothing to files, so missing kinds leave no
        // archive and no entry.
        if (members.empty()) return;
        zip ? WriteZipFile(root / rel, members, mtime) : WriteLzhFile(root / rel, members, mtime);
        area.files.push_back(rel);
    };
    // Gives the one file of that kind and date, or an empty list.
    auto of = [&](const std::string& kind, const std::string& date) {
        std::vector<Member> out;
        auto k = files.find(kind);
        if (k == files.end()) return out;
        auto d = k->second.find(date);
        if (d != k->second.end()) out.push_back(d->second);
        return out;
    };

    if (options.daily) {
        for (const std::string& date : area.dates) {
            std::vector<Member> paci;
            for (const char* kind : {"BAC", "KYI", "KAB", "ZED"})
                for (Member& m : of(kind, date)) paci.push_back(m);
            // CYB is added only to a pack that has something else, so no pack exists for CYB
            // alone.
            if (options.unusedKind && !paci.empty()) paci.push_back({"CYB" + date.substr(2) + ".txt", UnusedKind(date.substr(2))});
            // Members are ordered by name, which puts CYB between BAC and KAB.
            std::sort(paci.begin(), paci.end(), [](const Member& a, const Member& b) { return a.name < b.name; });
            // PACI is stamped the evening before the race date, SED and HJC the evening of it.
            write(MemberArea::daily("PACI", date), paci, EveningOf(date) - 86400, false);
            write(MemberArea::daily("SED", date), of("SED", date), EveningOf(date), false);
            write(MemberArea::daily("HJC", date), of("HJC", date), EveningOf(date), false);
        }
        if (files.count("KZA"))
            for (const auto& [date, member] : files["KZA"])
                write(MemberArea::daily("KZA", date), {member}, EveningOf(date) - 86400, false);
    }
    for (const std::string& kind : options.yearlyKinds) {
        for (int year : area.years) {
            std::vector<Member> members;
            // files[kind] inserts an empty map for an absent kind; the empty member list then
            // writes nothing.
            for (const auto& [date, member] : files[kind])
                if (std::stoi(date.substr(0, 4)) == year) members.push_back(member);
            // Each yearly archive is stamped the evening of 31 December of its year.
            write(MemberArea::yearly(kind, year), members, EveningOf(std::to_string(year) + "1231"), true);
        }
    }
    return area;
}

}  // namespace zenk::test
