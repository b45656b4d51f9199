/*
 * Reads the member area's index pages. PageLinks pulls every href from a page, unescapes it,
 * resolves it against the page URL and keeps the links of the page's own origin. DailyFiles and
 * YearlyFiles then pick from those links the names of one kind that match the pack or archive
 * pattern within the asked dates or years. They keep only links lying under the base URL with a
 * plain relative path, skip later duplicates and sort the result. Origin also serves the redirect
 * checks of the HTTP client.
 */
#include "fetch/remote.h"

#include <algorithm>
#include <cctype>

#include "text/numbers.h"

namespace zenk::fetch {

namespace {

// Goes through unsigned char, so bytes above 127 never reach tolower as negative values.
char Lower(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

// Changes case byte by byte, so the result has the length of s and its positions match the
// input's; PageLinks relies on that.
std::string LowerCase(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), Lower);
    return out;
}

// Lowercases both sides, so the prefix matches whatever its case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && LowerCase(s.substr(0, prefix.size())) == LowerCase(prefix);
}

// The last part of a URL's path.
std::string_view LastPart(std::string_view url) {
    if (auto slash = url.rfind('/'); slash != std::string_view::npos) url.remove_prefix(slash + 1);
    return url;
}

// Drops "." and resolves ".." in an absolute path.
std::string Normalise(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (part != "." && !part.empty()) {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        out += '/';
        out += parts[i];
    }
    // A path ending in a folder keeps its slash.
    if (out.empty() || path.back() == '/' || path.ends_with("/.") || path.ends_with("/..")) out += '/';
    return out;
}

// "&amp;" and its kin, as a page writes them inside an attribute.
std::string Unescape(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            static constexpr std::pair<std::string_view, char> kEntities[] = {
                {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
            bool done = false;
            for (auto [entity, c] : kEntities)
                if (s.substr(i, entity.size()) == entity) {
                    out += c;
                    i += entity.size() - 1;
                    done = true;
                    break;
                }
            if (done) continue;
        }
        out += s[i];
    }
    return out;
}

// Drops the query and the fragment first, so "#top" and "?p=2" give "". Also returns "" when the
// page has no origin.
std::string Resolve(std::string_view href, const std::string& pageUrl) {
    if (auto cut = href.find_first_of("#?"); cut != std::string_view::npos) href = href.substr(0, cut);
    if (href.empty()) return "";
    const std::string origin = Origin(pageUrl);
    if (origin.empty()) return "";
    // An absolute link keeps its own origin, lowercased. A bare origin gets the path "/".
    if (StartsWithNoCase(href, "http://") || StartsWithNoCase(href, "https://")) {
        std::string o = Origin(href);
        return o + Normalise(href.substr(o.size()).empty() ? "/" : href.substr(o.size()));
    }
    // A protocol-relative link takes the page's scheme.
    if (href.starts_with("//")) {
        std::string scheme = origin.substr(0, origin.find(':'));
        std::string full = scheme + ":" + std::string(href);
        std::string o = Origin(full);
        return o + Normalise(full.size() > o.size() ? std::string_view(full).substr(o.size()) : "/");
    }
    // Anything else with a scheme (mailto:, javascript:) is no file of the area.
    if (auto colon = href.find(':'); colon != std::string_view::npos && href.find('/') > colon) return "";
    if (href.starts_with('/')) return origin + Normalise(href);
    std::string_view pagePath = std::string_view(pageUrl).substr(origin.size());
    std::string folder(pagePath.empty() ? "/" : pagePath.substr(0, pagePath.rfind('/') + 1));
    return origin + Normalise(folder + std::string(href));
}

// The date of a yymmdd, or nullopt when it is none.
std::optional<std::string> DateOf(std::string_view yymmdd) {
    if (yymmdd.size() != 6 || !AllDigits(yymmdd)) return std::nullopt;
    int yy = (yymmdd[0] - '0') * 10 + (yymmdd[1] - '0');
    int mm = (yymmdd[2] - '0') * 10 + (yymmdd[3] - '0');
    int dd = (yymmdd[4] - '0') * 10 + (yymmdd[5] - '0');
    if (mm < 1 || mm > 12 || dd < 1 || dd > 31) return std::nullopt;
    return std::string(yy >= 90 ? "19" : "20") + std::string(yymmdd);
}

// The path of `url` under the member area `base`, or "" when it lies elsewhere.
std::string UnderBase(const std::string& url, const std::string& base) {
    const std::string b = JoinUrl(base, "");
    const std::string origin = Origin(b);
    if (origin.empty() || Origin(url) != origin) return "";
    std::string_view basePath = std::string_view(b).substr(origin.size());
    std::string_view path = std::string_view(url).substr(origin.size());
    if (!path.starts_with(basePath) || path.size() == basePath.size()) return "";
    std::string rest(path.substr(basePath.size()));
    // Every part a plain name: a cache path never climbs out of the cache.
    for (size_t start = 0; start <= rest.size();) {
        size_t end = std::min(rest.find('/', start), rest.size());
        std::string_view part = std::string_view(rest).substr(start, end - start);
        // A trailing slash or a doubled slash also leaves an empty part, and so gives "".
        if (part.empty() || part == "." || part == "..") return "";
        start = end + 1;
    }
    return rest;
}

}  // namespace

// Paths relative to the member area, to be joined to the base URL.
std::string DailyIndex(const RemoteKind& kind) { return "data/" + std::string(kind.dir) + "/index.html"; }
std::string YearlyIndex(const RemoteKind& kind) { return "datazip/" + std::string(kind.dir) + "/index.html"; }

// The kind's prefix in any case, then six characters and ".lzh" in any case; the six must pass
// DateOf. With the prefix "PACI", "paci261219.LZH" gives DateOf("261219").
std::optional<std::string> DailyPackDate(const RemoteKind& kind, std::string_view name) {
    if (!StartsWithNoCase(name, kind.kind)) return std::nullopt;
    name.remove_prefix(kind.kind.size());
    if (name.size() != 10 || LowerCase(name.substr(6)) != ".lzh") return std::nullopt;
    return DateOf(name.substr(0, 6));
}

// The prefix, '_', four digits and ".zip" in any case. With the prefix "PACI", "PACI_2024.zip"
// gives 2024; any other shape gives nullopt.
std::optional<int> YearlyArchiveYear(const RemoteKind& kind, std::string_view name) {
    if (!StartsWithNoCase(name, kind.kind)) return std::nullopt;
    name.remove_prefix(kind.kind.size());
    if (name.size() != 9 || name[0] != '_' || LowerCase(name.substr(5)) != ".zip" || !AllDigits(name.substr(1, 4)))
        return std::nullopt;
    return std::stoi(std::string(name.substr(1, 4)));
}

// Scans a lowercased copy for "href", so HREF counts too, while the value is cut from the original
// html and keeps its case. A match preceded by a letter, a digit or '-', as in "data-href", is
// skipped. Duplicates are kept; the file lists skip them later.
std::vector<std::string> PageLinks(std::string_view html, const std::string& pageUrl) {
    std::vector<std::string> links;
    const std::string lower = LowerCase(html);
    const std::string pageOrigin = Origin(pageUrl);
    for (size_t at = lower.find("href"); at != std::string::npos; at = lower.find("href", at + 4)) {
        // An attribute: "href", spaces, "=", spaces, then the value.
        if (at > 0 && (std::isalnum(static_cast<unsigned char>(lower[at - 1])) || lower[at - 1] == '-')) continue;
        size_t i = at + 4;
        while (i < html.size() && std::isspace(static_cast<unsigned char>(html[i]))) ++i;
        if (i >= html.size() || html[i] != '=') continue;
        ++i;
        while (i < html.size() && std::isspace(static_cast<unsigned char>(html[i]))) ++i;
        // Nothing follows the '=', so no later attribute can have a value either.
        if (i >= html.size()) break;
        size_t end;
        if (html[i] == '"' || html[i] == '\'') {
            char quote = html[i++];
            end = html.find(quote, i);
        } else {
            // An unquoted value ends at whitespace or '>'. An unclosed quote runs to the end of
            // the page.
            end = html.find_first_of(" \t\r\n>", i);
        }
        if (end == std::string_view::npos) end = html.size();
        std::string target = Resolve(Unescape(html.substr(i, end - i)), pageUrl);
        // Links that Resolve rejects, and links of any other origin, are dropped.
        if (!target.empty() && Origin(target) == pageOrigin) links.push_back(std::move(target));
    }
    return links;
}

std::string JoinUrl(const std::string& base, std::string_view relative) {
    std::string url = base;
    if (url.empty() || url.back() != '/') url += '/';
    return url + std::string(relative);
}

std::string Origin(std::string_view url) {
    auto scheme = url.find("://");
    if (scheme == std::string_view::npos || scheme == 0) return "";
    for (size_t i = 0; i < scheme; ++i)
        if (!std::isalpha(static_cast<unsigned char>(url[i]))) return "";
    auto end = url.find_first_of("/?#", scheme + 3);
    std::string_view origin = url.substr(0, end);
    if (origin.size() == scheme + 3) return "";
    // Credentials written into a URL are never taken as part of the host.
    if (origin.find('@') != std::string_view::npos) return "";
    return LowerCase(origin);
}

// from and to are yyyymmdd, so comparing strings orders the dates. The first link for a date wins
// and later ones are skipped, even under another path. The result is sorted by date, ascending,
// and each file's year is 0.
std::vector<RemoteFile> DailyFiles(const RemoteKind& kind, const std::vector<std::string>& links,
                                   const std::string& base, const std::string& from, const std::string& to) {
    std::vector<RemoteFile> files;
    for (const std::string& link : links) {
        std::string name(LastPart(link));
        std::optional<std::string> date = DailyPackDate(kind, name);
        if (!date || *date < from || *date > to) continue;
        std::string path = UnderBase(link, base);
        if (path.empty()) continue;
        auto same = [&](const RemoteFile& f) { return f.date == *date; };
        if (std::any_of(files.begin(), files.end(), same)) continue;
        files.push_back({link, name, path, *date, 0});
    }
    std::sort(files.begin(), files.end(), [](const RemoteFile& a, const RemoteFile& b) { return a.date < b.date; });
    return files;
}

// The years are inclusive. The first link for a year wins, the result is sorted by year,
// ascending, and each file's date is empty.
std::vector<RemoteFile> YearlyFiles(const RemoteKind& kind, const std::vector<std::string>& links,
                                    const std::string& base, int firstYear, int lastYear) {
    std::vector<RemoteFile> files;
    for (const std::string& link : links) {
        std::string name(LastPart(link));
        std::optional<int> year = YearlyArchiveYear(kind, name);
        if (!year || *year < firstYear || *year > lastYear) continue;
        std::string path = UnderBase(link, base);
        if (path.empty()) continue;
        auto same = [&](const RemoteFile& f) { return f.year == *year; };
        if (std::any_of(files.begin(), files.end(), same)) continue;
        files.push_back({link, name, path, "", *year});
    }
    std::sort(files.begin(), files.end(), [](const RemoteFile& a, const RemoteFile& b) { return a.year < b.year; });
    return files;
}

}  // namespace zenk::fetch
