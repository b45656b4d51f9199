// Where JRDB keeps its files in the member area: every kind a fetch asks for, the folder
// it lies in, and the names its daily packs and yearly archives carry. A folder's
// index.html lists its files as links; a file is found by the name a link ends in, never
// by the page's layout.
//
//   data/<Dir>/<KIND><yymmdd>.lzh          a daily pack (PACI260103.lzh)
//   datazip/<Dir>/<yyyy>/<KIND><yymmdd>.zip the same pack as a zip
//   datazip/<Dir>/<KIND>_<yyyy>.zip        a year of one kind (SED_2025.zip)
//
// <Dir> is the kind with a capital first letter (Paci, Sed, Hjc), but the masters (KZA)
// lie in Ks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zenk::fetch {

struct RemoteKind {
    std::string_view kind;   // as in the file names, upper case
    std::string_view dir;    // the folder under data/ and datazip/
    bool daily;              // fetched for each race date of the period
    bool yearly;             // fetched as yearly archives
    bool master;             // a master: only its newest copy up to the period's end is fetched
};

// Every kind a fetch asks for, in the order they are asked. PACI is the pre-race pack
// (BAC, KYI, KAB, ZED and kinds the import does not use); JRDB has no yearly PACI, so the
// yearly archives name each of its kinds.
inline constexpr RemoteKind kRemoteKinds[] = {
    {"PACI", "Paci", true, false, false},
    {"SED", "Sed", true, true, false},
    {"HJC", "Hjc", true, true, false},
    {"KZA", "Ks", true, false, true},
    {"BAC", "Bac", false, true, false},
    {"KYI", "Kyi", false, true, false},
    {"KAB", "Kab", false, true, false},
    {"ZED", "Zed", false, true, false},
};

// The index pages of a kind's daily packs and of its yearly archives, relative to the
// member area.
std::string DailyIndex(const RemoteKind& kind);    // data/Paci/index.html
std::string YearlyIndex(const RemoteKind& kind);   // datazip/Sed/index.html

// A file a link names, once matched to a kind.
struct RemoteFile {
    std::string url;        // absolute
    std::string name;       // the link's last path part, as written ("PACI170114.lzh")
    std::string cachePath;  // where the cache keeps it, relative ("data/Paci/PACI170114.lzh")
    std::string date;       // yyyymmdd of a daily pack; "" for a yearly archive
    int year = 0;           // of a yearly archive
};

// The daily pack a file name is, for `kind`: <KIND><yymmdd>.lzh in any letter case. The
// date in yyyymmdd (years 00-89 taken as 2000-2089, 90-99 as 1990s), or nullopt.
std::optional<std::string> DailyPackDate(const RemoteKind& kind, std::string_view name);
// The year of a yearly archive name, <KIND>_<yyyy>.zip in any letter case, or nullopt.
std::optional<int> YearlyArchiveYear(const RemoteKind& kind, std::string_view name);

// The targets of the links (href="...") of an HTML page, in order, resolved against the
// page's own URL. Links to another host, and anything that is no http(s) link, are left
// out.
std::vector<std::string> PageLinks(std::string_view html, const std::string& pageUrl);

// "https://jrdb.com/member/" + "data/Sed/index.html"; a base without its trailing '/'
// gets one.
std::string JoinUrl(const std::string& base, std::string_view relative);

// The scheme+host+port of a URL ("https://jrdb.com"), in lower case; "" when it has none.
std::string Origin(std::string_view url);

// The files of `kind` that an index page lists, as daily packs (dated within from..to,
// yyyymmdd) or yearly archives (within firstYear..lastYear). The member area is `base`; a
// listed file outside it is left out.
std::vector<RemoteFile> DailyFiles(const RemoteKind& kind, const std::vector<std::string>& links,
                                   const std::string& base, const std::string& from, const std::string& to);
std::vector<RemoteFile> YearlyFiles(const RemoteKind& kind, const std::vector<std::string>& links,
                                    const std::string& base, int firstYear, int lastYear);

}  // namespace zenk::fetch
