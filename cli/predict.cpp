// zenk-cli predict: the prediction run over one archive after another.
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "common.h"
#include "meetings.h"
#include "run.h"
#include "text.h"
#include "torikesi.h"

namespace zenk::cli {

namespace {

const char* const kPredictUsage =
    "usage: zenk-cli predict [--app-folder DIR] [--seed N] [--scratch KEY:RACE:HORSE]... [KEY...]\n"
    "\n"
    "Predicts the meeting of each archive key given (JraData/KEY.lzh; \"KEY.lzh\" may be\n"
    "given for KEY), or of every archive in JraData in list order when none is given, and\n"
    "writes WFILE/W<KEY>.dat and KFILE/K<KEY>.dab. One progress line per meeting goes to\n"
    "standard output, the engine's warnings to standard error.\n"
    "\n"
    "  --seed N                  reproducible run: every race's random sequence is derived\n"
    "                            from N, the archive and the race\n"
    "  --scratch KEY:RACE:HORSE  take horse HORSE of race RACE of meeting KEY out of the\n"
    "                            race (repeatable)\n"
    "\n"
    "Exit status: 0 when every archive was predicted, 1 when any failed, 2 for a usage error.\n";

bool ParseNumber(const std::string& text, long min, long max, long& out) {
    if (text.empty() || text.size() > 18) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    out = std::strtol(text.c_str(), nullptr, 10);
    return out >= min && out <= max;
}

// KEY:RACE:HORSE, the same scratch the scratch dialog records for that meeting, race and
// horse number.
bool ParseScratch(const std::string& text, ScratchCollection& scratches) {
    size_t a = text.find(':');
    size_t b = a == std::string::npos ? a : text.find(':', a + 1);
    if (b == std::string::npos) return false;
    std::u16string key = FromUtf8(text.substr(0, a));
    long race = 0, horse = 0;
    if (!ParseNumber(text.substr(a + 1, b - a - 1), 1, 13, race)) return false;
    if (!ParseNumber(text.substr(b + 1), 0, 32767, horse)) return false;
    std::optional<CTorikesi> entry = MakeScratch(MeetingLabel(key), int(race), int(horse));
    if (!entry || key.size() != 7) return false;
    scratches.add(*entry);
    return true;
}

}  // namespace

int Predict(std::vector<std::string> args) {
    if (WantsHelp(args)) {
        std::cout << kPredictUsage;
        return kOk;
    }
    std::string appFolder;
    if (!TakeAppFolder(args, appFolder)) return kUsage;
    if (!HasTables(appFolder)) return kFailed;

    RunOptions options;
    ScratchCollection scratches;
    std::vector<std::u16string> keys;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--seed" || a == "--scratch") {
            if (i + 1 >= args.size()) return UsageError(a + " needs a value", kPredictUsage);
            const std::string& v = args[++i];
            if (a == "--seed") {
                long seed = 0;
                if (!ParseNumber(v, 0, 999999999999999999L, seed))
                    return UsageError("--seed needs a whole number: " + v, kPredictUsage);
                options.seed = uint64_t(seed);
            } else if (!ParseScratch(v, scratches)) {
                return UsageError("--scratch needs KEY:RACE:HORSE (race 1-13): " + v, kPredictUsage);
            }
        } else if (!a.empty() && a[0] == '-') {
            return UsageError("unknown option " + a, kPredictUsage);
        } else {
            // "9805175.lzh" names the same archive as "9805175".
            std::string key = a;
            if (key.size() > 4 && strcasecmp(key.c_str() + key.size() - 4, ".lzh") == 0)
                key.resize(key.size() - 4);
            keys.push_back(FromUtf8(key));
        }
    }

    bool all = keys.empty();
    if (all) {
        for (const std::u16string& name : ArchiveNames(appFolder)) keys.push_back(name);
        if (keys.empty()) {
            PrintError(u"JraData にアーカイブがありません: " + FromUtf8(appFolder));
            return kFailed;
        }
    }

    ConsoleHost host;
    RunState state;
    bool failed = false;
    for (const std::u16string& entry : keys) {
        // An archive whose name is not exactly 7 characters could name another meeting.
        std::u16string key = all ? RemoveExtension(entry) : entry;
        if (!IsValidArchiveKey(key)) {
            PrintError(u"アーカイブ名が7文字ではないため予想できません: " + entry);
            failed = true;
            continue;
        }
        RunSummary s = RunPrediction(state, appFolder, key, host, scratches, options);
        std::u16string line = MeetingLabel(key) + u": ";
        if (s.outcome == RunOutcome::Done) {
            line += Str(s.racesRead) + u" races read, " + Str(s.racesPredicted) +
                    u" predicted, " + Str(s.racesSkipped) + u" skipped";
        } else {
            line += u"failed";
            failed = true;
        }
        PrintUtf8(line + u"\n");
        std::cout.flush();
    }
    return failed ? kFailed : kOk;
}

}  // namespace zenk::cli
