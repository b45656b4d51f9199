// zenk-cli export: meetings read back from their reports, as CSV, JSON or PDF.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "base/datafile.h"
#include "command.h"
#include "common.h"
#include "exportpdf.h"
#include "folder/appfolder.h"
#include "folder/meetings.h"
#include "report/export.h"
#include "report/reportreader.h"
#include "text/text.h"

namespace zenk::cli {

namespace {

// Writes the file whole: into a temporary file beside it, renamed over it at the end.
bool WriteWhole(const std::string& path, const std::string& bytes) {
    // The temporary name is the target plus ".tmp", in the same folder, so the rename below never
    // moves the bytes to another folder. For "races.csv" the text goes first to "races.csv.tmp".
    const std::string temporary = path + ".tmp";
    {
        // trunc empties any file already at the temporary name, so no old bytes can follow the new
        // ones.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // Flushing before the check lets a failed write of the buffered tail show in the stream
        // state.
        out.flush();
        // On failure the partial temporary is removed and the file at path is left as it was.
        if (!out) {
            std::remove(temporary.c_str());
            PrintError(u"書き込めません: " + FromUtf8(path));
            return false;
        }
    }
    // Only this rename touches the target, so path holds either its old content or the whole new
    // text. If the rename fails, the temporary is removed and the old file stays.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        PrintError(u"書き込めません: " + FromUtf8(path));
        return false;
    }
    return true;
}

// Returns the first result file whose name matches key under SameKey, or null. The pointer points
// into files, so it is usable only while that vector lives.
const ZenkFile* FindMeeting(const std::vector<ZenkFile>& files, const std::string& key) {
    for (const ZenkFile& f : files)
        if (SameKey(f.name, FromUtf8(key))) return &f;
    return nullptr;
}

// An empty path, or any read status other than Ok, gives an empty text, which the PDF branch
// treats as a missing report. The bytes are decoded from Shift_JIS.
std::u16string ReportText(const std::string& path) {
    std::string bytes;
    if (path.empty() || ReadFileBytes(path, bytes) != FileStatus::Ok) return {};
    return FromSjis(bytes);
}

// Holds only the command's description; the work is done in execute.
class Export : public Command {
public:
    Export()
        : Command({
              .name = "export",
              .operands = "KEY...",
              .summary = "write meetings' reports as CSV, JSON or PDF",
              .about = "Reads the W and K reports of each meeting KEY (see 'zenk-cli list') and writes them as "
                       "a table of runners (CSV, the default) or of races, as JSON, or as the pages the window "
                       "prints (PDF). The text goes to standard output, or with -o to FILE, which is replaced "
                       "only once it was written whole. The README describes every column.",
              .options = {{{"--csv"}, "", "one row per runner, UTF-8 with a byte-order mark (the default)",
                           "", false, 1},
                          {{"--json"}, "", "one object per meeting with its races and runners", "", false, 1},
                          {{"--pdf"}, "", "the W report and, from a new page, the K report, as the window "
                                          "prints them; one KEY and -o FILE",
                           "", false, 1},
                          {{"--races"}, "", "with --csv: one row per race with its picks and percentages "
                                            "instead"},
                          {{"--colour", "--color"}, "", "with --pdf: the marks in colour"},
                          {{"-o", "--output"}, "FILE", "write to FILE instead of standard output (\"-\" is "
                                                        "standard output)", "a FILE"}},
              .examples = "zenk-cli export 9805175 -o 9805175.csv        its runners\n"
                          "zenk-cli export 9805175 --races -o races.csv  its races\n"
                          "zenk-cli export 9805165 9805175 --json        two meetings as JSON\n"
                          "zenk-cli export 9805175 --pdf --colour -o 9805175.pdf\n"
                          "                                              its printed pages\n",
              .exitStatus = "0 when everything was written, 1 when a report was missing or damaged or the "
                            "file could not be written, 2 for a usage error.",
          }) {}

protected:
    int execute(const Arguments& args) const override;
};

}  // namespace

// A function-local static: it is built on the first call and returned to every later one.
const Command& ExportCommand() {
    static const Export command;
    return command;
}

int Export::execute(const Arguments& args) const {
    // The order here prefers --json, then --pdf. Any mix of the three flags is refused below, so
    // the order matters only when a single flag is given.
    enum class Format { Csv, Json, Pdf } format = args.has("--json") ? Format::Json
                                                 : args.has("--pdf") ? Format::Pdf
                                                                     : Format::Csv;
    // Counts occurrences, not presence, so a repeated flag such as "--csv --csv" counts 2 and is
    // refused as a mix.
    const size_t formats = args.count("--csv") + args.count("--json") + args.count("--pdf");
    const bool races = args.has("--races"), colour = args.has("--colour");
    // When -o is given several times, the last value wins.
    std::string output = args.has("-o") ? args.values("-o").back() : "";
    const std::vector<std::string>& keys = args.operands;
    if (keys.empty()) return usageError("KEY is missing");
    if (formats > 1) return usageError("choose one of --csv, --json and --pdf");
    if (races && format != Format::Csv) return usageError("--races goes with --csv");
    if (format == Format::Pdf && (keys.size() != 1 || output.empty()))
        return usageError("--pdf takes one KEY and -o FILE");
    // "-" becomes the empty string, which below means standard output.
    if (output == "-") output.clear();
    const std::string& appFolder = args.appFolder();

    // The result files are listed once, and every KEY is looked up in that one list.
    const std::vector<ZenkFile> files = AppFolder(appFolder).resultFiles();
    std::vector<const ZenkFile*> entries;
    // Every key is resolved before any report is read, so an unknown KEY ends with kFailed before
    // anything is written.
    for (const std::string& key : keys) {
        const ZenkFile* entry = FindMeeting(files, key);
        if (!entry) {
            PrintError(u"レポートがありません: " + FromUtf8(key));
            return kFailed;
        }
        entries.push_back(entry);
    }

    // The PDF uses the one entry and hands the raw report texts to the module; ReadReports does
    // not parse them on this path.
    if (format == Format::Pdf) {
        const ZenkFile& e = *entries.front();
        const std::u16string w = ReportText(e.WFile), k = ReportText(e.KFile);
        // The PDF is still made when one of the two reports is missing; only when both are empty
        // does it fail.
        if (w.empty() && k.empty()) {
            PrintError(u"レポートを読み込めません: " + e.name);
            return kFailed;
        }
        std::u16string error;
        // colour decides whether the module gets MarkOfLine as its mark callback or null.
        if (!WritePdf(output, w, k, colour, error)) {
            PrintError(error);
            return kFailed;
        }
        return kOk;
    }

    // Every meeting is read before anything is written: a damaged report leaves no file.
    std::vector<ReportMeeting> meetings;
    for (const ZenkFile* entry : entries) {
        // ReadReports reads the meeting's reports, and its error text is printed unchanged.
        ReportReadResult r = ReadReports(*entry);
        if (!r.ok()) {
            PrintError(r.error);
            return kFailed;
        }
        meetings.push_back(std::move(r.meeting));
    }
    // --races was already limited to CSV, so it only chooses between the two CSV builders. JSON
    // ignores it.
    const std::string text = format == Format::Json ? MeetingsJson(meetings)
                             : races                ? RacesCsv(meetings)
                                                    : RunnersCsv(meetings);
    if (output.empty()) {
        // The bytes are written raw, so the builder's output reaches standard output unchanged.
        // The stream state after the flush decides the exit status, so a failed write gives
        // kFailed.
        std::cout.write(text.data(), std::streamsize(text.size()));
        std::cout.flush();
        return std::cout ? kOk : kFailed;
    }
    return WriteWhole(output, text) ? kOk : kFailed;
}

}  // namespace zenk::cli
