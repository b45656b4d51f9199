#include "folder/meetings.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>
#include <unordered_map>

#include "base/racecourse.h"
#include "folder/names.h"
#include "folder/paths.h"
#include "text/text.h"

namespace zenk {
namespace {

char16_t FoldCase(char16_t c) {
    if (c >= u'a' && c <= u'z') return char16_t(c - u'a' + u'A');
    if (c >= u'ａ' && c <= u'ｚ') return char16_t(c - u'ａ' + u'Ａ');
    return c;
}

std::u16string Folded(std::u16string_view text) {
    std::u16string folded(text);
    for (char16_t& c : folded) c = FoldCase(c);
    return folded;
}

bool EndsWithNoCase(std::string_view name, std::string_view ext) {
    if (name.size() <= ext.size()) return false;   // "*.dat" needs a name before the dot
    std::string_view tail = name.substr(name.size() - ext.size());
    return std::equal(tail.begin(), tail.end(), ext.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
    });
}

// The names of the regular files in the folder that end in the extension (any letter
// case), sorted, so the result does not depend on the file system's listing order.
std::vector<std::string> FilesWithExtension(const std::string& folder, std::string_view ext) {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code typeError;
        if (EndsWithNoCase(name, ext) && it->is_regular_file(typeError)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Of several files in `folder` whose names differ only in letter case (sorted by name),
// the one that stands for them: the one modified last, and of equal times the first by
// name. Reports are replaced under the name they already have, so the file a prediction
// wrote last is the newest and the one every list and command shows.
const std::string& ChooseAmongCaseTwins(const std::string& folder, const std::vector<std::string>& names) {
    if (names.size() == 1) return names[0];
    size_t best = 0;
    timespec bestTime{};
    for (size_t i = 0; i < names.size(); ++i) {
        struct stat st;
        if (::stat(JoinPath(folder, names[i]).c_str(), &st) != 0) continue;
        const timespec t = st.st_mtim;
        if (i == 0 || t.tv_sec > bestTime.tv_sec || (t.tv_sec == bestTime.tv_sec && t.tv_nsec > bestTime.tv_nsec)) {
            best = i;
            bestTime = t;
        }
    }
    return names[best];
}

// " - " and the racecourse an archive key's last digit stands for; "" for no racecourse.
std::u16string PlaceText(char16_t digit) {
    const int code = PlaceOfKeyDigit(digit);
    return code ? u" - " + PlaceName(code) : std::u16string();
}

constexpr size_t kKeyLength = 7;

}  // namespace

std::u16string RemoveExtension(std::u16string_view name) {
    for (size_t i = name.size(); i-- > 1;) {
        if (name[i] == u'.') return std::u16string(name.substr(0, i));
        if (name[i] == u'\\' || name[i] == u'/') break;
    }
    return std::u16string(name);
}

std::u16string MeetingLabel(std::u16string_view name) {
    std::u16string label(name);
    if (!name.empty()) label += PlaceText(name.back());
    return label;
}

bool IsValidArchiveKey(const std::u16string& key) {
    if (key.size() != kKeyLength) return false;
    for (char16_t c : key)
        if (c < 0x20 || c == u'/' || c == u'\\' || c == u'"' || c == 0x7F) return false;
    return key != u"." && key.find(u"..") == std::u16string::npos;
}

std::vector<std::string> ArchiveFiles(const std::string& appFolder) {
    std::vector<std::string> files = FilesWithExtension(JoinPath(appFolder, kArchiveFolder), kArchiveExtension);
    // Labels compare by code unit, as the prediction dialog's list has always shown them.
    std::stable_sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        return MeetingLabel(RemoveExtension(FromUtf8(a))) < MeetingLabel(RemoveExtension(FromUtf8(b)));
    });
    return files;
}

std::vector<std::u16string> ListArchives(const std::string& appFolder) {
    std::vector<std::u16string> labels;
    for (const std::string& file : ArchiveFiles(appFolder))
        labels.push_back(MeetingLabel(RemoveExtension(FromUtf8(file))));
    return labels;
}

bool SameKey(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return FoldCase(x) == FoldCase(y); });
}

std::vector<ZenkFile> FindResultFiles(const std::string& appFolder) {
    std::vector<ZenkFile> entries;
    std::unordered_map<std::u16string, size_t> byKey;   // folded key -> entry
    auto add = [&](const char* folderName, std::string_view prefix, std::string_view ext, std::string ZenkFile::*path) {
        std::string folder = JoinPath(appFolder, folderName);
        std::map<std::u16string, std::vector<std::string>> twins;   // folded name -> names
        for (const std::string& file : FilesWithExtension(folder, ext))
            twins[Folded(FromUtf8(file))].push_back(file);
        for (const auto& [foldedName, names] : twins) {
            const std::string& file = ChooseAmongCaseTwins(folder, names);
            std::u16string key = RemoveExtension(FromUtf8(file)).substr(prefix.size());
            auto [slot, isNew] = byKey.try_emplace(Folded(key), entries.size());
            if (isNew) entries.push_back(ZenkFile{key, {}, {}});
            entries[slot->second].*path = JoinPath(folder, file);
        }
    };
    add(kWReportFolder, kWReportPrefix, kWReportExtension, &ZenkFile::WFile);
    add(kKReportFolder, kKReportPrefix, kKReportExtension, &ZenkFile::KFile);
    // Names begin with the meeting's date, so descending code-unit order puts the newest
    // meeting first.
    std::sort(entries.begin(), entries.end(),
              [](const ZenkFile& a, const ZenkFile& b) { return a.name > b.name; });
    return entries;
}

namespace {

// The report file names of a meeting, W first.
std::array<std::u16string, 2> ReportNamesOf(std::u16string_view key) {
    const std::u16string k(key);
    return {NameText(kWReportPrefix) + k + NameText(kWReportExtension),
            NameText(kKReportPrefix) + k + NameText(kKReportExtension)};
}

constexpr const char* kReportFolders[] = {kWReportFolder, kKReportFolder};

// Of the regular files among `names` in `folder`, the one that stands for the report;
// `name` when there is none.
std::string ChosenReport(const std::string& folder, std::vector<std::string> names, const std::string& name) {
    std::vector<std::string> twins;
    for (std::string& n : names) {
        struct stat st;
        if (::stat(JoinPath(folder, n).c_str(), &st) == 0 && S_ISREG(st.st_mode)) twins.push_back(std::move(n));
    }
    std::sort(twins.begin(), twins.end());
    return JoinPath(folder, twins.empty() ? name : ChooseAmongCaseTwins(folder, twins));
}

}  // namespace

ReportPaths ReportPathsFor(const std::string& appFolder, std::u16string_view key) {
    // One pass over the folder's names. Folding the letter case keeps a name's length in
    // bytes, so only names of the wanted length are converted and compared.
    const std::array<std::u16string, 2> names = ReportNamesOf(key);
    std::string paths[2];
    for (int f = 0; f < 2; ++f) {
        const std::string folder = JoinPath(appFolder, kReportFolders[f]);
        const std::string name8 = ToUtf8(names[f]);
        const std::u16string wanted = Folded(names[f]);
        std::vector<std::string> matches;
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (const dirent* e = ::readdir(dir))
                if (std::strlen(e->d_name) == name8.size() && Folded(FromUtf8(e->d_name)) == wanted)
                    matches.push_back(e->d_name);
            ::closedir(dir);
        }
        paths[f] = ChosenReport(folder, std::move(matches), name8);
    }
    return ReportPaths{paths[0], paths[1]};
}

ReportNames::ReportNames(const std::string& appFolder) : appFolder_(appFolder) {
    for (int f = 0; f < 2; ++f) {
        if (DIR* dir = ::opendir(JoinPath(appFolder, kReportFolders[f]).c_str())) {
            while (const dirent* e = ::readdir(dir)) names_[f].emplace_back(ToUtf8(Folded(FromUtf8(e->d_name))), e->d_name);
            ::closedir(dir);
        }
        std::sort(names_[f].begin(), names_[f].end());
        names_[f].shrink_to_fit();
    }
}

ReportPaths ReportNames::find(std::u16string_view key) const {
    const std::array<std::u16string, 2> names = ReportNamesOf(key);
    std::string paths[2];
    for (int f = 0; f < 2; ++f) {
        const std::string folded = ToUtf8(Folded(names[f]));
        auto it = std::lower_bound(names_[f].begin(), names_[f].end(), folded,
                                   [](const auto& entry, const std::string& k) { return entry.first < k; });
        std::vector<std::string> twins;
        for (; it != names_[f].end() && it->first == folded; ++it) twins.push_back(it->second);
        paths[f] = ChosenReport(JoinPath(appFolder_, kReportFolders[f]), std::move(twins), ToUtf8(names[f]));
    }
    return ReportPaths{paths[0], paths[1]};
}

bool LabelNamesEntry(std::u16string_view label, const ZenkFile& entry) {
    return SameKey(label.substr(0, std::min(label.size(), kKeyLength)),
                   std::u16string_view(entry.name).substr(0, std::min(entry.name.size(), kKeyLength)));
}

}  // namespace zenk
