// The names an application folder is made of, as they stand on disk. Every path under the
// folder and every message that names one of its parts is built from these.
#pragma once

#include <string>
#include <string_view>

namespace zenk {

// The folder of the downloaded meeting archives, and their extension.
inline constexpr char kArchiveFolder[] = "JraData";
inline constexpr char kArchiveExtension[] = ".lzh";

// The two report folders and how a report is named in each: <prefix><key><extension>.
inline constexpr char kWReportFolder[] = "WFILE";
inline constexpr char kWReportPrefix[] = "W";
inline constexpr char kWReportExtension[] = ".dat";
inline constexpr char kKReportFolder[] = "KFILE";
inline constexpr char kKReportPrefix[] = "K";
inline constexpr char kKReportExtension[] = ".dab";

// The reference tables every prediction reads from the folder itself.
inline constexpr char kKijunTable[] = "KIJUN.DAT";
inline constexpr char kZenkTable[] = "ZENK.DAT";
inline constexpr char kKisyuTable[] = "KISYU.DAT";
inline constexpr const char* kTableNames[] = {kKijunTable, kZenkTable, kKisyuTable};

// The store of every JRDB record imported, and the extension under which the first table
// an import replaced is kept beside it.
inline constexpr char kStoreFile[] = "zenk.db";
inline constexpr char kKeptTableExtension[] = ".orig";

// The hidden file the folder's run lock is taken on.
inline constexpr char kRunLockFile[] = ".zenk-run.lock";

// A name for a message: every name above is ASCII.
inline std::u16string NameText(std::string_view name) { return std::u16string(name.begin(), name.end()); }

}  // namespace zenk
