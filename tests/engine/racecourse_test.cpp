/*
 * Checks SurfaceOfTrackCode, which sorts a track code into turf, dirt, jump or other, and
 * PlaceOfKeyDigit, whose racecourse code PlaceName then names; each case streams its input into
 * the failure message.
 */
#include "base/racecourse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_builders.h"

namespace zenk {
namespace {

using testing::U8;

TEST(SurfaceOfTrackCode, FollowsTheTrackCodeRanges) {
    struct Case { std::u16string code; Surface want; };
    // Cases sit at both ends of each range and just outside it, so 10, 25, 60 and empty or blank
    // codes give Other.
    for (const Case& c : std::vector<Case>{{u"11", Surface::Turf}, {u"22", Surface::Turf}, {u"23", Surface::Dirt},
                                           {u"24", Surface::Dirt}, {u"51", Surface::Jump}, {u"59", Surface::Jump},
                                           {u"10", Surface::Other}, {u"25", Surface::Other}, {u"60", Surface::Other},
                                           {u"", Surface::Other}, {u"  ", Surface::Other}})
        EXPECT_EQ(SurfaceOfTrackCode(c.code), c.want) << U8(c.code);
}

// The archive key's digit and the racecourse code name the same courses, 0 being 小倉.
TEST(PlaceOfKeyDigit, CountsOneToNineAndZeroForTen) {
    struct Case { char16_t digit; int code; const char16_t* name; };
    for (const Case& c : std::vector<Case>{{u'1', 1, u"札幌"}, {u'5', 5, u"東京"}, {u'9', 9, u"阪神"},
                                           {u'0', 10, u"小倉"}, {u'a', 0, u""}, {u' ', 0, u""}}) {
        // A character that is not a digit, such as 'a' or a blank, gives code 0, whose name is
        // empty.
        EXPECT_EQ(PlaceOfKeyDigit(c.digit), c.code) << char(c.digit);
        EXPECT_EQ(PlaceName(PlaceOfKeyDigit(c.digit)), c.name) << char(c.digit);
    }
}

}  // namespace
}  // namespace zenk
