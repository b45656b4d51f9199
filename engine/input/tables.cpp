#include "input/tables.h"

#include <cstdlib>

#include "base/datafile.h"
#include "folder/names.h"
#include "folder/paths.h"

namespace zenk {
namespace {

int16_t Int16At(std::string_view record, size_t offset) {
    std::string_view b = Slice(record, offset, 2);
    if (b.size() < 2) return 0;
    return int16_t(uint16_t(uint8_t(b[0]) | uint8_t(b[1]) << 8));
}

int32_t Int32At(std::string_view record, size_t offset) {
    std::string_view b = Slice(record, offset, 4);
    if (b.size() < 4) return 0;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(b[size_t(i)]);
    return int32_t(v);
}

// The distance as at least four digits with leading zeros ("0800"), first four kept.
std::u16string FourDigits(int value) {
    std::u16string digits = Str(std::labs(long(value)));
    while (digits.size() < 4) digits.insert(digits.begin(), u'0');
    return value < 0 ? u"-" + digits : digits;
}

void LoadError(Host& host, const std::u16string& text) {
    host.message(text, kAppTitle, MessageIcon::Exclamation);
}

// Loads a table of fixed-size binary records; 0 after any failure.
template <class Entry, int N, class Convert>
int16_t LoadRecords(Slots<Entry, N>& table, const std::string& path, size_t size,
                    const std::u16string& errorText, Host& host, Convert convert) {
    std::string file;
    uint64_t length = 0;
    // One record past the table's capacity is all an overflow needs to be seen.
    if (ReadFileBytes(path, file, 0, uint64_t(N + 1) * size, &length) != FileStatus::Ok || length == 0) {
        LoadError(host, errorText);
        return 0;
    }
    const int64_t n = RoundedRecordCount(length, size);
    for (int64_t i = 1; i <= n; ++i) {
        if (i > N) {
            LoadError(host, errorText);
            return 0;
        }
        convert(table(int(i)), RecordAt(file, i, size, '\0'));
    }
    return int16_t(n);
}

}  // namespace

void ConvertKijun(KijunData& entry, std::string_view record) {
    entry.place = PlaceDigitToCode(FieldText(Slice(record, 0, 1)));
    entry.surface = Left(Str(Int16At(record, 1)), 1);
    entry.distance = Left(FourDigits(Int16At(record, 3)), 4);
    entry.standardTime = float(Int32At(record, 5));
    SetField(entry.changeFlag, Slice(record, 9, 1));
    entry.newStandardTime = float(Int32At(record, 10));
    SetField(entry.changeDate, Slice(record, 14, 6));
}

void ConvertZenk(ZenkData& entry, std::string_view record) {
    entry.place = PlaceDigitToCode(FieldText(Slice(record, 0, 1)));
    SetField(entry.raceDate, Slice(record, 1, 6));
    entry.turfCorrection = Int16At(record, 7);
    entry.dirtCorrection = Int16At(record, 9);
    SetField(entry.perRace, Slice(record, 11, 1));
    for (int r = 1; r <= 12; ++r) entry.raceCorrection(r) = Int16At(record, 12 + 2 * size_t(r - 1));
}

void ConvertKisyu(KisyuData& entry, std::u16string_view line) {
    entry.code = Left(line, 4);
    // A name of two characters is written at 5 and 6 with its third at 13.
    if (line.size() >= 7 && line[6] == u'　')
        entry.name = Mid(line, 5, 2) + Mid(line, 13, 1);
    else
        entry.name = Mid(line, 5, 3);
}

int16_t LoadKijun(KijunArray& table, const std::string& appFolder, const std::string& fileName, Host& host) {
    return LoadRecords(table, FindNoCase(appFolder, fileName), kKijunRecordSize,
                       FileLabel(fileName) + u"読み込みエラー", host,
                       [](KijunData& e, std::string_view r) { ConvertKijun(e, r); });
}

int16_t LoadZenk(ZenkArray& table, const std::string& appFolder, Host& host) {
    return LoadRecords(table, FindNoCase(appFolder, kZenkTable), kZenkRecordSize,
                       NameText(kZenkTable) + u" 読み込みエラー", host,
                       [](ZenkData& e, std::string_view r) { ConvertZenk(e, r); });
}

int16_t LoadKisyu(KisyuArray& table, const std::string& appFolder, Host& host) {
    const std::u16string errorText = NameText(kKisyuTable) + u" 読み込みエラー";
    std::string file;
    if (ReadFileBytes(FindNoCase(appFolder, kKisyuTable), file) != FileStatus::Ok) {
        LoadError(host, errorText);
        return 0;
    }
    const std::u16string text = FromSjis(file);
    int count = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of(u"\r\n", pos);
        if (end == std::u16string::npos) end = text.size();
        if (++count > kMaxKisyu) {
            LoadError(host, errorText);
            return 0;
        }
        ConvertKisyu(table(count), std::u16string_view(text).substr(pos, end - pos));
        pos = end;
        if (pos < text.size() && text[pos] == u'\r') ++pos;                      // CR or CR LF
        if (pos < text.size() && text[pos] == u'\n') ++pos;
    }
    return int16_t(count);
}

}  // namespace zenk
