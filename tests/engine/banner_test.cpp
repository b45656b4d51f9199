/*
 * Checks the texts behind the meeting banner and the race caption, each test walking a table of
 * inputs and expected UTF-16 strings. Widths are also checked in Shift_JIS bytes through
 * SjisWidth, so both the character count and the byte width are pinned.
 */
#include "report/banner.h"

#include <gtest/gtest.h>

#include <vector>

#include "text/text.h"

namespace zenk {
namespace {

// Fills a RaceDay with the five fields these cases vary; every other field keeps its default.
RaceDay Day(int16_t place, std::u16string_view date, std::u16string_view kai,
            std::u16string_view nichi, int16_t weekday) {
    RaceDay d;
    d.place = place;
    d.raceDate = date;
    d.kai = kai;
    d.nichi = nichi;
    d.weekday = weekday;
    return d;
}

TEST(WideTwoDigits, KeepsTwoFullWidthCharacters) {
    struct Case { std::u16string_view in, want; };
    for (auto [in, want] : std::vector<Case>{{u"05", u"　５"}, {u"12", u"１２"}, {u"98", u"９８"},
                                              {u"00", u"　０"}, {u"123", u"２３"}, {u"", u"　０"},
                                              {u" 7", u"　７"}, {u"01", u"　１"}, {u"31", u"３１"},
                                              // only leading digits are read
                                              {u"-5", u"　０"}, {u"+5", u"　０"}, {u"1e1", u"　１"},
                                              {u"9.", u"　９"}, {u"4-", u"　４"}, {u"ab", u"　０"}})
        EXPECT_EQ(WideTwoDigits(in), want) << ToUtf8(in);
}

TEST(WeekdayText, EightCodesAndNothingElse) {
    // Code n maps to days[n-1], so code 1 is the first character and code 8 the last; every code
    // outside 1 to 8 gives an empty text.
    const std::u16string days = u"土日祝月火水木金";
    for (int16_t code = 1; code <= 8; ++code)
        EXPECT_EQ(WeekdayText(code), days.substr(size_t(code - 1), 1)) << code;
    for (int16_t code : {int16_t(0), int16_t(-1), int16_t(9), int16_t(100)})
        EXPECT_EQ(WeekdayText(code), u"") << code;
}

TEST(RaceClassText, KnownCodesAreSixFullWidthCharacters) {
    struct Case { int16_t code; std::u16string_view want; };
    for (auto [code, want] : std::vector<Case>{{11, u"サラ３歳指定"}, {13, u"サラ４歳以上"},
                                                {14, u"サラ５歳以上"}, {18, u"障害４歳以上"},
                                                {19, u"障害５歳以上"}, {24, u"アラ５歳以上"},
                                                {15, u"            "}, {0, u"            "}}) {
        EXPECT_EQ(RaceClassText(code), want) << code;
        // Known and unknown codes alike take 12 Shift_JIS bytes, as six full-width characters or
        // twelve spaces.
        EXPECT_EQ(SjisWidth(RaceClassText(code)), 12) << code;
    }
}

TEST(MeetingBanner, BuildsTheMeetingLine) {
    struct Case {
        const char* what;
        RaceDay day;
        std::u16string_view program;
        std::u16string_view want;
    };
    // The expected lines show a blank kai dropped, a letter nichi made full-width, weekday 9
    // leaving the brackets empty, and a program text longer than 21 characters cut to its first
    // 21.
    const std::vector<Case> cases = {
        {"standard", Day(5, u"980517", u"2", u"8", 2), kProgramBanner,
         u" 東京  ９８ 年 ２ 回 ８ 日目 　５月１７日（日）[0061] Ｚ！Zir95 Ver2.0 By ロナ"},
        {"year 00, December 31", Day(10, u"001231", u"1", u"2", 1), kProgramBanner,
         u" 小倉  　０ 年 １ 回 ２ 日目 １２月３１日（土）[0061] Ｚ！Zir95 Ver2.0 By ロナ"},
        {"blank kai, letter nichi, weekday 9", Day(1, u"980105", u" ", u"a", 9), kProgramBanner,
         u" 札幌  ９８ 年  回 ａ 日目 　１月　５日（）[0061] Ｚ！Zir95 Ver2.0 By ロナ"},
        {"long program banner cut to 21 characters", Day(5, u"980517", u"2", u"8", 2),
         u"ABCDEFGHIJKLMNOPQRSTUVWXYZ",
         u" 東京  ９８ 年 ２ 回 ８ 日目 　５月１７日（日）[0061] ABCDEFGHIJKLMNOPQRSTU"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToUtf8(MeetingBanner(c.day, kBannerCode, c.program)), ToUtf8(c.want)) << c.what;

    const std::u16string standard = MeetingBanner(cases[0].day, kBannerCode, kProgramBanner);
    // 55 UTF-16 units but 78 Shift_JIS bytes, because each full-width character counts two bytes.
    EXPECT_EQ(standard.size(), 55u);
    EXPECT_EQ(SjisWidth(standard), 78);
}

class Recorder : public Host {
public:
    // Keeps every progress text in order, so progress() gives the last one; message boxes are
    // dropped.
    void setProgress(const std::u16string& text) override { shown.push_back(text); }
    std::u16string progress() const override { return shown.empty() ? u"" : shown.back(); }
    void message(const std::u16string&, const std::u16string&, MessageIcon) override {}
    std::vector<std::u16string> shown;
};

TEST(ShowRaceProgress, ShowsTheRaceCaption) {
    struct Case { int16_t raceNo, runners; std::u16string_view start, name, want; };
    const std::vector<Case> cases = {
        {1, 16, u"1000", u"３歳未勝利", u" 1Ｒ 16頭 10:00発走 ３歳未勝利"},
        {12, 8, u"1535", u"", u"12Ｒ  8頭 15:35発走  "},
    };
    for (const auto& c : cases) {
        Race race;
        race.raceNo = c.raceNo;
        race.horseCount = c.runners;
        race.startTime = c.start;
        race.raceName = c.name;
        Recorder host;
        // Seeded with other text, so the check proves that ShowRaceProgress replaced it.
        host.setProgress(u"earlier text");
        ShowRaceProgress(race, host);
        EXPECT_EQ(ToUtf8(host.progress()), ToUtf8(c.want)) << c.raceNo;
    }
}

}  // namespace
}  // namespace zenk
