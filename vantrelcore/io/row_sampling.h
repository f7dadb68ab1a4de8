#pragma once
// Which rows of a source a reader keeps: all of them, the first n, the last n, or n chosen at
// random (uniformly, with a seed, kept in file order). Readers never hold more than the rows
// they keep.

#include <QString>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace vantrelcore {

enum class SamplingMethod { ALL, TOP, BOTTOM, RANDOM };

struct RowSampling {
    SamplingMethod method = SamplingMethod::ALL;
    // Rows kept by TOP, BOTTOM and RANDOM; ignored by ALL. A negative count keeps no rows.
    int64_t rows = 0;
    // The seed of RANDOM: the same seed and source give the same rows.
    uint64_t seed = 0;

    // The method for a technique text: "All", "Top", "Bottom", "Random" (any case).
    static std::optional<SamplingMethod> method_from_text(const QString &text);
    static QString method_text(SamplingMethod method);
    bool keeps_all() const { return method == SamplingMethod::ALL; }
};

// Streams rows through a sampling: offer() each row number in order (0, 1, 2, ...) and keep
// the row in the slot it returns (-1: drop it; a slot may be reused, replacing the row held
// there). Holds at most `rows` slots. For RANDOM this is reservoir sampling.
class RowSampler {
public:
    explicit RowSampler(const RowSampling &sampling);
    // The slot for the next row, or -1.
    int64_t offer();
    // The slots in the order of their rows in the source.
    std::vector<int64_t> slots_in_order() const;
    int64_t seen() const { return _seen; }

private:
    RowSampling _sampling;
    int64_t _seen = 0;
    int64_t _limit = 0;
    std::vector<int64_t> _row_of_slot;
    std::mt19937_64 _rng;
};

// For a source of `total` rows whose count is known: the sorted row numbers to keep.
// ALL gives all rows; RANDOM draws a uniform sample without replacement (Floyd's method,
// memory proportional to the sample).
std::vector<int64_t> sample_row_numbers(const RowSampling &sampling, int64_t total);

}  // namespace vantrelcore
