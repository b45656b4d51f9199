// JRDB's member area as a tree of files, laid out from what tools/jrdbgen.py writes, for
// the loopback server (jrdbserver.py) of the download tests and the bench:
//
//   data/Paci/PACI<yymmdd>.lzh      BAC, KYI, KAB and ZED of the date (and a kind not used)
//   data/Sed/SED<yymmdd>.lzh        data/Hjc/HJC<yymmdd>.lzh        data/Ks/KZA<yymmdd>.lzh
//   datazip/<Dir>/<KIND>_<yyyy>.zip every file of that kind of the year (Bac, Kyi, ...)
//
// The daily packs are real LZH (stored, as the engine's writer makes them), the yearly
// archives real ZIP (libarchive's writer).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zenk::test {

struct MemberAreaOptions {
    bool daily = true;
    // The yearly archives of these kinds, for every year of the dates generated.
    std::vector<std::string> yearlyKinds = {"BAC", "KYI", "KAB", "ZED", "SED", "HJC"};
    // A file of a kind the import does not use (CYB) in every PACI pack, as real packs hold.
    bool unusedKind = true;
};

struct MemberArea {
    std::vector<std::string> dates;              // the race dates generated, yyyymmdd, in order
    std::vector<int> years;                      // their years, in order
    std::vector<std::filesystem::path> files;    // every archive written, relative to the root
    // The archive of a daily kind ("PACI", "SED", "HJC", "KZA") and date (yyyymmdd), relative
    // to the root, as the tree names it (whether or not it was written).
    static std::filesystem::path daily(const std::string& kind, const std::string& date);
    // The yearly archive of a kind ("SED") and year, relative to the root.
    static std::filesystem::path yearly(const std::string& kind, int year);
};

// Runs tools/jrdbgen.py --synthetic-days `days` --seed `seed` into `out`. False (with the
// reason on standard error) when it fails.
bool GenerateDays(const std::filesystem::path& out, int days, int seed = 7);

// Lays out the member area under `root` from the files of `generated` (jrdbgen's output:
// <KIND><yymmdd>.txt). Throws std::runtime_error when an archive cannot be written.
MemberArea BuildMemberArea(const std::filesystem::path& generated, const std::filesystem::path& root,
                           const MemberAreaOptions& options = {});

}  // namespace zenk::test
