/*
 * Checks that ToWide turns half-width text and numbers into full-width text. Outer spaces are
 * dropped and inner ones made full-width, half-width kana are joined with a following voiced mark,
 * and full-width input passes unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/fullwidth.h"
#include "text/sjis.h"

using namespace zenk;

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
    // The number overloads give full-width digits, with a full-width minus sign for negatives.
    EXPECT_EQ(ToWide(12L), u"１２");
    EXPECT_EQ(ToWide(-3L), u"－３");
    // Everything ToWide yields must be encodable, at two bytes a character.
    std::u16string ascii;
    for (char16_t c = 0x21; c < 0x7F; ++c) ascii += c;
    EXPECT_EQ(SjisWidth(ToWide(ascii)), 2 * int(ascii.size()));
    EXPECT_EQ(ToSjis(ToWide(ascii)).find('?'), std::string::npos);
}
