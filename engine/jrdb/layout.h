// Where JRDB keeps each field the importer reads: the record length of every file type
// (bytes per record, without the line end) and the position (1-based, as JRDB's format
// documents count) and length of each field. docs/jrdb-formats.md gives the sources and
// where they disagree.
#pragma once

#include <string_view>

namespace zenk::jrdb::layout {

struct Field {
    int pos;   // 1-based, as the format documents write it
    int len;

    // The field's bytes in a record of the right length.
    std::string_view of(std::string_view record) const { return record.substr(pos - 1, len); }
};

// The race key that opens BAC, KYI, SED, ZED and HJC records: 場 年 回 日 R.
inline constexpr Field kRaceKey{1, 8};
inline constexpr Field kPlace{1, 2};   // 場コード: 01-10 JRA, above 10 other organisers and abroad
inline constexpr Field kYear{3, 2};
inline constexpr Field kKai{5, 1};
inline constexpr Field kNichi{6, 1};   // a hexadecimal digit: 1-9, then a-f
inline constexpr Field kRace{7, 2};

// BAC 番組データ: one race of the programme.
namespace bac {
inline constexpr int kLength = 182;
inline constexpr Field kDate{9, 8};        // 年月日 yyyymmdd
inline constexpr Field kPostTime{17, 4};   // 発走時間 hhmm
inline constexpr Field kDistance{21, 4};   // 距離
inline constexpr Field kSurface{25, 1};    // 芝ダ障害コード
inline constexpr Field kDirection{26, 1};  // 右左
inline constexpr Field kInOut{27, 1};      // 内外
inline constexpr Field kKind{28, 2};       // 種別
inline constexpr Field kCondition{30, 2};  // 条件
inline constexpr Field kGrade{36, 1};      // グレード
inline constexpr Field kName{37, 50};      // レース名
inline constexpr Field kRunners{95, 2};    // 頭数
inline constexpr Field kName9{107, 18};    // レース名９文字
}  // namespace bac

// KYI 競走馬データ: one runner of the day.
namespace kyi {
inline constexpr int kLength = 1022;
inline constexpr Field kHorseNo{9, 2};      // 馬番
inline constexpr Field kPedigree{11, 8};    // 血統登録番号
inline constexpr Field kName{19, 36};       // 馬名
inline constexpr Field kBaseOdds{96, 5};    // 基準オッズ ZZ9.9: the win odds JRDB expects
inline constexpr Field kBasePopularity{101, 2};   // 基準人気順位
inline constexpr Field kWeight{184, 3};     // 負担重量, 0.1 kg
inline constexpr Field kJockey{336, 5};     // 騎手コード
inline constexpr int kPreviousCount = 5;
// 前走k競走成績キー (k = 1..5): 16 bytes each, one after the other.
constexpr Field Previous(int k) { return Field{204 + 16 * (k - 1), 16}; }
}  // namespace kyi

// SED 成績データ and ZED 前走データ (the same layout): one runner's result.
namespace sed {
inline constexpr int kLength = 374;
inline constexpr Field kHorseNo{9, 2};       // 馬番
inline constexpr Field kResultKey{11, 16};   // 競走成績キー: 血統登録番号 + 年月日
inline constexpr Field kPedigree{11, 8};     // 血統登録番号
inline constexpr Field kDate{19, 8};         // 年月日 yyyymmdd
inline constexpr Field kName{27, 36};        // 馬名
inline constexpr Field kDistance{63, 4};     // 距離
inline constexpr Field kSurface{67, 1};      // 芝ダ障害コード
inline constexpr Field kDirection{68, 1};    // 右左
inline constexpr Field kInOut{69, 1};        // 内外
inline constexpr Field kKind{72, 2};         // 種別
inline constexpr Field kCondition{74, 2};    // 条件
inline constexpr Field kGrade{80, 1};        // グレード
inline constexpr Field kFinish{141, 2};      // 着順
inline constexpr Field kIrregular{143, 1};   // 異常区分
inline constexpr Field kTime{144, 4};        // タイム: m + sss tenths
inline constexpr Field kWeight{148, 3};      // 斤量, 0.1 kg
inline constexpr Field kOdds{175, 6};        // 確定単勝オッズ
inline constexpr Field kPopularity{181, 2};  // 確定単勝人気順位
inline constexpr Field kTrackBias{189, 3};   // 馬場差
inline constexpr Field kJockey{323, 5};      // 騎手コード
}  // namespace sed

// KAB 開催データ: one racecourse's meeting day.
namespace kab {
inline constexpr int kLength = 70;
inline constexpr Field kKey{1, 6};         // 開催キー: 場 年 回 日
inline constexpr Field kDate{7, 8};        // 年月日 yyyymmdd
inline constexpr Field kTurfBias{28, 3};   // 芝馬場差
inline constexpr Field kDirtBias{46, 3};   // ダ馬場差
}  // namespace kab

// KZA 騎手データ (every jockey) and KSA (the changed ones): the same layout.
namespace kza {
inline constexpr int kLength = 270;
inline constexpr Field kCode{1, 5};         // 騎手コード
inline constexpr Field kName{15, 12};       // 騎手名
inline constexpr Field kShortName{57, 6};   // 騎手名略称
}  // namespace kza

// HJC 払戻情報データ: one race's payouts.
namespace hjc {
inline constexpr int kLength = 442;
// 単勝払戻: three slots of 馬番 (2) + 払戻金 (7, right-aligned), one after the other; more
// than one filled for a dead heat, blank slots after the last.
inline constexpr int kWinSlots = 3;
constexpr Field WinHorse(int k) { return Field{9 + 9 * (k - 1), 2}; }     // k = 1..3
constexpr Field WinYen(int k) { return Field{11 + 9 * (k - 1), 7}; }
// 馬連払戻: three slots of 馬番組合せ (4: the two horse numbers) + 払戻金 (8).
inline constexpr int kQuinellaSlots = 3;
constexpr Field QuinellaHorses(int k) { return Field{108 + 12 * (k - 1), 4}; }
constexpr Field QuinellaYen(int k) { return Field{112 + 12 * (k - 1), 8}; }
}  // namespace hjc

// The file types JRDB publishes that the importer does not read: recognised by their
// name's prefix and reported as not used. A length of 0 means the importer does not check
// it (the documents' stated lengths for these are not verified here). KAA is the older
// form of KAB, KTA the 登録馬データ. A name of the same shape with a prefix not listed here
// is taken for a kind JRDB added since, and is not used either (KindOfName).
struct OtherType {
    std::string_view prefix;
    int length;
};
inline constexpr OtherType kOtherTypes[] = {
    {"BAB", 0},  {"CHA", 0},   {"CSA", 270}, {"CYA", 0}, {"CYB", 0},  {"CZA", 270},
    {"HJB", 0},  {"JOA", 0},   {"KAA", 54},  {"KKA", 322}, {"KTA", 386}, {"KYG", 0},
    {"KYH", 0},  {"MSA", 0},   {"MZA", 0},   {"OT", 0},  {"OU", 0},   {"OV", 0},
    {"OW", 778}, {"OZ", 955},  {"SEC", 0},   {"SKB", 0}, {"SRA", 0},  {"SRB", 0},
    {"TYB", 0},  {"UKC", 290}, {"ZEC", 0},   {"ZKB", 0},
};

}  // namespace zenk::jrdb::layout
