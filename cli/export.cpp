// zenk-cli export: meetings read back from their reports, as CSV, JSON or PDF.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "common.h"
#include "input/datafile.h"
#include "report/export.h"
#include "exportpdf.h"
#include "folder/appfolder.h"
#include "folder/meetings.h"
#include "report/reportreader.h"
#include "text/text.h"

namespace zenk::cli {

namespace {

const char* const kExportUsage =
    "usage: zenk-cli export [--app-folder DIR] KEY... [--csv | --json | --pdf] [--races] [-o FILE]\n"
    "\n"
    "Reads the W and K reports of each meeting and writes them out:\n"
    "  --csv    (the default) one row per runner, UTF-8 with a byte-order mark\n"
    "  --races  with --csv: one row per race with its picks and percentages instead\n"
    "  --json   one object per meeting with its races and runners\n"
    "  --pdf    the pages the window prints (W report, new page, K report); one KEY and\n"
    "           -o FILE; --colour draws the marks in colour\n"
    "-o FILE writes the file whole (it is replaced only once everything was written);\n"
    "without it the text goes to standard output. The README describes every column.\n";

// Writes the file whole: into a temporary file beside it, renamed over it at the end.
bool WriteWhole(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.flush();
        if (!out) {
            std::remove(temporary.c_str());
            PrintError(u"書き込めません: " + FromUtf8(path));
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        PrintError(u"書き込めません: " + FromUtf8(path));
        return false;
    }
    return true;
}

const ZenkFile* FindMeeting(const std::vector<ZenkFile>& files, const std::string& key) {
    for (const ZenkFile& f : files)
        if (SameKey(f.name, FromUtf8(key))) return &f;
    return nullptr;
}

std::u16string ReportText(const std::string& path) {
    std::string bytes;
    if (path.empty() || ReadFileBytes(path, bytes) != FileStatus::Ok) return {};
    return FromSjis(bytes);
}

}  // namespace

int Export(std::vector<std::string> args) {
    if (WantsHelp(args)) {
        std::cout << kExportUsage;
        return kOk;
    }
    std::string appFolder;
    if (!TakeAppFolder(args, appFolder)) return kUsage;
    enum class Format { Csv, Json, Pdf } format = Format::Csv;
    int formats = 0;
    bool races = false, colour = false;
    std::string output;
    std::vector<std::string> keys;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--csv") { format = Format::Csv; ++formats; }
        else if (a == "--json") { format = Format::Json; ++formats; }
        else if (a == "--pdf") { format = Format::Pdf; ++formats; }
        else if (a == "--races") races = true;
        else if (a == "--colour" || a == "--color") colour = true;
        else if (a == "-o" || a == "--output") {
            if (i + 1 >= args.size()) return UsageError(a + " needs a FILE", kExportUsage);
            output = args[++i];
        } else if (a.rfind("--output=", 0) == 0) {
            output = a.substr(9);
        } else if (!a.empty() && a[0] == '-') {
            return UsageError("unknown option " + a, kExportUsage);
        } else {
            keys.push_back(a);
        }
    }
    if (keys.empty()) return UsageError("KEY is missing", kExportUsage);
    if (formats > 1) return UsageError("choose one of --csv, --json and --pdf", kExportUsage);
    if (races && format != Format::Csv) return UsageError("--races goes with --csv", kExportUsage);
    if (format == Format::Pdf && (keys.size() != 1 || output.empty()))
        return UsageError("--pdf takes one KEY and -o FILE", kExportUsage);
    if (output == "-") output.clear();

    const std::vector<ZenkFile> files = AppFolder(appFolder).resultFiles();
    std::vector<const ZenkFile*> entries;
    for (const std::string& key : keys) {
        const ZenkFile* entry = FindMeeting(files, key);
        if (!entry) {
            PrintError(u"レポートがありません: " + FromUtf8(key));
            return kFailed;
        }
        entries.push_back(entry);
    }

    if (format == Format::Pdf) {
        const ZenkFile& e = *entries.front();
        const std::u16string w = ReportText(e.WFile), k = ReportText(e.KFile);
        if (w.empty() && k.empty()) {
            PrintError(u"レポートを読み込めません: " + e.name);
            return kFailed;
        }
        std::u16string error;
        if (!WritePdf(output, w, k, colour, error)) {
            PrintError(error);
            return kFailed;
        }
        return kOk;
    }

    // Every meeting is read before anything is written: a damaged report leaves no file.
    std::vector<ReportMeeting> meetings;
    for (const ZenkFile* entry : entries) {
        ReportReadResult r = ReadReports(*entry);
        if (!r.ok()) {
            PrintError(r.error);
            return kFailed;
        }
        meetings.push_back(std::move(r.meeting));
    }
    const std::string text = format == Format::Json ? MeetingsJson(meetings)
                             : races                ? RacesCsv(meetings)
                                                    : RunnersCsv(meetings);
    if (output.empty()) {
        std::cout.write(text.data(), std::streamsize(text.size()));
        std::cout.flush();
        return std::cout ? kOk : kFailed;
    }
    return WriteWhole(output, text) ? kOk : kFailed;
}

}  // namespace zenk::cli
