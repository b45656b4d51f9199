#include "jrdb/filetype.h"

#include <cctype>

#include "jrdb/layout.h"
#include "text/numbers.h"

namespace zenk::jrdb {

namespace {

struct UsedType {
    std::string_view prefix;
    FileType type;
    int length;
};

constexpr UsedType kUsedTypes[] = {
    {"BAC", FileType::Program, layout::bac::kLength},
    {"KYI", FileType::Entry, layout::kyi::kLength},
    {"SED", FileType::Result, layout::sed::kLength},
    {"ZED", FileType::PastResult, layout::sed::kLength},
    {"KAB", FileType::MeetingDay, layout::kab::kLength},
    {"KZA", FileType::Jockey, layout::kza::kLength},
    {"KSA", FileType::JockeyChange, layout::kza::kLength},
    {"HJC", FileType::Payout, layout::hjc::kLength},
};


// JRDB names a file prefix + yymmdd; the weekly masters (KZA, CZA, ...) carry the same
// six digits. Anything after the digits must be an extension.
bool DateAndExtension(std::string_view rest) {
    if (rest.size() < 6) return false;
    for (int i = 0; i < 6; ++i)
        if (!IsDigit(rest[i])) return false;
    rest.remove_prefix(6);
    return rest.empty() || rest.front() == '.';
}

}  // namespace

std::optional<FileKind> KindOfName(std::string_view fileName) {
    if (auto slash = fileName.find_last_of("/\\"); slash != std::string_view::npos)
        fileName.remove_prefix(slash + 1);
    std::string upper(fileName);
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    std::string_view name(upper);
    // An extension other than .txt (a pack, a copy) is not a data file.
    if (auto dot = name.find('.'); dot != std::string_view::npos && name.substr(dot) != ".TXT")
        return std::nullopt;

    for (const UsedType& t : kUsedTypes)
        if (name.substr(0, t.prefix.size()) == t.prefix && DateAndExtension(name.substr(t.prefix.size())))
            return FileKind{t.type, std::string(t.prefix), t.length};
    for (const layout::OtherType& t : layout::kOtherTypes)
        if (name.substr(0, t.prefix.size()) == t.prefix && DateAndExtension(name.substr(t.prefix.size())))
            return FileKind{FileType::Unused, std::string(t.prefix), t.length};
    // Any other name of JRDB's shape, two to four letters, the date and .txt, is a kind
    // JRDB delivers that the importer does not know: passed over like the known ones, so
    // that a pack holding every kind still imports.
    size_t letters = 0;
    while (letters < name.size() && name[letters] >= 'A' && name[letters] <= 'Z') ++letters;
    if (letters >= 2 && letters <= 4 && name.substr(letters).size() == 10 && DateAndExtension(name.substr(letters)))
        return FileKind{FileType::Unused, std::string(name.substr(0, letters)), 0};
    return std::nullopt;
}

}  // namespace zenk::jrdb
