// The type of a JRDB file from its name: a prefix JRDB gives each kind of data, then the
// date digits (yymmdd), then an extension ("KYI260103.txt"), in any letter case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zenk::jrdb {

enum class FileType {
    Program,        // BAC 番組データ
    Entry,          // KYI 競走馬データ
    Result,         // SED 成績データ
    PastResult,     // ZED 前走データ (the SED layout)
    MeetingDay,     // KAB 開催データ
    Jockey,         // KZA 騎手データ, every jockey
    JockeyChange,   // KSA 騎手データ, the changed ones (the KZA layout)
    Payout,         // HJC 払戻情報データ
    Unused,         // a type JRDB publishes that the importer does not read
};

struct FileKind {
    FileType type;
    std::string prefix;   // as JRDB writes it, upper case
    int recordLength;     // bytes per record without the line end; 0: not checked
};

// The kind of a JRDB data file, or nullopt for a name that is not one (a pack, a readme).
// A name of JRDB's shape (two to four letters, yymmdd, .txt) whose prefix is none of the
// kinds listed is FileType::Unused with that prefix. The name may carry a folder; only its
// last part counts.
std::optional<FileKind> KindOfName(std::string_view fileName);

}  // namespace zenk::jrdb
