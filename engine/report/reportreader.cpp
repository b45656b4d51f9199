/*
 * Reads a meeting back from its K and W report files and checks every line against the fixed
 * layout the writers use. Both files are decoded from Shift_JIS and split into lines. KReader
 * walks the K lines race by race and hands each line to the reader for its kind. ReadW then checks
 * each W race line against the K race in the same position, so the K report must be read first. A
 * line that does not fit throws BadLine. Only ParseReports and the two single-line readers catch
 * it: the first turns it into a message naming the file and line, the others into an empty result.
 */
#include "report/reportreader.h"

#include <algorithm>
#include <cstdio>

#include "base/datafile.h"
#include "report/layout.h"
#include "text/text.h"

namespace zenk {
namespace {

// Thrown inside the reader only, caught by ParseReports: the line that does not fit.
struct BadLine {
    // The message only; ParseReports puts the file label and line number before it.
    std::u16string what;
};

// The bytes this character takes in Shift_JIS, as SjisWidth counts them; every byte column below
// is measured with it.
int Width(char16_t c) { return SjisWidth(std::u16string_view(&c, 1)); }

// Half-width and full-width spaces both pad the columns, so both are trimmed.
bool IsSpace(char16_t c) { return c == u' ' || c == u'　'; }

std::u16string TrimBoth(std::u16string_view s) {
    // Trims both kinds of space from each end; a column of spaces becomes the empty string.
    size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b])) ++b;
    while (e > b && IsSpace(s[e - 1])) --e;
    return std::u16string(s.substr(b, e - b));
}

// Full-width digits and signs as their ASCII forms, so that numbers read the same in
// either width.
std::u16string Narrow(std::u16string_view s) {
    std::u16string out(s);
    for (char16_t& c : out) {
        // The full-width digits are contiguous, so the offset from ０ gives the ASCII digit: ３
        // becomes 3.
        if (c >= u'０' && c <= u'９') c = char16_t(u'0' + (c - u'０'));
        else if (c == u'　') c = u' ';
        else if (c == u'－') c = u'-';
    }
    return out;
}

// A whole number in a fixed column: optional spaces, an optional minus sign, digits,
// optional spaces. `blankOk`: a column of spaces reads as 0.
bool ReadInt(std::u16string_view column, int& value, bool blankOk = false) {
    std::u16string s = TrimBoth(Narrow(column));
    // An empty or all-space column sets 0, but it counts as read only when blankOk is set.
    if (s.empty()) { value = 0; return blankOk; }
    size_t i = 0;
    bool negative = false;
    if (s[0] == u'-') { negative = true; i = 1; }
    // A lone minus sign fails, and at most nine digits are allowed, so the value fits in an int; a
    // plus sign or a space between digits fails below. Example: "－１２" narrows to "-12" and reads
    // as -12.
    if (i >= s.size() || s.size() - i > 9) return false;
    long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < u'0' || s[i] > u'9') return false;
        v = v * 10 + (s[i] - u'0');
    }
    value = int(negative ? -v : v);
    return true;
}

// A number with one decimal, as "#0.0" prints it: "12.3", " 0.5", "-1.0".
bool ReadDecimal(std::u16string_view column, double& value) {
    std::u16string s = TrimBoth(Narrow(column));
    const size_t dot = s.find(u'.');
    // The first dot must be followed by exactly one character: "12.3" passes, while "12.34" and
    // "12" fail. The string is not empty here, since it holds a dot.
    if (dot == std::u16string::npos || dot + 2 != s.size()) return false;
    const bool negative = s[0] == u'-';
    int whole = 0, tenth = 0;
    // Digits must stand before the dot, so ".5" and "-.5" fail.
    if (dot == size_t(negative ? 1 : 0)) return false;
    // The whole part is read without its sign, so a second sign reads as negative and is refused
    // by whole < 0. "-1.0" gives whole 1, tenth 0 and value -1.0; " 0.5" gives 0.5.
    if (!ReadInt(std::u16string_view(s).substr(negative ? 1 : 0, dot - (negative ? 1 : 0)), whole) ||
        !ReadInt(std::u16string_view(s).substr(dot + 1, 1), tenth) || whole < 0 || tenth < 0)
        return false;
    value = (whole + tenth / 10.0) * (negative ? -1 : 1);
    return true;
}

// Walks a line by Shift_JIS byte columns.
class Columns {
public:
    // rest_ views the caller's line, which must outlive this object; each take or expect consumes
    // from its front.
    explicit Columns(std::u16string_view line) : rest_(line) {}

    // The next characters worth exactly n bytes.
    std::u16string take(int n, const char16_t* what) {
        // Adds whole characters until n bytes are reached. A full-width character across the end,
        // or a line that runs out, leaves width unequal to n: n = 2 over " ３" sums 1 + 2 = 3 and
        // throws.
        int width = 0;
        size_t i = 0;
        while (width < n && i < rest_.size()) width += Width(rest_[i++]);
        if (width != n)
            throw BadLine{std::u16string(what) + u" の桁がずれています"};
        std::u16string out(rest_.substr(0, i));
        rest_.remove_prefix(i);
        return out;
    }
    // The next text, which must be exactly `literal`.
    void expect(std::u16string_view literal, const char16_t* what) {
        if (rest_.substr(0, literal.size()) != literal)
            throw BadLine{std::u16string(what) + u" がありません"};
        rest_.remove_prefix(literal.size());
    }
    bool startsWith(std::u16string_view s) const { return rest_.substr(0, s.size()) == s; }
    std::u16string_view rest() const { return rest_; }
    // Throws unless the whole line has been consumed.
    void end(const char16_t* what) const {
        if (!rest_.empty()) throw BadLine{std::u16string(what) + u" の後に余分な文字があります"};
    }

private:
    std::u16string_view rest_;
};

// A line seen by its Shift_JIS byte columns, as the layout places them; `shift` bytes
// are taken off every position, so that a column the layout places at byte b is read at
// byte b + shift.
class ByteLine {
public:
    explicit ByteLine(std::u16string_view line, int shift = 0) : line_(line) {
        starts_.reserve(line.size() + 1);
        // Each entry is a character's byte offset minus shift. With shift -1, a character at
        // actual byte 32 is recorded as 33, so the layout's column at 33 finds it.
        int width = -shift;
        for (char16_t c : line) {
            starts_.push_back(width);
            width += Width(c);
        }
        // The closing entry, the width less the shift, lets a column that ends at the line's end
        // resolve to one past the last character.
        starts_.push_back(width);
    }
    int width() const { return starts_.back(); }
    // The character that starts at this byte; npos when a character covers it.
    size_t charAt(int byte) const {
        // A byte inside a full-width character, or past the end, matches no entry.
        auto it = std::lower_bound(starts_.begin(), starts_.end(), byte);
        return it != starts_.end() && *it == byte ? size_t(it - starts_.begin()) : std::u16string_view::npos;
    }
    // The characters of exactly this column.
    std::u16string_view at(Column c, const char16_t* what) const {
        // Both edges must fall on character boundaries, so a full-width character across either
        // edge throws instead of being cut in half.
        const size_t from = charAt(c.start), to = charAt(c.end());
        if (from == std::u16string_view::npos || to == std::u16string_view::npos)
            throw BadLine{std::u16string(what) + u" の桁がずれています"};
        return line_.substr(from, to - from);
    }
    // Whether `literal` stands at this byte.
    bool has(int byte, std::u16string_view literal) const {
        // False when the byte is inside a character or beyond the line; from there the literal is
        // compared character by character.
        const size_t from = charAt(byte);
        return from != std::u16string_view::npos && line_.substr(from, literal.size()) == literal;
    }
    void expect(int byte, std::u16string_view literal, const char16_t* what) const {
        if (!has(byte, literal)) throw BadLine{std::u16string(what) + u" がありません"};
    }

private:
    std::u16string_view line_;
    std::vector<int> starts_;   // the first byte of each character, then the line's width
};

int IntColumn(std::u16string_view column, const char16_t* what, bool blankOk = false) {
    int v = 0;
    if (!ReadInt(column, v, blankOk)) throw BadLine{std::u16string(what) + u" が数字ではありません"};
    return v;
}

double DecimalColumn(std::u16string_view column, const char16_t* what) {
    double v = 0;
    if (!ReadDecimal(column, v)) throw BadLine{std::u16string(what) + u" が数字ではありません"};
    return v;
}

// Decodes the whole file first, then splits on LF, dropping one CR before it. A final line end
// adds no empty line, and an empty file gives none: the bytes a, CR, LF, CR, LF give "a" and "".
std::vector<std::u16string> SplitLines(std::string_view bytes) {
    std::vector<std::u16string> lines;
    std::u16string text = FromSjis(bytes);
    size_t start = 0;
    while (start < text.size()) {
        size_t at = text.find(u'\n', start);
        size_t end = at == std::u16string::npos ? text.size() : at;
        size_t stop = end > start && text[end - 1] == u'\r' ? end - 1 : end;
        lines.push_back(text.substr(start, stop - start));
        if (at == std::u16string::npos) break;
        start = at + 1;
    }
    return lines;
}


// ---- Banner ----------------------------------------------------------------------------

// The text between the cursor and the next `marker`, which is consumed.
std::u16string Until(std::u16string_view& s, std::u16string_view marker, const char16_t* what) {
    size_t at = s.find(marker);
    if (at == std::u16string_view::npos) throw BadLine{std::u16string(what) + u" がありません"};
    std::u16string piece(s.substr(0, at));
    s.remove_prefix(at + marker.size());
    return piece;
}

// The banner is a space, the place, two spaces, then year 年, kai 回, nichi 日目,
// month月day日（weekday）[code] and the program, each piece ending at its marker in turn. The place
// ends at the first double space, and text keeps the whole line.
ReportBanner ReadBanner(std::u16string_view line) {
    ReportBanner b;
    b.text = std::u16string(line);
    std::u16string_view s = line;
    if (s.empty() || s[0] != u' ') throw BadLine{u"開催の見出しではありません"};
    s.remove_prefix(1);
    b.place = Until(s, u"  ", u"競馬場");
    b.year = IntColumn(Until(s, u" 年 ", u"年"), u"年");
    b.kai = TrimBoth(Until(s, u" 回 ", u"回"));
    b.nichi = TrimBoth(Until(s, u" 日目 ", u"日目"));
    b.month = IntColumn(Until(s, u"月", u"月"), u"月");
    b.day = IntColumn(Until(s, u"日（", u"日"), u"日");
    b.weekday = Until(s, u"）[", u"曜日");
    b.code = Until(s, u"] ", u"コード");
    b.program = std::u16string(s);
    // The weekday may be empty or one character, and month and day must lie in 0..99; the year is
    // not checked.
    if (b.weekday.size() > 1 || b.month < 0 || b.month > 99 || b.day < 0 ||
        b.day > 99)
        throw BadLine{u"開催の見出しが読めません"};
    return b;
}

// ---- K report ---------------------------------------------------------------------------

void ReadHeading(std::u16string_view text, ReportRace& race) {
    using L = HeadingLayout;
    // The heading has no shift: it must be exactly the layout's 77 bytes.
    const ByteLine line(text);
    if (line.width() < L::kWidth) throw BadLine{u"レースの見出しが短すぎます"};
    if (line.width() > L::kWidth) throw BadLine{u"距離 の後に余分な文字があります"};
    race.raceNo = IntColumn(line.at(L::raceNo, u"レース番号"), u"レース番号");
    // Ｒ and a space fill the three bytes between the race number and the name.
    line.expect(L::raceNo.end(), L::kRaceMark, u"Ｒ");
    race.name = TrimBoth(line.at(L::name, u"レース名"));
    race.grade = TrimBoth(line.at(L::grade, u"グレード"));
    race.condition = TrimBoth(line.at(L::condition, u"条件"));
    // "（　芝　）", "（ダート）", "（ 障害 ）", or blank: the surface between the brackets.
    const std::u16string_view course = line.at(L::course, u"コース");
    // Only a bracketed column of exactly five characters is taken, giving its middle three
    // trimmed: "（ダート）" gives ダート. A blank column leaves course as it was; anything else throws.
    if (course.size() == 5 && course.front() == u'（' && course.back() == u'）')
        race.course = TrimBoth(course.substr(1, 3));
    else if (!TrimBoth(course).empty())
        throw BadLine{u"コースが読めません"};
    // A space, the four-byte distance, then m as the line's last byte: "2400m".
    line.expect(L::course.end(), L::kDistanceGap, u"距離");
    race.distance = IntColumn(line.at(L::distance, u"距離"), u"距離");
    line.expect(L::distance.end(), L::kMetres, u"m");
}

// The mark column: blank, a glyph with its rank and a space, or 取消 alone. The glyph
// must be the one of its rank.
void ReadMark(const ByteLine& line, ReportRunner& r) {
    const std::u16string_view mark = line.at(HorseLineLayout::mark, u"印");
    // markAt is the mark's index in characters within the whole line, found with the shift already
    // applied.
    r.markAt = int(line.charAt(HorseLineLayout::mark.start));
    // A blank column leaves markRank, markKind and mark as they were.
    if (TrimBoth(mark).empty()) return;
    const std::optional<Mark> kind = MarkAt(mark);
    if (!kind) throw BadLine{u"印が読めません"};
    const std::u16string_view glyph = GlyphOf(*kind);
    if (*kind == Mark::Scratched) {
        // 取消 must fill the column alone, and it sets the scratched rank.
        if (mark != glyph) throw BadLine{u"印が読めません"};
        r.markRank = kScratchedRank;
    } else {
        if (mark.back() != u' ') throw BadLine{u"印が読めません"};
        // The rank is what stands between the glyph and the closing space: "△7 " gives 7.
        r.markRank = IntColumn(mark.substr(glyph.size(), mark.size() - glyph.size() - 1), u"印の順位");
        // The glyph must agree with its rank through MarkOfRank. "◎2 " throws because rank 2 is ○,
        // and "△0 " throws because rank 0 is no mark.
        if (MarkOfRank(r.markRank) != *kind) throw BadLine{u"印と順位が合いません"};
    }
    r.markKind = *kind;
    r.mark = TrimBoth(mark);
}

// One past-run column: a figure after its surface letter, or a text in place of both.
ReportRun ReadRun(std::u16string_view col) {
    ReportRun run;
    // Every form ends in a space. The text before it is first matched whole against the status
    // texts, which may be full-width.
    if (col.empty() || col.back() != u' ') throw BadLine{u"近走の欄が読めません"};
    const std::u16string_view text = col.substr(0, col.size() - 1);
    auto isStatus = [&](std::u16string_view s) { return text == s; };
    if (isStatus(kJumpRunText) || isStatus(kUnknownRunText) ||
        std::any_of(kIrregularRunTexts.begin(), kIrregularRunTexts.end(), isStatus)) {
        // A status text sets status only, with no surface or figure: "競中 " gives 競中.
        run.status = std::u16string(text);
        return run;
    }
    // Otherwise the column must be five characters: a space or D for the surface, three for the
    // figure, then the space.
    if (col.size() != size_t(HorseLineLayout::kRunWidth) || (col[0] != u' ' && col[0] != kDirtLetter))
        throw BadLine{u"近走の欄が読めません"};
    if (col[0] == kDirtLetter) run.surface = std::u16string(1, kDirtLetter);
    const std::u16string_view figure = col.substr(1, size_t(HorseLineLayout::kRunFigureWidth));
    if (TrimBoth(figure) == kNoFigureText) {
        run.status = std::u16string(kNoFigureText);
    } else {
        // A blank figure reads as 0 and still counts as a figure; "D105 " gives surface D and
        // figure 105.
        run.figure = IntColumn(figure, u"近走の指数", true);
        run.hasFigure = true;
    }
    return run;
}

ReportRunner ReadHorseLine(std::u16string_view text) {
    using L = HorseLineLayout;
    ReportRunner r;
    // The line must hold at least the kMarkChar characters that come before the mark.
    if (text.size() < size_t(L::kMarkChar)) throw BadLine{u"馬の行ではありません"};
    // The name and the jockey take their characters whatever their width: the columns from
    // the mark on stand where the layout puts them, moved by what narrower ones leave.
    const ByteLine head(text.substr(0, size_t(L::kMarkChar)));
    // The name and jockey are counted in characters, so the first kMarkChar characters show where
    // the mark really begins. All full-width, they take 33 bytes and the shift is 0. One
    // half-width character among them makes 32 and a shift of -1, moving every later column a byte
    // left.
    const int shift = head.width() - L::mark.start;
    const ByteLine line(text, shift);
    // The part before the name has no shift: the lead, ( and ) are checked at their layout bytes
    // in head.
    if (!head.has(0, L::kLead) || !head.has(L::bracket.end(), L::kOpen) || !head.has(L::horse.end(), L::kClose))
        throw BadLine{u"馬の行ではありません"};
    // The total width, less the shift, must be exactly the layout's 79 bytes.
    if (line.width() < L::kWidth) throw BadLine{u"馬の行が短すぎます"};
    if (line.width() > L::kWidth) throw BadLine{u"Mx の後に余分な文字があります"};
    r.bracket = IntColumn(head.at(L::bracket, u"枠番"), u"枠番");
    r.horse = IntColumn(head.at(L::horse, u"馬番"), u"馬番");
    const size_t name = head.charAt(L::name.start);
    // The gaps after the nine name characters and after the three jockey characters are found by
    // character count and must be half-width spaces. The name and jockey are then taken as those
    // characters and trimmed.
    if (name == std::u16string_view::npos || text[name + L::kNameChars] != L::kGap[0] ||
        text[name + L::kNameChars + 1 + L::kJockeyChars] != L::kGap[0])
        throw BadLine{u"馬名と騎手の桁がずれています"};
    r.name = TrimBoth(text.substr(name, L::kNameChars));
    r.jockey = TrimBoth(text.substr(name + L::kNameChars + 1, L::kJockeyChars));
    ReadMark(line, r);
    // The byte after the four-byte weight must be the gap before the weight itself is read.
    if (!line.has(L::weight.end(), L::kGap)) throw BadLine{u"斤量の桁がずれています"};
    r.weight = DecimalColumn(line.at(L::weight, u"斤量"), u"斤量");
    for (size_t i = 0; i < r.runs.size(); ++i) r.runs[i] = ReadRun(line.at(L::runs[i], u"近走"));
    // Each label stands directly before its three-byte column; a blank Mn or Mx reads as 0.
    line.expect(L::min.start - int(L::kMinLabel.size()), L::kMinLabel, u"Mn");
    r.minFigure = IntColumn(line.at(L::min, u"Mn"), u"Mn", true);
    line.expect(L::max.start - int(L::kMaxLabel.size()), L::kMaxLabel, u"Mx");
    r.maxFigure = IntColumn(line.at(L::max, u"Mx"), u"Mx", true);
    return r;
}

ReportPairPick ReadPair(std::u16string_view text, bool spaced, const char16_t* what) {
    // " 3-12 (12.3%) " or "３-５ (14.2%) " with the space; " 3-12(12.3%)" without.
    Columns c(text);
    ReportPairPick p;
    std::u16string a = c.take(SummaryLayout::kPairNumberWidth, what);
    c.expect(u"-", what);
    std::u16string b = c.take(SummaryLayout::kPairNumberWidth, what);
    // Pair A has a space before "(" and after "%)", and pair B has neither; that is how they fill
    // 14 and 12 bytes.
    c.expect(spaced ? u" (" : u"(", what);
    p.first = IntColumn(a, what);
    p.second = IntColumn(b, what);
    p.pct = DecimalColumn(c.take(SummaryLayout::kPctWidth, what), what);
    c.expect(spaced ? u"%) " : u"%)", what);
    // The column must be used up exactly, and both runners must be numbers, so a blank one fails.
    c.end(what);
    p.present = true;
    return p;
}

// One summary line: the win pick, pair A (pairs 1-3) and pair B (4-6). Returns the suffix.
std::u16string ReadSummary(std::u16string_view line, ReportRace& race, int k) {
    Columns c(line);
    using L = SummaryLayout;
    // The label is eight bytes, so the two-byte win pick starts at byte 8, as SummaryLayout places
    // it.
    c.expect(L::kWinLabel, u"単勝");
    race.win[size_t(k)].horse = IntColumn(c.take(L::winPick.width, u"単勝の馬番"), u"単勝の馬番");
    c.expect(L::kPctOpen, u"単勝の率");
    race.win[size_t(k)].pct = DecimalColumn(c.take(L::winPct.width, u"単勝の率"), u"単勝の率");
    c.expect(L::kPctClose, u"単勝の率");
    // Blank pairs are half-width spaces only. Each takes 14, since a blank B is as wide as A and
    // so two bytes wider than a written B.
    const std::u16string blankA(size_t(L::pairA.width), u' '), blankB(size_t(L::kBlankPairBWidth), u' ');
    // If all 28 are blank, neither pair is set; otherwise pair A must be written before pair B is
    // looked at.
    if (c.startsWith(blankA + blankB)) {
        c.take(L::pairA.width + L::kBlankPairBWidth, u"馬連");
    } else {
        race.pairs[size_t(k)] = ReadPair(c.take(L::pairA.width, u"馬連"), true, u"馬連");
        if (c.startsWith(blankB)) c.take(L::kBlankPairBWidth, u"馬連");
        else race.pairs[size_t(k + 3)] = ReadPair(c.take(L::pairB.width, u"馬連"), false, u"馬連");
    }
    // Whatever follows the pairs is handed back whole for the caller to check.
    return std::u16string(c.rest());
}

class KReader {
public:
    // lines_ refers to the caller's vector, which must outlive the reader.
    KReader(const std::vector<std::u16string>& lines) : lines_(lines) {}

    std::vector<ReportRace> races() {
        std::vector<ReportRace> out;
        while (at_ < lines_.size()) out.push_back(race());
        return out;
    }
    // The line being read, or the last one when the file ended early.
    size_t lineNumber() const { return current_; }

private:
    const std::u16string& next(const char16_t* what) {
        if (at_ >= lines_.size()) {
            // On a file that ends early, the error points at its last line.
            current_ = lines_.size();
            throw BadLine{std::u16string(what) + u" の前でファイルが終わっています"};
        }
        // current_ is 1-based: the number of the line just handed out.
        current_ = at_ + 1;
        return lines_[at_++];
    }
    void rule(const std::u16string& text, const char16_t* what) {
        if (next(what) != text) throw BadLine{std::u16string(what) + u" がありません"};
    }
    template <class F>
    auto line(const char16_t* what, F read) {
        // Fetches the next line and returns what read makes of it, which is why the heading's
        // reader returns 0.
        return read(next(what));
    }

    ReportRace race() {
        ReportRace r;
        // A race is a double rule, banner, rule, heading, empty line, the runner lines, rule,
        // three summary lines and a double rule.
        rule(kKDoubleRule, u"二重線");
        r.banner = line(u"開催の見出し", [](const std::u16string& s) { return ReadBanner(s); });
        rule(kKRule, u"罫線");
        // at_ still points at the heading here, so at_ + 1 is its 1-based line number.
        r.headingLine = int(at_ + 1);
        line(u"レースの見出し", [&](const std::u16string& s) { ReadHeading(s, r); return 0; });
        if (next(u"空行") != u"") throw BadLine{u"見出しの後に空行がありません"};
        // Runner lines run until the next single rule; a file that ends first is caught by the
        // rule below.
        while (at_ < lines_.size() && lines_[at_] != kKRule) {
            ReportRunner runner = line(u"馬の行", [](const std::u16string& s) { return ReadHorseLine(s); });
            // Horse numbers must run 1, 2, 3 and so on with no gap, so the runner count equals the
            // last number.
            if (runner.horse != int(r.runners.size()) + 1) throw BadLine{u"馬番が順になっていません"};
            r.runners.push_back(std::move(runner));
        }
        if (r.runners.empty()) throw BadLine{u"馬の行がありません"};
        rule(kKRule, u"罫線");
        std::u16string start = line(u"集計 1", [&](const std::u16string& s) { return ReadSummary(s, r, 0); });
        // The first line's suffix is the start time: " [15:35]" has eight characters with the
        // colon and bracket in place, and startTime takes "15:35". The digits themselves are not
        // checked.
        if (start.size() != 8 || start.substr(0, 2) != u" [" || start[4] != u':' || start[7] != u']')
            throw BadLine{u"発走時刻が読めません"};
        r.startTime = start.substr(2, 5);
        std::u16string total = line(u"集計 2", [&](const std::u16string& s) { return ReadSummary(s, r, 1); });
        r.total = Suffix(total, u" To:", u"合計");
        std::u16string cover = line(u"集計 3", [&](const std::u16string& s) { return ReadSummary(s, r, 2); });
        r.coverage = Suffix(cover, u" Da:", u"評価率");
        rule(kKDoubleRule, u"二重線");
        return r;
    }

    int Suffix(const std::u16string& s, std::u16string_view prefix, const char16_t* what) {
        // The suffix must be the prefix, exactly three characters and %: " To: 85%" gives 85, and
        // a blank number fails.
        if (s.size() != prefix.size() + 4 || s.substr(0, prefix.size()) != prefix || s.back() != u'%')
            throw BadLine{std::u16string(what) + u" が読めません"};
        return IntColumn(std::u16string_view(s).substr(prefix.size(), 3), what);
    }

    const std::vector<std::u16string>& lines_;
    size_t at_ = 0;
    size_t current_ = 1;
};

// ---- W report ---------------------------------------------------------------------------

// A W race line checked against the K report's race of the same number.
void CheckRaceLine(std::u16string_view line, const ReportRace& race) {
    Columns c(line);
    // n is the number of runner lines the K report had.
    const int n = int(race.runners.size());
    using L = RaceLineLayout;
    if (IntColumn(c.take(L::raceNo.width, u"レース番号"), u"レース番号") != race.raceNo)
        throw BadLine{u"K レポートのレースと順番が合いません"};
    c.expect(L::kRaceMark, u"R");
    // The win pick must equal the one on the first summary line.
    if (IntColumn(c.take(L::winPick.width, u"本命"), u"本命") != race.win[0].horse)
        throw BadLine{u"本命が K レポートと合いません"};
    std::vector<std::pair<int, int>> wanted;
    // Pairs are kept in the order pairs holds them, skipping any that are absent, at 0 percent or
    // with a runner outside 1..n; each is kept with the smaller runner first.
    for (const ReportPairPick& p : race.pairs)
        if (p.present && p.pct > 0 && p.first >= 1 && p.first <= n && p.second >= 1 && p.second <= n)
            wanted.emplace_back(std::min(p.first, p.second), std::max(p.first, p.second));
    for (size_t slot = 0; slot < size_t(L::kPairSlots); ++slot) {
        std::u16string s = c.take(L::kSlotWidth, u"馬連");
        // Slots beyond the kept pairs must be six half-width spaces.
        if (slot >= wanted.size()) {
            if (s != std::u16string(size_t(L::kSlotWidth), u' ')) throw BadLine{u"馬連が K レポートと合いません"};
            continue;
        }
        int a = 0, b = 0;
        // There are two forms. "  3-12" holds two-byte runners around the dash; any other slot is
        // one two-digit number, so "    35" gives 3 and 5.
        if (s.size() == 6 && s[3] == u'-') {
            if (s[0] != u' ') throw BadLine{u"馬連が読めません"};
            a = IntColumn(s.substr(1, 2), u"馬連");
            b = IntColumn(s.substr(4, 2), u"馬連");
        } else {
            int ab = IntColumn(s, u"馬連");
            a = ab / 10;
            b = ab % 10;
        }
        // Each slot must match its kept pair, in order.
        if (std::make_pair(a, b) != wanted[slot]) throw BadLine{u"馬連が K レポートと合いません"};
    }
    c.end(u"馬連");
}

// Rule, banner, rule; race lines with a banner block before each new day; closing rule.
ReportBanner ReadW(const std::vector<std::u16string>& lines, const std::vector<ReportRace>& races,
                   size_t& at) {
    // at is the caller's index; on return it stands just past the closing rule.
    auto rule = [&](const char16_t* what) {
        if (at >= lines.size()) throw BadLine{std::u16string(what) + u" の前でファイルが終わっています"};
        if (lines[at] != kWRule) throw BadLine{std::u16string(what) + u" がありません"};
        ++at;
    };
    auto banner = [&]() {
        if (at >= lines.size()) throw BadLine{u"開催の見出しの前でファイルが終わっています"};
        ReportBanner b = ReadBanner(lines[at]);
        ++at;
        return b;
    };
    rule(u"罫線");
    ReportBanner opening = banner();
    rule(u"罫線");
    size_t race = 0;
    while (true) {
        if (at >= lines.size()) throw BadLine{u"最後の罫線の前でファイルが終わっています"};
        // A rule that is not the file's last line opens a new day. It must be followed by a second
        // rule, a banner and a third rule, and that banner is checked but not kept; only the
        // opening banner is returned.
        if (lines[at] == kWRule) {
            // Either the closing rule (the last line) or a new day's banner block.
            if (at + 1 == lines.size()) break;
            ++at;
            rule(u"罫線");
            banner();
            rule(u"罫線");
            continue;
        }
        // Race lines must follow the K races in order, one line each; more lines than races, or
        // fewer, fail.
        if (race >= races.size()) throw BadLine{u"K レポートにないレースです"};
        CheckRaceLine(lines[at], races[race]);
        ++race;
        ++at;
    }
    if (race != races.size()) throw BadLine{u"K レポートのレースが足りません"};
    ++at;
    return opening;
}

std::u16string Where(std::u16string_view label, size_t line) {
    // The error's prefix: the file label and the 1-based line.
    return std::u16string(label) + u" の " + Str(long(line)) + u" 行目: ";
}

}  // namespace

std::string ReportBanner::isoDate() const {
    char buf[16];
    const int y = FullYear(year);
    // The year first goes through FullYear. Each part is then cut to its digit count, so the text
    // fits in buf.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y % 10000, month % 100, day % 100);
    return buf;
}

ReportReadResult ParseReports(std::string_view wBytes, std::u16string_view wLabel,
                              std::string_view kBytes, std::u16string_view kLabel) {
    ReportReadResult result;
    // K is read first because every W line is checked against its races; after an error, no races
    // are kept.
    const std::vector<std::u16string> kLines = SplitLines(kBytes);
    KReader k(kLines);
    try {
        result.meeting.races = k.races();
    } catch (const BadLine& e) {
        result.error = Where(kLabel, k.lineNumber()) + e.what;
        result.meeting.races.clear();
        return result;
    }
    // A report stops where its closing line is; the K report can only end on one.
    const std::vector<std::u16string> wLines = SplitLines(wBytes);
    size_t at = 0;
    try {
        result.meeting.banner = ReadW(wLines, result.meeting.races, at);
        if (at != wLines.size()) throw BadLine{u"最後の罫線の後に余分な行があります"};
    } catch (const BadLine& e) {
        // at is 0-based, so at + 1 names the line at fault; it is held within the file's lines and
        // is at least 1, even for an empty file.
        result.error = Where(wLabel, std::max<size_t>(std::min(at + 1, wLines.size()), 1)) + e.what;
        result.meeting.races.clear();
    }
    return result;
}

// Parses one runner line on its own; only BadLine becomes an empty result.
std::optional<ReportRunner> ReadRunnerLine(std::u16string_view line) {
    try {
        return ReadHorseLine(line);
    } catch (const BadLine&) {
        return std::nullopt;
    }
}

// Only the heading's fields of the race are filled.
std::optional<ReportRace> ReadHeadingLine(std::u16string_view line) {
    ReportRace race;
    try {
        ReadHeading(line, race);
    } catch (const BadLine&) {
        return std::nullopt;
    }
    return race;
}

ReportReadResult ReadReports(const ZenkFile& entry) {
    ReportReadResult result;
    std::string bytes[2];
    // W is checked before K, so a missing or unreadable W file is the one reported when both fail.
    const std::string* paths[2] = {&entry.WFile, &entry.KFile};
    for (int i = 0; i < 2; ++i) {
        if (paths[i]->empty()) {
            result.error = entry.name + (i == 0 ? u" の W レポートがありません" : u" の K レポートがありません");
            return result;
        }
        if (ReadFileBytes(*paths[i], bytes[i]) != FileStatus::Ok) {
            result.error = u"読み込めません: " + FromUtf8(*paths[i]);
            return result;
        }
    }
    // The paths serve as labels in error messages, and the key is set even when parsing failed.
    result = ParseReports(bytes[0], FromUtf8(entry.WFile), bytes[1], FromUtf8(entry.KFile));
    result.meeting.key = entry.name;
    return result;
}

}  // namespace zenk
