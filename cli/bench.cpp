// zenk-cli bench: the whole prediction over the sample meetings with fixed seeds, reports
// kept in memory. The signature covers every report byte, so any change of behaviour
// shows as a changed signature.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "command.h"
#include "common.h"
#include "folder/appfolder.h"
#include "folder/paths.h"
#include "folder/reportfiles.h"
#include "input/torikesi.h"
#include "predict/run.h"
#include "text/text.h"

namespace zenk::cli {

namespace {

uint64_t Fnv1a(uint64_t h, std::string_view bytes) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

std::string DefaultSampleFolder() {
    std::string beside = JoinPath(ExecutableFolder(), "sample");
    if (std::filesystem::is_directory(beside)) return beside;
    return ZENK_SAMPLE;
}

class Bench : public Command {
public:
    Bench()
        : Command({
              .name = "bench",
              .summary = "time the prediction of the sample; a signature of its reports",
              .about = "Predicts every archive of the bundled sample (or of DIR/{archives}) with fixed seeds, "
                       "working on a temporary copy and keeping the reports in memory: nothing is written to "
                       "the folder. Prints the number of meetings and races, the time taken, and a signature of "
                       "every report byte, which changes whenever any report would.",
              .options = {{{"--rounds"}, "N", "predict the whole set N times (default 1)"}},
              .examples = "zenk-cli bench                  the sample once\n"
                          "zenk-cli bench --rounds 10      ten times over, for a steadier time\n",
              .exitStatus = "0 when every meeting was predicted, 1 when any failed, 2 for a usage error.",
              .folderHelp = "predict the archives of DIR/{archives} with the tables of DIR instead of the "
                            "bundled sample",
              .folderOnlyWhenNamed = true,
          }) {}

protected:
    int execute(const Arguments& args) const override;
};

}  // namespace

const Command& BenchCommand() {
    static const Bench command;
    return command;
}

int Bench::execute(const Arguments& args) const {
    if (!args.operands.empty()) return usageError("unexpected argument " + args.operands.front());
    long rounds = 1;
    for (const std::string& v : args.values("--rounds")) {
        char* end = nullptr;
        rounds = std::strtol(v.c_str(), &end, 10);
        if (v.empty() || *end != '\0' || rounds < 1) return usageError("--rounds needs a positive number");
    }
    const std::string source = args.appFolderNamed() ? args.appFolder() : DefaultSampleFolder();

    // A scratch application folder holding the archives and tables; the reports stay in memory.
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path work = fs::temp_directory_path(ec) / ("zenk-bench-" + std::to_string(::getpid()));
    const AppFolder from(source), to(work.string());
    fs::create_directories(to.archiveFolder(), ec);
    for (const char* table : kTableNames)
        fs::copy_file(from.tablePath(table), JoinPath(to.path(), table), fs::copy_options::overwrite_existing, ec);
    std::vector<std::u16string> names = ArchiveNames(source);
    for (const std::u16string& name : names)
        fs::copy_file(JoinPath(from.archiveFolder(), ToUtf8(name)), JoinPath(to.archiveFolder(), ToUtf8(name)),
                      fs::copy_options::overwrite_existing, ec);
    if (names.empty()) {
        PrintError(u"no archives in " + FromUtf8(from.archiveFolder()));
        fs::remove_all(work, ec);
        return kFailed;
    }

    SilentHost host;
    ScratchCollection none;
    RunState state;
    MemoryReportStore store;
    RunOptions options;
    options.seed = 20261212;
    options.store = &store;
    uint64_t signature = 0xcbf29ce484222325ULL;
    int meetings = 0, races = 0;
    bool failed = false;
    auto start = std::chrono::steady_clock::now();
    for (long round = 0; round < rounds; ++round) {
        for (const std::u16string& name : names) {
            std::u16string key = name.substr(0, name.size() - std::strlen(kArchiveExtension));
            RunSummary s = RunPrediction(state, work.string(), key, host, none, options);
            if (s.outcome != RunOutcome::Done) {
                failed = true;
                continue;
            }
            ++meetings;
            races += s.racesPredicted;
            for (const auto& [path, bytes] : store.files) signature = Fnv1a(signature, bytes);
            store.files.clear();
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fs::remove_all(work, ec);

    std::printf("meetings %d  races %d  time %.3f s  (%.2f ms per meeting)\n", meetings, races,
                seconds, meetings ? seconds * 1000 / meetings : 0.0);
    std::printf("signature %016llx\n", static_cast<unsigned long long>(signature));
    return failed ? kFailed : kOk;
}

}  // namespace zenk::cli
