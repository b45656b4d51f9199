// zenk-cli import: JRDB data into the store, the meeting archives and the tables.
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "command.h"
#include "common.h"
#include "folder/appfolder.h"
#include "import/importer.h"
#include "text/sjis.h"

namespace zenk::cli {

namespace {

// Holds only the command's description; ImportCommand returns its one static instance.
class Import : public Command {
public:
    Import()
        : Command({
              .name = "import",
              .operands = "[FILE|FOLDER...]",
              .summary = "import JRDB data: store it, write the meetings' archives, rebuild {tables}",
              .about = "Reads JRDB data files (BAC, KYI, KAB, ZED, SED, KZA, KSA, HJC; any letter case; lines "
                       "ending in CR LF or LF), JRDB's .lzh and .zip packs of them, or folders holding either, "
                       "and keeps every record in the folder's store, zenk.db. Each file is stored whole or not "
                       "at all; a file imported again changes nothing. Then every meeting day whose data changed "
                       "gets its archive in {archives} (one line each on standard output), ready for predict, "
                       "and {tables} are rebuilt from the stored history. Tables the import did not make (made by "
                       "hand, say) are left alone unless --tables is given, and such a table, once replaced, is "
                       "kept beside it with the extension .orig. Files of a type the import does not use (KAA, "
                       "KTA, ... and any name of JRDB's shape, two to four letters, yymmdd and .txt, of a kind it "
                       "does not know) are skipped. A summary ends the output; it counts the files skipped, the "
                       "files already imported and the courses whose history holds too few winning times for a "
                       "standard time, and --verbose lists them. On a terminal, progress is shown on standard error. "
                       "With --tables and no file, {tables} are made again from what the store holds, and the "
                       "archives an interrupted import left unwritten are written.",
              .options = {{{"--tables"}, "", "rewrite {tables} even when the current ones were not made by "
                                             "an import; alone, from the store's history"},
                          {{"--verbose"}, "", "list every course too thin for a standard time, every file "
                                              "skipped and every file already imported, one a line, instead "
                                              "of their numbers alone"}},
              .examples = "zenk-cli import ~/Downloads/PACI260103.zip   a daily pack\n"
                          "zenk-cli import ~/jrdb/2025                   every file and pack in a folder\n"
                          "zenk-cli import --tables                      the tables again from the store\n",
              .exitStatus = "0 when every file was imported (or was already), 1 when any file was refused, not "
                            "found or not read, the store could not be read or written, another run held the "
                            "folder, or --tables alone found no store; 2 for a usage error.",
          }) {}

protected:
    int execute(const Arguments& args) const override;
};

// Prints the meetings as they are written and, on a terminal, a progress line.
class ConsoleImport : public jrdb::ImportListener {
public:
    // Whether standard error is a terminal is decided once. Meeting lines are printed either way,
    // but progress is drawn only on a terminal.
    ConsoleImport() : terminal_(isatty(STDERR_FILENO) != 0) {}
    ~ConsoleImport() override { clear(); }

    // index counts from zero and is shown as index + 1 of count: the first of 3 files shows
    // "[1/3]".
    void fileStarted(const std::string& display, int index, int count) override {
        file_ = display;
        index_ = index;
        count_ = count;
        show(0, 0);
    }
    // The first argument is ignored; only the bytes read and the file's size drive the percentage.
    void fileProgress(long, long long bytes, long long size) override { show(bytes, size); }
    void meetingWritten(const std::u16string& line) override {
        clear();
        PrintUtf8(line + u"\n");
        std::fflush(stdout);
    }
    void clear() {
        if (shown_) std::fprintf(stderr, "\r\033[K");
        shown_ = false;
    }

private:
    void show(long long bytes, long long size) {
        if (!terminal_) return;
        // The percentage is rounded down: 512 of 2048 bytes shows 25%. A size of 0 shows 0%
        // instead of dividing by zero. The product is taken in long long.
        int percent = size > 0 ? int(bytes * 100 / size) : 0;
        std::fprintf(stderr, "\r\033[K[%d/%d] %s %d%%", index_ + 1, count_, file_.c_str(), percent);
        std::fflush(stderr);
        shown_ = true;
    }

    bool terminal_;
    bool shown_ = false;
    std::string file_;
    int index_ = 0, count_ = 0;
};

}  // namespace

const Command& ImportCommand() {
    static const Import command;
    return command;
}

int Import::execute(const Arguments& args) const {
    // At least one FILE or FOLDER, or --tables, is needed. --tables alone means the tables are
    // rebuilt from the store.
    if (args.operands.empty() && !args.has("--tables")) return usageError("no file or folder named");
    jrdb::ImportOptions options;
    options.rewriteTables = args.has("--tables");
    // The tables alone are made from the store: without one there is nothing to make them from.
    if (args.operands.empty() && !HasStore(args.appFolder())) return kFailed;
    AppFolder folder(args.appFolder());
    ConsoleImport listener;
    // With --tables alone the operand list is empty, and the import works from the store.
    jrdb::ImportSummary summary = jrdb::ImportJrdb(folder, args.operands, options, listener);
    // The progress line is erased before the summary is printed.
    listener.clear();
    for (const std::u16string& line : summary.lines(args.has("--verbose"))) {
        // "エラー: " is five UTF-16 units, so substr(5) drops exactly that prefix and the rest goes
        // to standard error behind "zenk-cli: ".
        if (line.rfind(u"エラー: ", 0) == 0)
            PrintError(u"zenk-cli: " + line.substr(5));
        else
            PrintUtf8(line + u"\n");
    }
    // Only 0 or 1 can come from here; usage errors return earlier.
    return summary.ok() ? kOk : kFailed;
}

}  // namespace zenk::cli
