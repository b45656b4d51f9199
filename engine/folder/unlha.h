// The LZH archive command line: the entry point `Unlha`, which runs an LHA-style command
// line over the archive decoding of extract.h, and the class `UnLha` that calls it.
#pragma once

#include <cstdint>
#include <string>

#include "folder/extract.h"

namespace zenk {

// Runs one LHA command line given in Shift_JIS, e.g.
//   e -cmn "/home/u/zenk/JraData/9805175" "/home/u/zenk/"
// The only command is "e": extract every regular file under its own base name (folders in
// its stored name dropped; links and folders skipped) into the destination folder (the
// current folder when none is given), overwriting. Unquoted
// arguments starting with '-' are switches and are ignored. The archive gets the
// extension ".lzh" when its name has none. Arguments after the destination are name
// patterns (wildcards, letter case ignored) that limit what is extracted.
// Files come out whole or not at all: each is written under a temporary name and takes
// its real name only once the whole archive has been decoded. Nothing is shown; a
// zero-terminated report of at most dwSize bytes is written into szOutput.
int Unlha(const char* szCmdLine, char* szOutput, uint32_t dwSize);

using UnlhaEntry = int (*)(const char* szCmdLine, char* szOutput, uint32_t dwSize);

class UnLha {
public:
    // The entry point can be replaced, so a caller's handling of results and output text
    // can be tried without real archives.
    explicit UnLha(UnlhaEntry entry = &Unlha) : entry_(entry) {}

    std::u16string Message;   // output text of the last command, lines ending in CR LF
    int16_t LastError = 0;    // result of the last command; 0 is success

    // Runs one command line. Never throws; afterwards LastError and Message tell the
    // outcome. When the entry point cannot be called at all, LastError is
    // kUnlhaNotCalled: a caller must not go on as if the files had appeared.
    void ExecuteCmd(const std::u16string& sCmd);

private:
    UnlhaEntry entry_;
};

}  // namespace zenk
