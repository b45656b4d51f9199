// The race card reader: any bytes as one record, and as a whole JRA#DEN1.DAT.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "input/racecard.h"
#include "text/text.h"

using namespace zenk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    static Race race;
    ConvertRaceCard(race, bytes);
    // Everything a report later does with the race's texts.
    (void)SjisWidth(race.raceName + race.courseText + race.gradeText + race.conditionText);

    static const std::string folder = fuzz::Sandbox();
    fuzz::WriteFile(folder + "/JRA#DEN1.DAT", bytes);
    static RaceArray races;
    static RaceDayArray days;
    ReadResult r = ReadRaceCard(races, folder, "JRA#DEN1.DAT", days);
    if (r.ok() && (r.count < 0 || r.count > kMaxRaces)) __builtin_trap();
    if (!r.ok() && r.count != 0) __builtin_trap();
    for (int b = 1; b <= r.count; ++b) {
        if (races(b).horseCount < 0 || races(b).horseCount > kMaxRunners) __builtin_trap();
        (void)PlaceName(days(b).place);
    }
    return 0;
}
