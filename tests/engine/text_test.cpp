/*
 * Checks the fixed-width text helpers: cutting or space-padding to a width, right alignment
 * keeping the rightmost characters, and Mid and Right, which stay within the string.
 */
#include <gtest/gtest.h>

#include "text/text.h"

using namespace zenk;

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
