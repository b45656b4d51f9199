/*
 * Tests the number helpers: lenient reading of a numeric prefix, rounding to a clamped 16-bit
 * integer, pattern formatting that rounds half away from zero on the decimal text of a value,
 * two-digit year expansion and the all-digits check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/numbers.h"

using namespace zenk;

// Reads the longest numeric prefix after leading spaces: "1A2" gives 1, an exponent without digits
// is dropped ("1e" gives 1), "9 9" stops at the space, and no number at all gives 0.
TEST(Val, ReadsLeniently) {
    struct Case { std::string in; double out; };
    for (const auto& [in, out] : std::vector<Case>{
             {"05", 5}, {"  12", 12}, {"", 0}, {"AB", 0}, {"1A2", 1}, {"-7", -7},
             {"55.5", 55.5}, {"1e2", 100}, {"1e", 1}, {" .5", 0.5}, {"+", 0}, {"9 9", 9}})
        EXPECT_EQ(Val(in), out) << "'" << in << "'";
    EXPECT_EQ(Val(u"０１"), 0);   // full-width digits are not numbers to this read
}

// Ties go to the even integer (2.5 gives 2, 201.5 gives 202), and values past the 16-bit range
// stick at 32767 or -32768.
TEST(CInt, RoundsHalfToEvenAndClamps) {
    struct Case { double in; int out; };
    for (auto [in, out] : std::vector<Case>{
             {2.5, 2}, {3.5, 4}, {-2.5, -2}, {12.17, 12}, {200.5, 200}, {201.5, 202},
             {1e9, 32767}, {-1e9, -32768}})
        EXPECT_EQ(CInt(in), out) << in;
}

// A '#' place prints nothing for a zero, so 0.4 under "###" is empty while "##0" prints "0";
// literal spaces in the pattern are kept.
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

TEST(Format, QuickPathAgreesWithDecimalText) {
    // Values near halves and at every scale the reports meet, in both precisions.
    for (int i = -20000; i <= 20000; ++i) {
        // Steps of 0.005 hit exact halves at one and two decimals; the (i % 7) * 1e-9 nudge pushes
        // many of them just off the half.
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
    // The single 33.35f shows 33.35 at seven digits and rounds up, but widened to a double its
    // fifteen digits sit just below 33.35, so it rounds down to 33.3.
    EXPECT_EQ(FormatSingle(0.35f, "#0.0"), u"0.4");    // 0.3499999940 as a single shows 0.35
    EXPECT_EQ(FormatSingle(33.35f, "#0.0"), u"33.4");
    EXPECT_EQ(FormatDouble(double(33.35f), "#0.0"), u"33.3");
}

// Years 00 to 49 become 20xx and 50 to 99 become 19xx; AllDigits is false for an empty string,
// spaces, signs and full-width digits.
TEST(Numbers, TwoDigitYearsAndDigitsHaveOneRule) {
    struct Case { int yy, year; };
    for (Case c : {Case{0, 2000}, Case{17, 2017}, Case{49, 2049}, Case{50, 1950}, Case{99, 1999}})
        EXPECT_EQ(FullYear(c.yy), c.year) << c.yy;
    for (const char* yes : {"0", "0123456789"}) EXPECT_TRUE(AllDigits(yes)) << yes;
    for (const char* no : {"", " 1", "1 ", "1a", "-1", "１"}) EXPECT_FALSE(AllDigits(no)) << no;
}
