// The reference tables kept in the application folder: KIJUN.DAT standard times,
// ZENK.DAT track corrections, KISYU.DAT jockey names. Read only, once per run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/racecourse.h"
#include "input/records.h"
#include "port.h"

namespace zenk {

inline constexpr size_t kKijunRecordSize = 20;
inline constexpr size_t kZenkRecordSize = 36;

// Each loader returns the number of entries loaded. Any failure (the file missing or
// unreadable, more entries than the table holds, and for the two binary tables an empty
// file) shows "<file> 読み込みエラー" with the application's title and gives 0; the
// entries read before an overflow stay in the table but no search reaches them.
// A binary table whose length rounds up to one more record reads the missing bytes of
// that record as zeros.
int16_t LoadKijun(KijunArray& table, const std::string& appFolder, const std::string& fileName, Host& host);
int16_t LoadZenk(ZenkArray& table, const std::string& appFolder, Host& host);
// One jockey per line; lines end in CR LF, LF or CR, the last one may have no end.
// An empty file is no failure: count 0.
int16_t LoadKisyu(KisyuArray& table, const std::string& appFolder, Host& host);

// One entry from one record (20 and 36 bytes; a shorter one reads as zeros beyond).
void ConvertKijun(KijunData& entry, std::string_view record);
void ConvertZenk(ZenkData& entry, std::string_view record);
// One entry from one line of KISYU.DAT.
void ConvertKisyu(KisyuData& entry, std::u16string_view line);


}  // namespace zenk
