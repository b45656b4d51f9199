#include <gtest/gtest.h>

#include "text.h"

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

TEST(ToWide, ConvertsHalfWidthAsCodePage932Does) {
    struct Case { std::u16string in, out; };
    for (const auto& [in, out] : std::vector<Case>{
             {u"12", u"１２"},
             {u" 5 ", u"５"},
             {u"a Z", u"ａ　Ｚ"},
             {u"\"'\\~-", u"”’＼～－"},
             {u"ｶﾞﾊﾟｳﾞｱ", u"ガパヴア"},
             {u"ﾞｱ", u"゛ア"},
             {u"２億", u"２億"},
         })
        EXPECT_EQ(ToWide(in), out) << ToUtf8(in);
    EXPECT_EQ(ToWide(12L), u"１２");
    EXPECT_EQ(ToWide(-3L), u"－３");
    // Everything ToWide yields must be encodable, at two bytes a character.
    std::u16string ascii;
    for (char16_t c = 0x21; c < 0x7F; ++c) ascii += c;
    EXPECT_EQ(SjisWidth(ToWide(ascii)), 2 * int(ascii.size()));
    EXPECT_EQ(ToSjis(ToWide(ascii)).find('?'), std::string::npos);
}

TEST(Val, ReadsLeniently) {
    struct Case { std::string in; double out; };
    for (const auto& [in, out] : std::vector<Case>{
             {"05", 5}, {"  12", 12}, {"", 0}, {"AB", 0}, {"1A2", 1}, {"-7", -7},
             {"55.5", 55.5}, {"1e2", 100}, {"1e", 1}, {" .5", 0.5}, {"+", 0}, {"9 9", 9}})
        EXPECT_EQ(Val(in), out) << "'" << in << "'";
    EXPECT_EQ(Val(u"０１"), 0);   // full-width digits are not numbers to this read
}

TEST(CInt, RoundsHalfToEvenAndClamps) {
    struct Case { double in; int out; };
    for (auto [in, out] : std::vector<Case>{
             {2.5, 2}, {3.5, 4}, {-2.5, -2}, {12.17, 12}, {200.5, 200}, {201.5, 202},
             {1e9, 32767}, {-1e9, -32768}})
        EXPECT_EQ(CInt(in), out) << in;
}

TEST(Format, RoundsHalfAwayFromZero) {
    struct Case { double value; const char* pattern; std::u16string out; };
    for (const auto& [value, pattern, out] : std::vector<Case>{
             {55, "#0.0", u"55.0"}, {5.5, "#0.0", u"5.5"}, {0.05, "#0.0", u"0.1"},
             {33.3, "#0.0", u"33.3"}, {87.5, "###", u"88"}, {0.4, "###", u""},
             {-0.4, "###", u""}, {-3.5, "###", u"-4"}, {0, "##0", u"0"}, {37.5, "##0", u"38"},
             {1012, "###", u"1012"}, {90.66, "##0", u"91"}, {5, "0", u"5"}, {5, "#", u"5"},
             {0, "#", u""}, {72.3, " ###.#", u" 72.3"}, {0.5, " ###.#", u" .5"},
             {2.675, "#0.00", u"2.68"},   // the decimal text decides, not the binary value
         })
        EXPECT_EQ(FormatDouble(value, pattern), out) << value << " " << pattern;
    EXPECT_EQ(FormatSingle(723.0f / 10, " ###.#"), u" 72.3");
    EXPECT_EQ(FormatSingle(100.0f, "##0"), u"100");
    EXPECT_EQ(FormatText(u"05", " @"), u" 05");
}

TEST(FixedFields, CutAndPad) {
    EXPECT_EQ(FixText(u"ABCDEFGHIJK", 9), u"ABCDEFGHI");
    EXPECT_EQ(FixText(u"05", 4), u"05  ");
    FixedText<4> t = u"05";
    EXPECT_EQ(t, u"05  ");
    t = u"123456";
    EXPECT_EQ(t.str(), u"1234");
    EXPECT_EQ(RightAlign(u"5", 2), u" 5");
    EXPECT_EQ(RightAlign(u"1234", 3), u"234");
    EXPECT_EQ(Mid(u"ABCDEFG", 5, 3), u"EFG");
    EXPECT_EQ(Mid(u"ABC", 5, 3), u"");
    EXPECT_EQ(Right(u"AB", 5), u"AB");
}

TEST(Format, QuickPathAgreesWithDecimalText) {
    // Values near halves and at every scale the reports meet, in both precisions.
    for (int i = -20000; i <= 20000; ++i) {
        double v = i / 200.0 + (i % 7) * 1e-9;
        for (const char* pattern : {"##0", "#0.0", " ###.#", "###"}) {
            EXPECT_EQ(FormatDouble(v, pattern), FormatByDecimalText(v, 15, pattern)) << v;
            float f = float(v);
            EXPECT_EQ(FormatSingle(f, pattern), FormatByDecimalText(f, 7, pattern)) << f;
        }
    }
    EXPECT_EQ(FormatDouble(0.05, "#0.0"), u"0.1");
    EXPECT_EQ(FormatDouble(2.5, "##0"), u"3");
    EXPECT_EQ(FormatDouble(-2.5, "##0"), u"-3");
    EXPECT_EQ(FormatDouble(1.0000000000000002, "##0"), u"1");
    EXPECT_EQ(FormatSingle(0.35f, "#0.0"), u"0.4");    // 0.3499999940 as a single shows 0.35
    EXPECT_EQ(FormatSingle(33.35f, "#0.0"), u"33.4");
    EXPECT_EQ(FormatDouble(double(33.35f), "#0.0"), u"33.3");
}
