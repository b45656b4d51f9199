/*
 * Tests the Shift_JIS conversions ToSjis, FromSjis and SjisWidth, and the byte-count cuts
 * LeftBytes and RightBytes. It covers round trips, '?' in place of damaged or unmappable input,
 * and cuts that drop a half character. ByIconv runs iconv's CP932 converter over whole inputs so
 * that every single character and byte pair can be compared with it.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <string>
#include <vector>

#include "text/sjis.h"

using namespace zenk;

// SjisWidth counts bytes: ASCII and half-width katakana take one byte each, and other characters
// take two.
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
    // LeftBytes keeps only the whole characters that fit. Three bytes hold one two-byte character,
    // and the next character's first byte is dropped.
    EXPECT_EQ(LeftBytes(u"東京AB", 3), u"東");
    EXPECT_EQ(LeftBytes(u"東京AB", 5), u"東京A");
    EXPECT_EQ(RightBytes(u"AB東京", 3), u"京");
    // Ten bytes from the right hold the four two-byte characters plus two of the spaces.
    EXPECT_EQ(RightBytes(u"          ５００万", 10), u"  ５００万");
}

namespace {

// The converter over the whole input, "?" for each unit or byte it cannot take: the
// conversion as it was before single characters were remembered.
template <class Out, class In>
Out ByIconv(const char* to, const char* from, const In& text, size_t unit) {
    // When iconv stops at an invalid or incomplete sequence, in points at that sequence. The
    // helper then emits '?', steps over one unit and resets the converter's state. E2BIG only
    // means the 64-byte buffer filled, so the loop drains the buffer and goes on.
    iconv_t cd = iconv_open(to, from);
    Out out;
    char* in = reinterpret_cast<char*>(const_cast<typename In::value_type*>(text.data()));
    size_t inLeft = text.size() * unit;
    while (inLeft > 0) {
        char buffer[64];
        char* o = buffer;
        size_t oLeft = sizeof buffer;
        const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(reinterpret_cast<typename Out::value_type*>(buffer),
                   size_t(o - buffer) / sizeof(typename Out::value_type));
        if (r == size_t(-1) && errno != E2BIG) {
            out += typename Out::value_type('?');
            in += unit;
            inLeft -= unit;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace

TEST(Sjis, EveryCharacterAndBytePairAsTheConverterGivesIt) {
    // Covers every UTF-16 code unit from 0x80 up, including lone surrogates, one at a time.
    for (uint32_t c = 0x80; c <= 0xFFFF; ++c) {
        const std::u16string one(1, char16_t(c));
        ASSERT_EQ(ToSjis(one), (ByIconv<std::string>("CP932", "UTF-16LE", one, 2))) << "U+" << std::hex << c;
    }
    for (uint32_t lead = 0; lead <= 0xFF; ++lead)
        for (uint32_t trail = 0; trail <= 0xFF; trail += lead >= 0x80 ? 1 : 0x11) {
            const std::string two = {char(lead), char(trail)};
            ASSERT_EQ(FromSjis(two), (ByIconv<std::u16string>("UTF-16LE", "CP932", two, 1)))
                << std::hex << lead << " " << trail;
        }
    const std::string mixed = "\x82\xa0\x81\x41\x93\x8c\xb1" "A\x80\xfd\x82";
    EXPECT_EQ(FromSjis(mixed), (ByIconv<std::u16string>("UTF-16LE", "CP932", mixed, 1)));
}
