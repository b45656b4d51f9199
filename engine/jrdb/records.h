// JRDB's records as the importer uses them. JRDB publishes fixed-width Shift_JIS records,
// one per line; each record below keeps its line (`raw`, without the line end) for the
// store and the fields the importer reads, as the bytes the line holds there (no trimming,
// no conversion). Positions and lengths live in jrdb/layout.h and nowhere else.
//
// The day's own races (BAC, KYI, KAB) are checked where the importer relies on them: a
// race key, date, distance or horse number that does not parse makes the record bad.
// Results (SED, ZED) also describe past runs at other organisers' courses, which carry
// letters in 回 and 日, blank 種別 and 条件, race numbers like "A2" and left-aligned
// distances; they are read leniently, as the run reads every field.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "jrdb/layout.h"

namespace zenk::jrdb {

// The race key: 場 (2) 年 (2) 回 (1) 日 (1) R (2), as the record holds it.
struct RaceKey {
    std::string text;   // 8 bytes

    std::string_view place() const { return layout::kPlace.of(text); }
    std::string_view year() const { return layout::kYear.of(text); }
    std::string_view kai() const { return layout::kKai.of(text); }
    std::string_view nichi() const { return layout::kNichi.of(text); }
    std::string_view race() const { return layout::kRace.of(text); }
};

// BAC: one race of the programme.
struct Program {
    std::string raw;
    RaceKey key;
    std::string date;        // 年月日, yyyymmdd
    std::string postTime;    // 発走時間, hhmm
    std::string distance;    // 距離
    std::string surface;     // 芝ダ障害コード: 1 turf, 2 dirt, 3 jump
    std::string direction;   // 右左: 1 right, 2 left, 3 straight, 9 other
    std::string inOut;       // 内外: 1 inner, 2 outer, ...
    std::string kind;        // 種別 (2)
    std::string condition;   // 条件 (2)
    std::string grade;       // グレード (1)
    std::string name;        // レース名 (Shift_JIS bytes as stored)
    std::string name9;       // レース名９文字 (Shift_JIS bytes as stored)
};

// KYI: one runner of the day.
struct Entry {
    std::string raw;
    RaceKey key;
    std::string horseNo;      // 馬番 (2)
    std::string pedigree;     // 血統登録番号 (8)
    std::string name;         // 馬名 (36 Shift_JIS bytes as stored)
    std::string weight;       // 負担重量 (3, tenths of a kilogram)
    std::string jockey;       // 騎手コード (5)
    std::array<std::string, 5> previous;   // 前走1..5競走成績キー (16 each; blank when none)
};

// SED (and ZED, the same layout): one runner's result.
struct Result {
    std::string raw;
    RaceKey key;
    std::string horseNo;      // 馬番
    std::string resultKey;    // 競走成績キー: 血統登録番号 (8) + 年月日 (8)
    std::string date;         // 年月日 of the race, yyyymmdd (from the result key)
    std::string distance;     // 距離
    std::string surface;      // 芝ダ障害コード
    std::string direction;    // 右左
    std::string inOut;        // 内外
    std::string kind;         // 種別
    std::string condition;    // 条件 (2; blank abroad and at other organisers' courses)
    std::string grade;        // グレード
    std::string finish;       // 着順 (2)
    std::string irregular;    // 異常区分 (1)
    std::string time;         // タイム (4, m + sss tenths)
    std::string weight;       // 斤量 (3, tenths of a kilogram)
    std::string odds;         // 確定単勝オッズ
    std::string popularity;   // 確定単勝人気順位 (2)
    std::string trackBias;    // 馬場差 (3; often blank)
};

// KAB: one racecourse's meeting day.
struct MeetingDay {
    std::string raw;
    std::string key;          // 開催キー: 場 年 回 日 (6)
    std::string date;         // 年月日, yyyymmdd
    std::string turfBias;     // 芝馬場差 (left-aligned, often blank)
    std::string dirtBias;     // ダ馬場差
};

// KZA (every jockey) and KSA (the changed ones): one jockey.
struct Jockey {
    std::string raw;
    std::string code;         // 騎手コード (5)
    std::string name;         // 騎手名 (Shift_JIS bytes as stored)
    std::string shortName;    // 騎手名略称 (Shift_JIS bytes as stored)
};

// HJC: one race's payouts, kept whole for the results.
struct Payout {
    std::string raw;
    RaceKey key;
};

}  // namespace zenk::jrdb
