// The CSV and JSON writers on records with the texts that need care: quotes, commas,
// line breaks and control characters. (The whole exports are read back by Python's csv
// and json modules in tests/cli/export_check.py.)
#include <gtest/gtest.h>

#include "report/export.h"

using namespace zenk;

// Only a comma, a double quote or a line break makes a field quoted, and an inner quote is
// doubled, so say "hi" becomes "say ""hi""". Marks such as ◎ pass unchanged.
TEST(CsvField, QuotesOnlyWhatTheRulesRequire) {
    struct Case { std::string in, want; };
    for (auto [in, want] : std::vector<Case>{{"ベルオーシャン", "ベルオーシャン"},
                                             {"", ""},
                                             {"a,b", "\"a,b\""},
                                             {"say \"hi\"", "\"say \"\"hi\"\"\""},
                                             {"two\r\nlines", "\"two\r\nlines\""},
                                             {"◎1", "◎1"}})
        EXPECT_EQ(CsvField(in), want) << in;
}

TEST(Export, AwkwardTextsStayInTheirFields) {
    ReportMeeting m;
    m.key = u"9805175";
    ReportRace race;
    race.raceNo = 1;
    race.name = u"a,\"b\"";
    ReportRunner r;
    r.horse = 1;
    r.name = u"x\"y,z";
    r.jockey = u"back\\slash\ttab";
    r.mark = u"取消";
    r.markKind = Mark::Scratched;
    r.markRank = kScratchedRank;
    race.runners.push_back(r);
    m.races.push_back(race);

    const std::string csv = RunnersCsv({m});
    // rfind at position 0 tests a prefix: the default output starts with a UTF-8 byte order mark
    // and then the fixed header.
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBF" + std::string(kRunnerCsvFixedHeader), 0), 0u);
    EXPECT_NE(csv.find(",\"x\"\"y,z\","), std::string::npos) << csv;
    EXPECT_NE(csv.find(",取消,"), std::string::npos) << csv;
    // With false the text starts directly with "key,", with no byte order mark in front.
    EXPECT_EQ(RunnersCsv({m}, false).rfind("key,", 0), 0u);

    const std::string json = MeetingsJson({m});
    EXPECT_NE(json.find(R"("name": "x\"y,z")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("jockey": "back\\slash\ttab")"), std::string::npos) << json;
    // A runner marked Scratched with kScratchedRank is written as scratched with a null rank
    // instead of a number.
    EXPECT_NE(json.find(R"("scratched": true)"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("rank": null)"), std::string::npos) << json;
}
