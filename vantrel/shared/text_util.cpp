#include "shared/text_util.h"

#include "shared/utf8_codec.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <unordered_map>
#include <vector>

namespace vantrel {

namespace {

struct LowerRun {
    char32_t first;
    char32_t last;
    int stride;
    int delta;
};

constexpr LowerRun lower_runs[] = {
#include "shared/unicode_lower_table.inc"
};

struct CaseRun {
    char32_t first;
    char32_t last;
    int kind;
};

constexpr CaseRun case_context_runs[] = {
#include "shared/unicode_case_context_table.inc"
};

constexpr int CASED = 1;
constexpr int CASE_IGNORABLE = 2;

int case_kind(char32_t c)
{
    const auto *run = std::upper_bound(std::begin(case_context_runs), std::end(case_context_runs), c,
                                       [](char32_t v, const CaseRun &r) { return v < r.first; });
    if (run == std::begin(case_context_runs))
        return 0;
    --run;
    return c <= run->last ? run->kind : 0;
}

// Unicode's Final_Sigma context: a cased letter before the sigma and none after it, with
// case-ignorable characters (apostrophes, full stops, combining marks) skipped on both sides.
// Without it a word such as "ΟΔΟΣ" would end in the medial form.
bool is_final_sigma(const std::u32string &text, size_t at)
{
    size_t before = at;
    while (before > 0 && case_kind(text[before - 1]) == CASE_IGNORABLE)
        --before;
    if (before == 0 || case_kind(text[before - 1]) != CASED)
        return false;
    size_t after = at + 1;
    while (after < text.size() && case_kind(text[after]) == CASE_IGNORABLE)
        ++after;
    return after == text.size() || case_kind(text[after]) != CASED;
}

// Rounds half to even on the exact value of the double (what to_chars does with a
// precision) and writes whole results without a decimal.
std::string rounded_text(double value, int decimals)
{
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string text(buf, res.ptr);
    if (decimals > 0 && text.size() >= 2 && text.compare(text.size() - 2, 2, ".0") == 0)
        text.resize(text.size() - 2);
    return text;
}

// The white space at which the multi-word search splits a text: Unicode's White_Space
// characters plus the information separators U+001C..U+001F. Those four are segment and
// paragraph separators by their bidirectional class, and the usual text libraries split words
// at them as well, so search texts pasted from such sources split the same way.
bool is_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F
        || c == 0x3000;
}

}  // namespace

// The argument types leave no room for a count that is not a number or for an absent text
// (such calls do not compile), so none of these operations has a failure of its own to pass
// on; an absent byte count reads as zero.
std::string TextUtil::bytes_to_text(std::optional<std::int64_t> byte_num, bool estimated)
{
    const std::string prefix = estimated ? "~" : "";
    if (!byte_num || *byte_num == 0)
        return {};
    const std::int64_t n = *byte_num;
    if (n < 1024)
        return std::to_string(n) + " bytes";
    const auto value = static_cast<double>(n);
    if (n < 1048576)
        return prefix + rounded_text(value / 1024.0, 0) + " KB";
    if (n < 1073741824)
        return prefix + rounded_text(value / 1048576.0, 0) + " MB";
    return prefix + rounded_text(value / 1073741824.0, 1) + " GB";
}

std::string TextUtil::rows_to_text(std::int64_t row_count, bool estimated, bool long_text)
{
    const std::string prefix = estimated ? "~" : "";
    if (row_count < 1000)
        return std::to_string(row_count);
    const auto value = static_cast<double>(row_count);
    if (row_count < 1000000)
        return prefix + rounded_text(value / 1000.0, 0) + (long_text ? " thousand" : "K");
    if (row_count < 1000000000)
        return prefix + rounded_text(value / 1000000.0, 1) + (long_text ? " million" : "M");
    return prefix + rounded_text(value / 1000000000.0, 1) + (long_text ? " billion" : "B");
}

double TextUtil::fuzzy_search_multi_word(std::string_view search_key, std::string_view text)
{
    const std::u32string key = utf8::decode(search_key);
    const std::u32string all = utf8::decode(text);
    double best = 0.0;
    size_t i = 0;
    while (i < all.size()) {
        while (i < all.size() && is_space(all[i]))
            ++i;
        const size_t start = i;
        while (i < all.size() && !is_space(all[i]))
            ++i;
        if (i > start) {
            const double ratio = sequence_ratio(std::u32string_view(all).substr(start, i - start), key);
            if (ratio > best)
                best = ratio;
        }
    }
    return best;
}

std::string TextUtil::shorten_tab_name(std::string_view tab_name)
{
    const std::u32string name = utf8::decode(tab_name);
    if (name.size() <= 30)
        return std::string(tab_name);
    return utf8::encode(name.substr(0, 18)) + ".." + utf8::encode(name.substr(name.size() - 10));
}

double TextUtil::fuzzy_search(std::string_view search_key, std::string_view text)
{
    return sequence_ratio(utf8::decode(text), utf8::decode(search_key));
}

std::string TextUtil::to_lower(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    const std::u32string chars = utf8::decode(text);
    for (size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        if (c == 0x03A3 && is_final_sigma(chars, i)) {
            utf8::append(out, 0x03C2);
            continue;
        }
        if (c == 0x0130) {  // capital I with dot above: i and a combining dot
            utf8::append(out, U'i');
            utf8::append(out, 0x0307);
            continue;
        }
        char32_t lower = c;
        const auto *run = std::upper_bound(std::begin(lower_runs), std::end(lower_runs), c,
                                           [](char32_t v, const LowerRun &r) { return v < r.first; });
        if (run != std::begin(lower_runs)) {
            --run;
            if (c <= run->last && (c - run->first) % static_cast<char32_t>(run->stride) == 0)
                lower = static_cast<char32_t>(static_cast<std::int64_t>(c) + run->delta);
        }
        utf8::append(out, lower);
    }
    return out;
}

// Gestalt pattern matching (Ratcliff/Obershelp): the longest common run, then the same
// on both sides of it, recursively; the ratio counts every matched character twice.
double TextUtil::sequence_ratio(std::u32string_view a, std::u32string_view b)
{
    const size_t la = a.size();
    const size_t lb = b.size();
    if (la + lb == 0)
        return 1.0;

    // Where each character of b occurs. In a long b, characters that occur in more than
    // 1% of it (plus one) are popular and cannot start a match, only extend one.
    std::unordered_map<char32_t, std::vector<size_t>> b2j;
    for (size_t j = 0; j < lb; ++j)
        b2j[b[j]].push_back(j);
    if (lb >= 200) {
        const size_t ntest = lb / 100 + 1;
        for (auto it = b2j.begin(); it != b2j.end();) {
            if (it->second.size() > ntest)
                it = b2j.erase(it);
            else
                ++it;
        }
    }

    // Length of the run ending at b[j] is kept at index j + 1 (index 0 stands for j = -1).
    std::vector<size_t> j2len(lb + 1, 0);
    std::vector<size_t> newj2len(lb + 1, 0);
    std::vector<size_t> touched;
    std::vector<size_t> newtouched;

    size_t matches = 0;
    std::vector<std::array<size_t, 4>> queue{{0, la, 0, lb}};
    while (!queue.empty()) {
        const auto [alo, ahi, blo, bhi] = queue.back();
        queue.pop_back();

        // The longest run; ties go to the earliest start in a, then in b.
        size_t besti = alo;
        size_t bestj = blo;
        size_t bestsize = 0;
        for (size_t i = alo; i < ahi; ++i) {
            newtouched.clear();
            const auto found = b2j.find(a[i]);
            if (found != b2j.end()) {
                for (const size_t j : found->second) {
                    if (j < blo)
                        continue;
                    if (j >= bhi)
                        break;
                    const size_t k = j2len[j] + 1;
                    newj2len[j + 1] = k;
                    newtouched.push_back(j + 1);
                    if (k > bestsize) {
                        besti = i + 1 - k;
                        bestj = j + 1 - k;
                        bestsize = k;
                    }
                }
            }
            for (const size_t t : touched)
                j2len[t] = 0;
            std::swap(j2len, newj2len);
            std::swap(touched, newtouched);
        }
        for (const size_t t : touched)
            j2len[t] = 0;
        touched.clear();

        // Grow the run over equal neighbours, popular characters included.
        while (besti > alo && bestj > blo && a[besti - 1] == b[bestj - 1]) {
            --besti;
            --bestj;
            ++bestsize;
        }
        while (besti + bestsize < ahi && bestj + bestsize < bhi && a[besti + bestsize] == b[bestj + bestsize])
            ++bestsize;

        if (bestsize > 0) {
            matches += bestsize;
            if (alo < besti && blo < bestj)
                queue.push_back({alo, besti, blo, bestj});
            if (besti + bestsize < ahi && bestj + bestsize < bhi)
                queue.push_back({besti + bestsize, ahi, bestj + bestsize, bhi});
        }
    }
    return 2.0 * static_cast<double>(matches) / static_cast<double>(la + lb);
}

std::string TextUtil::file_name_from_tab_name(std::string_view tab_name)
{
    static constexpr std::string_view reserved = "/\\:*?\"<>|";
    std::string name;
    name.reserve(tab_name.size());
    for (std::size_t i = 0; i < tab_name.size(); ++i) {
        const auto c = static_cast<unsigned char>(tab_name[i]);
        // C1 control characters are two bytes in UTF-8: 0xC2 then 0x80..0x9F.
        if (c == 0xC2 && i + 1 < tab_name.size() && static_cast<unsigned char>(tab_name[i + 1]) >= 0x80
            && static_cast<unsigned char>(tab_name[i + 1]) <= 0x9F) {
            name += '_';
            ++i;
        } else if (c < 0x20 || c == 0x7F || reserved.find(char(c)) != std::string_view::npos) {
            name += '_';
        } else {
            name += char(c);
        }
    }
    for (std::size_t at = name.find(".."); at != std::string::npos; at = name.find(".."))
        name.replace(at, 2, "_");
    const std::size_t first = name.find_first_not_of(" \t");
    const std::size_t last = name.find_last_not_of(" \t");
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    return name.empty() ? std::string("worksheet") : name;
}

}  // namespace vantrel
