/*
 * Converts between UTF-8 bytes and code points: decode reads a whole text, and encode builds one
 * by calling append for each code point. Malformed input does not stop decode, so a caller that
 * must tell replaced bytes from a genuine U+FFFD has to pass valid. append checks nothing, so its
 * callers must supply proper code points.
 */
#pragma once
// UTF-8 to code points and back, for the helpers of this library that count and compare
// characters. Malformed bytes decode to U+FFFD, one per byte.

#include <string>
#include <string_view>

namespace vantrel::utf8 {

inline std::u32string decode(std::string_view text, bool *valid = nullptr)
{
    std::u32string out;
    // Each code point uses at least one byte, so the byte count is an upper bound.
    out.reserve(text.size());
    bool ok = true;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t extra;
        char32_t cp;
        if (lead < 0x80) {
            extra = 0;
            cp = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            // The mask keeps the lead's payload bits: C3 A9 gives 3, then (3 << 6) | 0x29, which
            // is U+00E9.
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            cp = lead & 0x07;
        } else {
            out.push_back(U'\uFFFD');
            ok = false;
            ++i;
            continue;
        }
        // A sequence cut off by the end of the text is malformed, and its absent bytes are not
        // read.
        bool good = i + extra < text.size();
        for (size_t k = 1; good && k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(text[i + k]);
            if ((cont & 0xC0) != 0x80)
                good = false;
            else
                cp = (cp << 6) | (cont & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed too.
        if (good && ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)))
                     || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))))
            good = false;
        if (!good) {
            out.push_back(U'\uFFFD');
            ok = false;
            // Only the lead is skipped, so the following byte is tried as a lead itself: E2 41
            // gives U+FFFD and then "A".
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    if (valid)
        *valid = ok;
    return out;
}

inline void append(std::string &out, char32_t cp)
{
    // The limits are what 7, 11 and 16 payload bits can hold, so the shortest form is chosen.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

inline std::string encode(std::u32string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char32_t cp : text)
        append(out, cp);
    return out;
}

}  // namespace vantrel::utf8
