#pragma once
// Short texts for byte sizes and row counts, a similarity ratio for searches and tab-name
// shortening. Static operations on UTF-8 texts; characters are Unicode code points.
// Stateless, callable from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

class TextUtil {
public:
    TextUtil() = delete;

    // "%d bytes" below 1024, then KB and MB as whole numbers and GB with one decimal,
    // rounded half to even; "~" in front when estimated (not for bytes). 0 or none gives "".
    static std::string bytes_to_text(std::optional<std::int64_t> byte_num, bool estimated = false);
    // The digits below 1000, then thousands (whole), millions and billions (one decimal);
    // "K"/"M"/"B" or " thousand"/" million"/" billion" with long_text.
    static std::string rows_to_text(std::int64_t row_count, bool estimated, bool long_text);
    // The best similarity of search_key to any white-space separated word of text; 0.0 when
    // text has no words.
    static double fuzzy_search_multi_word(std::string_view search_key, std::string_view text);
    // A name longer than 30 characters becomes its first 18, "..", and its last 10.
    static std::string shorten_tab_name(std::string_view tab_name);
    // A tab name (UTF-8) as a file name: folder separators, characters that file systems
    // reserve (: * ? " < > |) and control characters become "_", every ".." becomes "_",
    // surrounding blanks go; an empty result is "worksheet".
    static std::string file_name_from_tab_name(std::string_view tab_name);
    // The similarity ratio 2*M/(|text|+|search_key|) of gestalt pattern matching, with text
    // as the first sequence and search_key as the second (only the second has popular
    // characters). Case-sensitive; two empty texts give 1.0.
    static double fuzzy_search(std::string_view search_key, std::string_view text);

    // Unicode lower-casing of a whole text (used for aggregation names).
    static std::string to_lower(std::string_view text);
    // The ratio of two code-point sequences, a first and b second.
    static double sequence_ratio(std::u32string_view a, std::u32string_view b);
};

}  // namespace vantrel
