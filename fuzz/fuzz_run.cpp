// A whole prediction run over fuzzed meeting files handed in as bytes, with the sample
// reference tables and no archive. Input: two bytes (little-endian) giving the race
// card's length, the race card JRA#DEN1.DAT, then the horse file JRA#UMAJ.DAT.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "folder/reportfiles.h"
#include "fuzz_support.h"
#include "input/torikesi.h"
#include "predict/run.h"

using namespace zenk;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string box = [] {
        const std::string& b = fuzz::Sandbox();
        fuzz::CopySampleTables(b);
        fs::create_directories(fs::path(b) / "WFILE");
        fs::create_directories(fs::path(b) / "KFILE");
        return b;
    }();
    if (size < 2) return 0;
    size_t cardLength = size_t(data[0]) | size_t(data[1]) << 8;
    const char* rest = reinterpret_cast<const char*>(data) + 2;
    size_t restSize = size - 2;
    if (cardLength > restSize) cardLength = restSize;
    MeetingFiles files;
    files.raceCard.assign(rest, cardLength);
    files.horses.assign(rest + cardLength, restSize - cardLength);
    files.hasRaceCard = files.hasHorses = true;

    static RunState state;
    fuzz::QuietHost host;
    MemoryReportStore store;   // a run is judged from what it would have written
    RunOptions options;
    options.seed = 1;
    options.store = &store;
    options.data = &files;
    RunSummary s = RunPrediction(state, box, u"9805175", host, ScratchCollection(), options);

    const std::string w = box + "/WFILE/W9805175.dat", k = box + "/KFILE/K9805175.dab";
    if (s.outcome == RunOutcome::Done) {
        // Both reports whole, in place, and no temporary left.
        if (store.files.size() != 2 || !store.files.count(w) || !store.files.count(k)) __builtin_trap();
        const std::string& wb = store.files[w];
        if (wb.size() < 4 || wb.compare(wb.size() - 2, 2, "\r\n") != 0) __builtin_trap();
        if (s.racesPredicted + s.racesSkipped != s.racesRead) __builtin_trap();
    } else {
        // A failed run leaves nothing, and says why.
        if (!store.files.empty() || s.error.empty()) __builtin_trap();
    }
    // The run writes no data file into the folder.
    if (fs::exists(box + "/JRA#DEN1.DAT") || fs::exists(box + "/JRA#UMAJ.DAT")) __builtin_trap();
    return 0;
}
