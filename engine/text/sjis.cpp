#include "text/sjis.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace zenk {

namespace {

// One converter per direction and thread; opening a converter costs far more than a
// field's worth of conversion.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() { if (ok()) iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);   // back to the initial state
        return cd_;
    }

private:
    iconv_t cd_;
};

Converter& SjisDecoder() {
    thread_local Converter c("UTF-16LE", "CP932");
    return c;
}

Converter& SjisEncoder() {
    thread_local Converter c("CP932", "UTF-16LE");
    return c;
}

bool IsHalfWidthKana(char16_t c) { return c >= 0xFF61 && c <= 0xFF9F; }

// The whole field through the converter.
std::u16string DecodeByConverter(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    Converter& conv = SjisDecoder();
    if (!conv.ok()) {
        for (unsigned char b : bytes) out += b < 0x80 ? char16_t(b) : u'?';
        return out;
    }
    iconv_t cd = conv.get();
    char16_t buffer[256];
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* outPtr = reinterpret_cast<char*>(buffer);
        size_t outLeft = sizeof buffer;
        size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, size_t(reinterpret_cast<char16_t*>(outPtr) - buffer));
        if (r == size_t(-1)) {
            if (errno == E2BIG) continue;
            // A byte that starts no valid character, or a lead byte cut off by the end
            // of the field: one "?" for it, and go on with the next byte.
            out += u'?';
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

// The whole text through the converter.
std::string EncodeByConverter(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    // Plain ASCII needs no converter; most report pieces are.
    size_t i = 0;
    while (i < text.size() && text[i] < 0x80) out += char(text[i++]);
    if (i == text.size()) return out;

    Converter& conv = SjisEncoder();
    if (!conv.ok()) {
        for (; i < text.size(); ++i) out += text[i] < 0x80 ? char(text[i]) : '?';
        return out;
    }
    iconv_t cd = conv.get();
    char buffer[512];
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data() + i));
    size_t inLeft = (text.size() - i) * sizeof(char16_t);
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, size_t(outPtr - buffer));
        if (r == size_t(-1)) {
            if (errno == E2BIG) continue;
            out += '?';
            size_t skip = inLeft < sizeof(char16_t) ? inLeft : sizeof(char16_t);
            in += skip;
            inLeft -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

// Code page 932 maps each character on its own, so what the converter gives for one
// character or one byte pair is remembered, for every thread at once: a report line then
// costs a table look-up per character. An entry is written only with the one value the
// converter gives for it, so threads that race to fill it agree.
//
// Encoding, by UTF-16 unit: 0 not yet asked; 0x01bb one byte bb; 0xLLTT lead and trail.
std::atomic<uint16_t> gEncoded[0x10000];
// Decoding a byte on its own: 0 not yet asked; kAlone | character; kNotAlone for a lead
// byte or a byte that starts no character.
constexpr uint32_t kAlone = 0x10000, kNotAlone = 0x20000;
std::atomic<uint32_t> gByte[0x100];
// Decoding a lead and trail byte: 0 not yet asked; 0xFFFF no character; else the character.
std::atomic<uint16_t> gPair[0x10000];

uint16_t Encoded(char16_t c) {
    uint16_t e = gEncoded[c].load(std::memory_order_relaxed);
    if (e == 0) {
        const std::string bytes = EncodeByConverter(std::u16string_view(&c, 1));
        e = bytes.size() == 2 ? uint16_t((uint8_t(bytes[0]) << 8) | uint8_t(bytes[1]))
                              : uint16_t(0x0100 | (bytes.size() == 1 ? uint8_t(bytes[0]) : uint8_t('?')));
        gEncoded[c].store(e, std::memory_order_relaxed);
    }
    return e;
}

uint32_t DecodedByte(uint8_t b) {
    uint32_t d = gByte[b].load(std::memory_order_relaxed);
    if (d == 0) {
        const char byte = char(b);
        const std::u16string alone = DecodeByConverter(std::string_view(&byte, 1));
        // The converter's way gives "?" for a byte it cannot take on its own.
        d = alone.size() == 1 && (alone[0] != u'?' || b == '?') ? kAlone | alone[0] : kNotAlone;
        gByte[b].store(d, std::memory_order_relaxed);
    }
    return d;
}

// 0 when the two bytes make no character.
char16_t DecodedPair(uint8_t lead, uint8_t trail) {
    const size_t key = size_t(lead) << 8 | trail;
    uint16_t d = gPair[key].load(std::memory_order_relaxed);
    if (d == 0) {
        const char bytes[2] = {char(lead), char(trail)};
        const std::u16string text = DecodeByConverter(std::string_view(bytes, 2));
        d = text.size() == 1 ? uint16_t(text[0]) : uint16_t(0xFFFF);
        gPair[key].store(d, std::memory_order_relaxed);
    }
    return d == 0xFFFF ? char16_t(0) : char16_t(d);
}

}  // namespace

std::u16string FromSjis(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t b = uint8_t(bytes[i]);
        const uint32_t d = DecodedByte(b);
        if (d != kNotAlone) {
            out += char16_t(d & 0xFFFF);
            continue;
        }
        if (i + 1 < bytes.size()) {
            if (char16_t c = DecodedPair(b, uint8_t(bytes[i + 1]))) {
                out += c;
                ++i;
                continue;
            }
        }
        // A byte that starts no valid character, or a lead byte cut off by the end of the
        // field or followed by no trail: one "?" for it, and go on with the next byte.
        out += u'?';
    }
    return out;
}

void AppendSjis(std::string& out, std::u16string_view text) {
    const size_t start = out.size();
    out.resize(start + 2 * text.size());
    char* p = out.data() + start;
    for (char16_t c : text) {
        if (c < 0x80) {   // plain ASCII needs no look-up; most report pieces are
            *p++ = char(c);
            continue;
        }
        const uint16_t e = Encoded(c);
        if ((e >> 8) != 0x01) *p++ = char(e >> 8);
        *p++ = char(e & 0xFF);
    }
    out.resize(size_t(p - out.data()));
}

std::string ToSjis(std::u16string_view text) {
    std::string out;
    AppendSjis(out, text);
    return out;
}

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    auto cont = [&](size_t k) { return k < text.size() && (uint8_t(text[k]) & 0xC0) == 0x80; };
    while (i < text.size()) {
        uint8_t b = uint8_t(text[i]);
        uint32_t c = 0xFFFD;
        size_t len = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0 && cont(i + 1)) {
            c = ((b & 0x1Fu) << 6) | (uint8_t(text[i + 1]) & 0x3Fu);
            len = 2;
        } else if ((b & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
            c = ((b & 0x0Fu) << 12) | ((uint8_t(text[i + 1]) & 0x3Fu) << 6) |
                (uint8_t(text[i + 2]) & 0x3Fu);
            len = 3;
        } else if ((b & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            c = ((b & 0x07u) << 18) | ((uint8_t(text[i + 1]) & 0x3Fu) << 12) |
                ((uint8_t(text[i + 2]) & 0x3Fu) << 6) | (uint8_t(text[i + 3]) & 0x3Fu);
            len = 4;
        }
        if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
        i += len;
    }
    return out;
}

namespace {

// Shift_JIS bytes of one character: the ranges every report uses are known, anything
// else asks the converter.
int CharWidth(char16_t c) {
    if (c < 0x80 || IsHalfWidthKana(c)) return 1;
    if ((c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) ||
        (c >= 0xFF01 && c <= 0xFF60))
        return 2;
    return int(ToSjis(std::u16string_view(&c, 1)).size());
}

}  // namespace

int SjisWidth(std::u16string_view text) {
    int width = 0;
    for (char16_t c : text) width += CharWidth(c);
    return width;
}

std::u16string LeftBytes(std::u16string_view text, int n) {
    std::u16string out;
    int width = 0;
    for (char16_t c : text) {
        int w = CharWidth(c);
        if (width + w > n) break;
        width += w;
        out += c;
    }
    return out;
}

std::u16string RightBytes(std::u16string_view text, int n) {
    int width = 0;
    size_t start = text.size();
    while (start > 0) {
        int w = CharWidth(text[start - 1]);
        if (width + w > n) break;
        width += w;
        --start;
    }
    return std::u16string(text.substr(start));
}

}  // namespace zenk
