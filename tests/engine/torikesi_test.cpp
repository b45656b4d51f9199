/*
 * Tests LabelArchiveKey, which accepts a label only when it is exactly the label built from its
 * own seven-character key and otherwise returns nullopt. Extra characters, a quote, a short key or
 * another racecourse all give nullopt. MakeScratch joins the label, "R" with the race number in
 * full-width digits, and the typed horse text or else the number, separated by tabs.
 */
#include "input/torikesi.h"

#include <gtest/gtest.h>

#include <vector>

#include "text/text.h"

namespace zenk {
namespace {

TEST(LabelArchiveKey, OnlyALabelMadeFromItsOwnSevenCharacterKeyNamesAnArchive) {
    struct Case { std::u16string label; std::optional<std::u16string> key; };
    for (const auto& [label, want] : std::vector<Case>{
             {u"9805175 - 東京", u"9805175"},
             {u"9805170 - 小倉", u"9805170"},
             {u"980517A", u"980517A"},                  // its own archive, though no racecourse
             {u"98051755 - 東京", std::nullopt},        // would be taken for 9805175
             {u"9805175x", std::nullopt},
             {u"12 - 函館", std::nullopt},
             {u"9805175 - 京都", std::nullopt},         // not the label of its key
             {u"98\"0517 - 東京", std::nullopt},
             {u"", std::nullopt}})
        EXPECT_EQ(LabelArchiveKey(label), want) << ToUtf8(label);
}

TEST(MakeScratch, TheTypedHorseTextGoesIntoTheKeyAndTheNumberIntoTheEntry) {
    CTorikesi typed = *MakeScratch(u"9805170 - 小倉", 10, 5, u"05");
    EXPECT_EQ(typed.key, u"9805170 - 小倉\tR１０\t05");
    EXPECT_EQ(typed.horseNo, 5);
    EXPECT_EQ(typed.place, 10);
    // Without typed text, the horse number itself is written into the key, as "5" rather than
    // "05".
    EXPECT_EQ(MakeScratch(u"9805170 - 小倉", 10, 5)->key, u"9805170 - 小倉\tR１０\t5");
}

}  // namespace
}  // namespace zenk
