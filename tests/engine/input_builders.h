// Builders for the meeting files and reference tables, made in memory field by field,
// and a host that records what a reader showed.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "port.h"
#include "text/text.h"

namespace zenk::testing {

// A fixed-width record of blanks with fields written at their offsets.
struct Record {
    std::string bytes;
    // Starts as size bytes of fill; fields overwrite in place, so each must fit within the record
    // to keep its size.
    explicit Record(size_t size, char fill = ' ') : bytes(size, fill) {}
    Record& put(size_t offset, std::string_view text) {
        bytes.replace(offset, text.size(), text);
        return *this;
    }
    // Converted to Shift_JIS first, so offsets and field lengths are counted in bytes.
    Record& putSjis(size_t offset, std::u16string_view text) { return put(offset, ToSjis(text)); }
    // Little-endian, low byte first: 1200 (0x04B0) is stored as B0 04.
    Record& putInt16(size_t offset, int v) {
        bytes[offset] = char(v & 0xFF);
        bytes[offset + 1] = char((v >> 8) & 0xFF);
        return *this;
    }
    // The four bytes of the two's-complement value, low byte first, so negative times also
    // round-trip.
    Record& putInt32(size_t offset, int32_t v) {
        for (int i = 0; i < 4; ++i) bytes[offset + size_t(i)] = char((uint32_t(v) >> (8 * i)) & 0xFF);
        return *this;
    }
};

// One race of the card: 584 bytes.
struct CardRace {
    // The defaults make a complete race. Every field is placed verbatim, so a test changes only
    // the string it cares about.
    std::string place = "05", year = "98", kai = "2", nichi = "8", raceNo = "11", monthDay = "0517",
                weekday = "2", startTime = "1540";
    std::u16string name = u"優駿牝馬";
    std::string classCode = "11";
    std::string conditions[4] = {"999", "000", "000", "000"};
    std::string distance = "2400", track = "11", grade = "A", runners = "16";
    std::string weights = "550", jockey = "0123";   // the same for every runner entry

    std::string bytes() const {
        Record r(584);
        r.put(0, place).put(2, year).put(4, kai).put(5, nichi).put(6, raceNo).put(8, monthDay);
        r.put(12, weekday).put(13, startTime).putSjis(17, name).put(80, classCode);
        // Four three-byte condition codes, at offsets 86, 89, 92 and 95.
        for (size_t e = 0; e < 4; ++e) r.put(86 + 3 * e, conditions[e]);
        r.put(98, distance).put(102, track).put(104, grade).put(105, runners);
        // 18 runner entries of 23 bytes each start at 168, with the weight at +11 and the jockey
        // at +14. For entry 2, the weight sits at 168 + 46 + 11 = 225.
        for (size_t f = 0; f < 18; ++f) r.put(168 + 23 * f + 11, weights).put(168 + 23 * f + 14, jockey);
        return r.bytes;
    }
};

// One past run of a horse-file record.
struct PastRun {
    std::string place = "05", year = "98", raceNo = "05", monthDay = "0405", distance = "1200",
                track = "11", irregular = "0", time = "1123", weight = "550";
};

// One runner: 1825 bytes with five past runs.
struct HorseRec {
    std::u16string name = u"テストホース";
    PastRun runs[5];

    std::string bytes() const {
        Record r(1825);
        r.putSjis(9, name);
        for (size_t k = 0; k < 5; ++k) {
            const PastRun& p = runs[k];
            // Past run k starts at 637 + 136k; run 4 starts at 1181 and ends at 1317, inside the
            // 1825 bytes.
            size_t b = 637 + 136 * k;
            r.put(b, p.place).put(b + 2, p.year).put(b + 6, p.raceNo).put(b + 10, p.monthDay);
            r.put(b + 17, p.distance).put(b + 21, p.track).put(b + 79, p.irregular);
            r.put(b + 80, p.time).put(b + 84, p.weight);
        }
        return r.bytes;
    }
};

// 20 zero-filled bytes: the digit at 0, surface and distance as 16-bit values at 1 and 3, and the
// time as a 32-bit value at 5. Then come the flag at 9, the new time at 10 and the six-byte change
// date at 14, which ends the record.
inline std::string KijunRecord(char digit, int surface, int distance, int32_t time, char flag = '0',
                               int32_t newTime = 0, std::string_view changeDate = "      ") {
    Record r(20, '\0');
    r.bytes[0] = digit;
    r.putInt16(1, surface).putInt16(3, distance).putInt32(5, time);
    r.bytes[9] = flag;
    r.putInt32(10, newTime).put(14, changeDate);
    return r.bytes;
}

// 36 zero-filled bytes: the digit, the date from 1, turf and dirt at 7 and 9, and the per-race
// byte at 11. Then come twelve 16-bit race values from 12 to 35. Missing values are 0, and any
// past twelve are dropped.
inline std::string ZenkRecord(char digit, std::string_view date, int turf, int dirt, char perRace,
                              std::vector<int> races = {}) {
    Record r(36, '\0');
    r.bytes[0] = digit;
    r.put(1, date).putInt16(7, turf).putInt16(9, dirt);
    r.bytes[11] = perRace;
    for (size_t i = 0; i < 12; ++i) r.putInt16(12 + 2 * i, i < races.size() ? races[i] : 0);
    return r.bytes;
}

// What a reader showed, in order.
class RecordingHost : public Host {
public:
    struct Message { std::u16string text, title; MessageIcon icon; };
    // Keeps the latest text for progress() and every text, in order, in the history.
    void setProgress(const std::u16string& text) override { progressText = text; progressHistory.push_back(text); }
    std::u16string progress() const override { return progressText; }
    void message(const std::u16string& text, const std::u16string& title, MessageIcon icon) override {
        messages.push_back({text, title, icon});
    }
    void remark(const std::u16string& text) override { remarks.push_back(text); }
    std::u16string progressText;
    std::vector<std::u16string> progressHistory;
    std::vector<Message> messages;
    std::vector<std::u16string> remarks;
};

// A fresh application folder, removed with everything in it at the end of the test.
class TempFolder {
public:
    TempFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zenk-input-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place and creates a uniquely named directory; the
        // destructor removes it with all its contents.
        path_ = mkdtemp(tmpl.data());
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::string& path() const { return path_; }
    // Binary mode, so the bytes are written as built.
    void write(const std::string& name, std::string_view bytes) const {
        std::ofstream(path_ + "/" + name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }

private:
    std::string path_;
};

// Converts to UTF-8 for gtest failure messages.
inline std::string U8(std::u16string_view s) { return ToUtf8(s); }

}  // namespace zenk::testing
