// The meeting banner that heads both reports, the progress caption of the race being
// predicted, and the small text routines behind them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "port.h"
#include "input/records.h"

namespace zenk {

// The banner code and program banner every run writes into the meeting banner.
inline constexpr char16_t kBannerCode[] = u"0061";
inline constexpr char16_t kProgramBanner[] = u"Ｚ！Zir95 Ver2.0 By ロナ";

// A two-digit date part as two full-width characters: "05" gives "　５", "12" "１２".
std::u16string WideTwoDigits(std::u16string_view text);

// The weekday character of codes 1..8 (土日祝月火水木金); any other code gives "".
std::u16string WeekdayText(int16_t code);

// The race class as six full-width characters, or twelve spaces for an unknown code.
std::u16string RaceClassText(int16_t code);

// The one-line banner of a meeting day, for example
// " 東京  ９８ 年 ２ 回 ８ 日目 　５月１７日（日）[0061] Ｚ！Zir95 Ver2.0 By ロナ".
std::u16string MeetingBanner(const RaceDay& day, std::u16string_view bannerCode,
                             std::u16string_view programBanner);

// The caption of the race being processed: " 1Ｒ 16頭 10:00発走 ３歳未勝利".
std::u16string RaceProgressText(const Race& race);
// Shows that caption in the progress panel, replacing what it showed.
void ShowRaceProgress(const Race& race, Host& host);

}  // namespace zenk
