#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sjis.h"

using namespace zenk;

TEST(Sjis, RoundTripsAndCountsBytes) {
    struct Case { std::u16string text; std::string bytes; int width; };
    for (const auto& [text, bytes, width] : std::vector<Case>{
             {u"ABC 09", "ABC 09", 6},
             {u"東京", "\x93\x8c\x8b\x9e", 4},
             {u"ｱｲ", "\xb1\xb2", 2},
             {u"～", "\x81\x60", 2},           // the wave dash of code page 932
             {u"Ｚ！Zir95", "\x82\x79\x81\x49Zir95", 9},
         }) {
        EXPECT_EQ(ToSjis(text), bytes) << ToUtf8(text);
        EXPECT_EQ(FromSjis(bytes), text) << ToUtf8(text);
        EXPECT_EQ(SjisWidth(text), width) << ToUtf8(text);
    }
}

TEST(Sjis, DamagedBytesNeverStopTheDecoder) {
    EXPECT_EQ(FromSjis("A\x82"), u"A?");          // lead byte cut off by the field's end
    EXPECT_EQ(FromSjis("\xa0" "B"), u"?B");       // a byte that starts no character
    EXPECT_EQ(ToSjis(u"a😀b"), "a??b");           // no Shift_JIS form: one "?" per unit
}

TEST(Sjis, ByteCutsDropASplitCharacter) {
    EXPECT_EQ(LeftBytes(u"東京AB", 3), u"東");
    EXPECT_EQ(LeftBytes(u"東京AB", 5), u"東京A");
    EXPECT_EQ(RightBytes(u"AB東京", 3), u"京");
    EXPECT_EQ(RightBytes(u"          ５００万", 10), u"  ５００万");
}
