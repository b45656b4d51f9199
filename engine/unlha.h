// The LZH archive layer: the entry point `Unlha`, which runs an LHA-style command line
// over libarchive, and the class `UnLha` through which a prediction run calls it.
#pragma once

#include <cstdint>
#include <string>

namespace zenk {

// Result codes of Unlha. 0 means every file of the archive now stands in the destination
// folder, intact, under its own name.
inline constexpr int kUnlhaOk = 0;
inline constexpr int kUnlhaArchiveMissing = 1;     // no archive at that path, or unreadable
inline constexpr int kUnlhaArchiveDamaged = 2;     // CRC error, truncated, not an LZH archive
inline constexpr int kUnlhaWriteFailed = 3;        // destination missing or a file not written
inline constexpr int kUnlhaBadCommand = 4;         // the command line cannot be understood
inline constexpr int kUnlhaEntryRefused = 5;       // an entry that would leave the destination
                                                   // (a path with "..", an absolute path, a link)
                                                   // or one larger than kUnlhaMaxEntryBytes was
                                                   // not extracted; the other files were
inline constexpr int kUnlhaNotCalled = 6;          // ExecuteCmd could not run the entry point

// A meeting's data files are a few hundred kilobytes; anything this large is not one.
inline constexpr int64_t kUnlhaMaxEntryBytes = 64LL * 1024 * 1024;

// Runs one LHA command line given in Shift_JIS, e.g.
//   e -cmn "/home/u/zenk/JraData/9805175" "/home/u/zenk/"
// The only command is "e": extract every regular file under its own base name into the
// destination folder (the current folder when none is given), overwriting. Unquoted
// arguments starting with '-' are switches and are ignored. The archive gets the
// extension ".lzh" when its name has none. Arguments after the destination are name
// patterns (wildcards, letter case ignored) that limit what is extracted.
// Writes a zero-terminated report of at most dwSize bytes into szOutput. hWnd is the
// owner window, unused: nothing is shown.
int Unlha(intptr_t hWnd, const char* szCmdLine, char* szOutput, uint32_t dwSize);

using UnlhaEntry = int (*)(intptr_t hWnd, const char* szCmdLine, char* szOutput,
                           uint32_t dwSize);

class UnLha {
public:
    // The entry point can be replaced, so a caller's handling of results and output text
    // can be tried without real archives.
    explicit UnLha(UnlhaEntry entry = &Unlha) : entry_(entry) {}

    std::u16string Message;   // output text of the last command, lines ending in CR LF
    int16_t LastError = 0;    // result of the last command; 0 is success

    // Runs one command line. Never throws; afterwards LastError and Message tell the
    // outcome. When the entry point cannot be called at all, LastError is
    // kUnlhaNotCalled: a run must not go on as if its data files had appeared.
    void ExecuteCmd(const std::u16string& sCmd, intptr_t hWnd);

private:
    UnlhaEntry entry_;
};

}  // namespace zenk
