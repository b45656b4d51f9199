// One record of the horse file JRA#UMAJ.DAT: 1825 bytes per runner, the horse's name and
// five past-run blocks of 136 bytes from byte 637; and the copy step, which takes a
// record's fields into a Horse.
#pragma once

#include <cstddef>
#include <string_view>

#include "input/cardlayout.h"
#include "input/records.h"

namespace zenk {

// The copy step: the horse's name, and run k (1..5) from its past-run block. A record
// shorter than 1825 bytes reads as blanks beyond its end.
void CopyHorseName(Horse& horse, std::string_view record);
void CopyRun(Horse& horse, std::string_view record, int k);

// The surface code of a track code: "0" turf, "1" dirt, "5" jump, "-" anything else.
char16_t SurfaceOfTrack(std::u16string_view trackCode);

// A finishing time msss ("1123" is 1 min 12.3 s) in tenths of a second: 723.
float TimeToTenths(std::u16string_view time);

}  // namespace zenk
