// Taking a downloaded archive into JraData: the checks every file passes first, and the copy
// through a temporary name, shared by the window and the command line.
#pragma once

#include <string>

namespace zenk {

enum class AddStatus {
    Added,          // copied into JraData
    Replaced,       // copied over the archive of the same key
    Exists,         // JraData already holds an archive of that key; nothing done
    BadName,        // the base name is no archive key, or the extension is not .lzh
    Unreadable,     // the file cannot be read
    NotArchive,     // not an intact LZH archive
    NoMeetingData,  // the archive lacks JRA#DEN1.DAT or JRA#UMAJ.DAT
    AlreadyThere,   // the file is the archive in JraData itself
    CopyFailed,     // JraData could not take the copy; nothing of it is left there
};

struct AddResult {
    AddStatus status = AddStatus::CopyFailed;
    std::u16string key;      // the archive key (the base name)
    std::string target;      // where the archive stands, or would stand, in JraData
    std::u16string reason;   // why the file was refused, in Japanese; "" when taken

    bool taken() const { return status == AddStatus::Added || status == AddStatus::Replaced; }
};

// Checks `file` without changing anything: Added when it would be taken, Exists when an
// archive of its key is already in JraData (any letter case), or the refusal.
AddResult CheckArchive(const std::string& file, const std::string& appFolder);

// Checks `file` and copies it into JraData: to a temporary name in JraData, then renamed
// to the key's name. An archive of the same key is replaced only when `replace` is true
// (Exists otherwise). JraData is made when it is missing. On any failure the temporary copy
// is removed and an archive already there stays as it was.
AddResult AddArchive(const std::string& file, const std::string& appFolder, bool replace);

}  // namespace zenk
