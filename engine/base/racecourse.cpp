/*
 * Maps the data files' racecourse and track codes to surfaces, names and course numbers 1..10,
 * using string ranges, digit arithmetic and two fixed tables.
 */
#include "base/racecourse.h"

namespace zenk {

Surface SurfaceOfTrackCode(std::u16string_view t) {
    // These are string comparisons, so they follow numeric order only for two-digit codes.
    if (t >= u"11" && t <= u"22") return Surface::Turf;
    if (t >= u"23" && t <= u"24") return Surface::Dirt;
    if (t >= u"51" && t <= u"59") return Surface::Jump;
    return Surface::Other;
}

std::u16string PlaceName(int code) {
    static constexpr std::u16string_view kNames = u"札幌函館福島新潟東京中山中京京都阪神小倉";
    if (code < 1 || code > 10) return {};
    // Each name is two characters long, so code 5 starts at 2*5-2 = 8 and yields the fifth name.
    return std::u16string(kNames.substr(size_t(2 * code - 2), 2));
}

int PlaceOfCode(std::string_view code) {
    if (code.size() != 2 || code[0] < '0' || code[0] > '9' || code[1] < '0' || code[1] > '9') return 0;
    const int n = (code[0] - '0') * 10 + (code[1] - '0');
    return n >= 1 && n <= 10 ? n : 0;
}

int PlaceOfCode(std::u16string_view code) {
    // Characters above '9' are refused before they are narrowed to char, where they could wrap
    // into digits; the narrow overload checks the lower bound.
    if (code.size() != 2 || code[0] > u'9' || code[1] > u'9') return 0;
    const char ascii[2] = {char(code[0]), char(code[1])};
    return PlaceOfCode(std::string_view(ascii, 2));
}

int PlaceOfKeyDigit(char16_t digit) {
    if (digit == u'0') return 10;
    return digit >= u'1' && digit <= u'9' ? digit - u'0' : 0;
}

std::u16string PlaceDigitToCode(std::u16string_view digit) {
    static constexpr const char16_t* kCodes[] = {u"05", u"06", u"08", u"09", u"01",
                                                 u"02", u"03", u"04", u"07", u"10"};
    if (digit.size() != 1 || digit[0] < u'0' || digit[0] > u'9') return {};
    return kCodes[digit[0] - u'0'];
}

}  // namespace zenk
