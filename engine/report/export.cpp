/*
 * Turns the meetings read back from the reports into CSV and JSON text. CsvWriter collects one row
 * at a time, putting commas between fields and quoting each through CsvField. The JSON side builds
 * each value as text, nesting runners inside races inside meetings, with JsonObject for one-line
 * objects and JsonArray for indented lists. The cell helpers are shared, so a past run's figure,
 * surface and status read the same in both forms.
 */
#include "report/export.h"

#include <cstdio>

#include "text/text.h"

namespace zenk {
namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

// One decimal place, rounded by printf: 54 gives "54.0" and 12.34 gives "12.3".
std::string OneDecimal(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// A past-run column as its CSV cell: the figure, or the status text.
std::string RunCell(const ReportRun& run) {
    return run.hasFigure ? std::to_string(run.figure) : ToUtf8(run.status);
}

// The surface letter of a past run: D dirt, T turf, blank for a status column.
std::string RunSurface(const ReportRun& run) {
    // A run that is not dirt counts as turf only when it has a figure or its status is "-"; any
    // other status leaves the surface blank.
    if (run.surface == u"D") return "D";
    return run.hasFigure || run.status == u"-" ? "T" : "";
}

std::string PairText(const ReportPairPick& p) {
    return p.present ? std::to_string(p.first) + "-" + std::to_string(p.second) : "";
}

class CsvWriter {
public:
    explicit CsvWriter(bool bom) { if (bom) out_ = kBom; }
    CsvWriter& operator<<(const std::string& field) {
        // first_ is true at the start of a row, so a comma goes before every field but the first.
        if (!first_) out_ += ',';
        out_ += CsvField(field);
        first_ = false;
        return *this;
    }
    CsvWriter& operator<<(const std::u16string& field) { return *this << ToUtf8(field); }
    CsvWriter& operator<<(int v) { return *this << std::to_string(v); }
    // The line is written as it stands, unquoted, and counts as a field, so a field added after it
    // on the same row gets a comma.
    void raw(const std::string& line) { out_ += line; first_ = false; }
    void endRow() {
        out_ += "\r\n";
        first_ = true;
    }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
    bool first_ = true;
};

// ---- JSON --------------------------------------------------------------------------

std::string JsonString(const std::u16string& text) {
    std::string out = "\"";
    // The text is escaped byte by byte in UTF-8; the bytes of multi-byte characters pass through
    // unchanged.
    for (char c : ToUtf8(text)) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string JsonString(const std::string& utf8) { return JsonString(FromUtf8(utf8)); }

// Builds one object: "key": value pairs in order.
class JsonObject {
public:
    JsonObject& add(const char* key, const std::string& rawValue) {
        // Keys are written as given, without escaping. Values are raw JSON text, so callers quote
        // strings through JsonString first.
        body_ += body_.empty() ? "" : ", ";
        body_ += "\"" + std::string(key) + "\": " + rawValue;
        return *this;
    }
    JsonObject& text(const char* key, const std::u16string& v) { return add(key, JsonString(v)); }
    JsonObject& number(const char* key, int v) { return add(key, std::to_string(v)); }
    JsonObject& decimal(const char* key, double v) { return add(key, OneDecimal(v)); }
    std::string str() const { return "{" + body_ + "}"; }

private:
    std::string body_;
};

// Each item goes on its own line, two spaces deeper than indent, with a comma after every item but
// the last. The closing bracket lines up with indent, and an empty list stays "[]".
std::string JsonArray(const std::vector<std::string>& items, const std::string& indent) {
    if (items.empty()) return "[]";
    std::string out = "[\n";
    for (size_t i = 0; i < items.size(); ++i)
        out += indent + "  " + items[i] + (i + 1 < items.size() ? ",\n" : "\n");
    return out + indent + "]";
}

std::string RunnerJson(const ReportRunner& r) {
    std::vector<std::string> runs;
    for (const ReportRun& run : r.runs) {
        JsonObject o;
        if (run.hasFigure) o.number("figure", run.figure);
        else o.add("figure", "null");
        o.add("surface", JsonString(RunSurface(run)));
        o.text("status", run.status);
        runs.push_back(o.str());
    }
    std::string runList = "[";
    for (size_t i = 0; i < runs.size(); ++i) runList += (i ? ", " : "") + runs[i];
    runList += "]";
    JsonObject o;
    o.number("bracket", r.bracket).number("horse", r.horse).text("name", r.name).text("jockey", r.jockey);
    o.decimal("weight", r.weight).text("mark", r.mark);
    // rank is null outside 1..9, the same rule that leaves the rank cell of the runner CSV blank.
    o.add("rank", r.markRank >= 1 && r.markRank <= 9 ? std::to_string(r.markRank) : "null");
    o.add("scratched", r.scratched() ? "true" : "false");
    o.add("runs", runList).number("min", r.minFigure).number("max", r.maxFigure);
    return o.str();
}

std::string RaceJson(const ReportRace& race) {
    std::vector<std::string> win, pairs, runners;
    for (const ReportWinPick& w : race.win)
        win.push_back(JsonObject().number("horse", w.horse).decimal("pct", w.pct).str());
    // Only present pairs are listed, so the JSON pair list can be shorter than six, while the race
    // CSV keeps a blank slot for each missing pair.
    for (const ReportPairPick& p : race.pairs)
        if (p.present)
            pairs.push_back(
                JsonObject().number("first", p.first).number("second", p.second).decimal("pct", p.pct).str());
    for (const ReportRunner& r : race.runners) runners.push_back(RunnerJson(r));
    // Six spaces match where JsonArray(races, "    ") places each race object, so the fields sit
    // two spaces deeper and the closing brace lines up with the opening one.
    const std::string in = "      ";
    std::string out = "{\n";
    auto field = [&](const char* key, const std::string& value, bool last = false) {
        out += in + "  \"" + key + "\": " + value + (last ? "\n" : ",\n");
    };
    field("race", std::to_string(race.raceNo));
    field("date", JsonString(race.banner.isoDate()));
    field("weekday", JsonString(race.banner.weekday));
    field("name", JsonString(race.name));
    field("grade", JsonString(race.grade));
    field("condition", JsonString(race.condition));
    field("course", JsonString(race.course));
    field("distance", std::to_string(race.distance));
    field("start", JsonString(race.startTime));
    field("win", JsonArray(win, in + "  "));
    field("pairs", JsonArray(pairs, in + "  "));
    field("total", std::to_string(race.total));
    field("coverage", std::to_string(race.coverage));
    field("runners", JsonArray(runners, in + "  "), true);
    return out + in + "}";
}

}  // namespace

std::string CsvField(const std::string& text) {
    // A field without a comma, quote, CR or LF is written as it is. Otherwise it is wrapped in
    // quotes with each quote doubled: a"b,c becomes "a""b,c".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string RunnersCsv(const std::vector<ReportMeeting>& meetings, bool bom) {
    CsvWriter csv(bom);
    csv.raw(std::string(kRunnerCsvFixedHeader) +
            ",rank,scratched,surf1,surf2,surf3,surf4,surf5,race_name,course,distance,start");
    csv.endRow();
    for (const ReportMeeting& m : meetings)
        for (const ReportRace& race : m.races)
            for (const ReportRunner& r : race.runners) {
                // Columns follow the header. The fig columns come from the runs in order, then
                // min, max, rank and scratched, then the surf columns from the same runs, and last
                // the race columns.
                csv << m.key << race.banner.isoDate() << race.banner.place << race.raceNo;
                csv << r.bracket << r.horse << r.name << r.jockey << OneDecimal(r.weight) << r.mark;
                for (const ReportRun& run : r.runs) csv << RunCell(run);
                csv << r.minFigure << r.maxFigure;
                csv << (r.markRank >= 1 && r.markRank <= 9 ? std::to_string(r.markRank) : "");
                csv << (r.scratched() ? 1 : 0);
                for (const ReportRun& run : r.runs) csv << RunSurface(run);
                csv << race.name << race.course << race.distance << race.startTime;
                csv.endRow();
            }
    return csv.take();
}

std::string RacesCsv(const std::vector<ReportMeeting>& meetings, bool bom) {
    CsvWriter csv(bom);
    csv.raw("key,date,place,race,name,grade,condition,course,distance,start,runners,"
            "win1,win1_pct,win2,win2_pct,win3,win3_pct,"
            "pair1,pair1_pct,pair2,pair2_pct,pair3,pair3_pct,"
            "pair4,pair4_pct,pair5,pair5_pct,pair6,pair6_pct,total,coverage");
    csv.endRow();
    for (const ReportMeeting& m : meetings)
        for (const ReportRace& race : m.races) {
            csv << m.key << race.banner.isoDate() << race.banner.place << race.raceNo << race.name;
            csv << race.grade << race.condition << race.course << race.distance << race.startTime;
            // This counts every runner entry read for the race, scratched ones included.
            csv << int(race.runners.size());
            for (const ReportWinPick& w : race.win) csv << w.horse << OneDecimal(w.pct);
            // An absent pair still writes two empty cells, so the later pair columns stay in
            // place.
            for (const ReportPairPick& p : race.pairs)
                csv << PairText(p) << (p.present ? OneDecimal(p.pct) : std::string());
            csv << race.total << race.coverage;
            csv.endRow();
        }
    return csv.take();
}

std::string MeetingsJson(const std::vector<ReportMeeting>& meetings) {
    std::vector<std::string> items;
    for (const ReportMeeting& m : meetings) {
        std::vector<std::string> races;
        for (const ReportRace& race : m.races) races.push_back(RaceJson(race));
        const ReportBanner& b = m.banner;
        std::string out = "{\n";
        // Meeting fields sit four spaces deep and the meeting closes at two, where
        // JsonArray(items, "") places each meeting. The whole text ends with a newline.
        auto field = [&](const char* key, const std::string& value, bool last = false) {
            out += "    \"" + std::string(key) + "\": " + value + (last ? "\n" : ",\n");
        };
        field("key", JsonString(m.key));
        field("place", JsonString(b.place));
        field("date", JsonString(b.isoDate()));
        field("weekday", JsonString(b.weekday));
        field("kai", JsonString(b.kai));
        field("nichi", JsonString(b.nichi));
        field("banner_code", JsonString(b.code));
        field("program", JsonString(b.program));
        field("races", JsonArray(races, "    "), true);
        items.push_back(out + "  }");
    }
    return JsonArray(items, "") + "\n";
}

}  // namespace zenk
