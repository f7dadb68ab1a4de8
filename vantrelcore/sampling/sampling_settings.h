#pragma once
// How much of a data source a worksheet reads: the technique (All, Top, Random, Bottom), the
// rows read into the application and on the cloud node, the application's share as a
// percentage of the total, and the data engine. A value type: copies are independent.
// Edited on the GUI thread; jobs receive their own copy (or a shared, unchanged object).

#include "vantrelcore/sampling/eng_conf.h"
#include "vantrelcore/sampling/vtl_eng.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace vantrelcore {

enum class SamplingTechnique {
    ALL = 0,     // every row
    TOP = 1,     // the first rows
    RANDOM = 2,  // rows picked at random
    BOTTOM = 3,  // the last rows
};

// Names and parsing of the sampling techniques.
class SamplingTechniques {
public:
    static QList<SamplingTechnique> all();
    // "ALL", "TOP", "RANDOM", "BOTTOM": the form connection configurations and node
    // requests carry.
    static QString name(SamplingTechnique technique);
    // "All", "Top", "Random", "Bottom": the texts the sampling panels show.
    static QString display_name(SamplingTechnique technique);
    // A technique from its text in any letter case; none for an empty or unknown text.
    static std::optional<SamplingTechnique> from_text(const QString &text);
};

// Keyword-style construction: SamplingSettings({.sample_size_app = 500, .sampling_technique = "Top"}).
struct SamplingSettingsArgs {
    std::optional<qint64> total_rows{};
    std::optional<qint64> sample_size_app{};
    std::optional<qint64> sample_size_node{};
    std::optional<qint64> total_size_in_bytes{};
    QString sampling_technique{};
    std::optional<VTLEng> engine = VTLEng::PANDAS;
    bool run_steps_only_on_cloud = false;
};

class SamplingSettings;
using SamplingSettingsPtr = std::shared_ptr<SamplingSettings>;

// The rules that tie the fields together:
// - the percentage is always the application rows as a share of total_rows, rounded to a
//   whole number (unchanged while total_rows is unknown or zero);
// - row counts are at least 1 and, when total_rows is known, at most total_rows;
// - the technique "All" reads every row: choosing it sets both row counts to total_rows
//   and the percentage to 100; while it is chosen the row counts have no effect on
//   loading, and changing them does not change the technique;
// - raising the application rows above the node rows raises the node rows with them.
class SamplingSettings {
public:
    // No technique, no sizes, the pandas engine, 100 percent.
    SamplingSettings() = default;
    // The figures of a preview; call initialize() to fill in the rest.
    SamplingSettings(std::optional<qint64> total_rows, std::optional<qint64> sample_size_app = std::nullopt,
                     std::optional<qint64> sample_size_node = std::nullopt,
                     std::optional<qint64> total_size_in_bytes = std::nullopt);
    explicit SamplingSettings(const SamplingSettingsArgs &args);

    // Text of the technique as it was given ("All", "TOP", ...); empty when none is set.
    QString sampling_technique;
    // None when no engine was chosen.
    std::optional<VTLEng> engine = VTLEng::PANDAS;
    std::optional<qint64> sample_size_app;
    std::optional<qint64> sample_size_node;
    int sample_size_app_percentage = 100;
    // The estimated number of rows of the source, and its size; none when unknown.
    std::optional<qint64> total_rows;
    std::optional<qint64> total_size_in_bytes;
    bool run_steps_only_on_cloud = false;

    // Fills what is missing and makes the fields agree: the application rows default to
    // CoreDef::SAMPLING_SIZE_DEFAULT (at most total_rows), the node rows to the application
    // rows; without a technique, "All" when the application rows cover every row,
    // otherwise CoreDef::SAMPLING_METHOD_DEFAULT; then the rules above.
    void initialize();

    // The engine configuration of the chosen engine (pandas when none is chosen).
    EngConfPtr create_eng_conf() const;

    // Each operation stores the named value (or its correction by the rules above) and
    // updates the fields that depend on it.
    // Throws VTLError for a text that names no technique; the settings stay unchanged.
    void change_with_sampling_technique(const QString &sampling_technique);
    // The percentage is kept within 0 to 100; the application rows follow it (at least 1).
    void change_with_percentage(int percentage);
    // With apply_to_node_too set, the node rows become the same number.
    void change_with_sample_size_app(qint64 rows, bool apply_to_node_too = false);
    // None stands for "all rows on the node": total_rows. With apply_to_app_too set, the
    // application rows (and the percentage) become the same number.
    void change_with_sample_size_node(std::optional<qint64> rows, bool apply_to_app_too = false);

    // The technique named by sampling_technique; none when it is empty or unknown.
    std::optional<SamplingTechnique> technique() const;
    // The error that keeps these settings from loading data, or an empty text: an unknown
    // technique, a row count below 1, or one above a known total_rows.
    QString validate() const;

    // An independent copy, to share as SamplingSettingsPtr.
    SamplingSettingsPtr clone() const { return std::make_shared<SamplingSettings>(*this); }

    // The form worksheet files carry: every field, sizes as numbers or null, the engine
    // by name ("DASK") or null.
    QVariantMap to_dict() const;
    // Missing keys keep their defaults; throws VTLError for an unknown engine or technique.
    static SamplingSettings from_dict(const QVariantMap &dict);

    bool operator==(const SamplingSettings &other) const = default;

private:
    qint64 _clamp_rows(qint64 rows) const;
    bool _total_known() const { return total_rows.has_value() && *total_rows > 0; }
    void _update_percentage();
};

}  // namespace vantrelcore
