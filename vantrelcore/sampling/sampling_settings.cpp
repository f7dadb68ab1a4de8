/*
 * Keeps the settings of a data sample consistent: the technique, the row counts for the
 * application and the node, and the percentage that goes with them. The constructors and
 * from_dict() only store values; initialize() is the step that fills gaps and clamps the counts.
 * The change_with_ methods each take one new setting and adjust the dependent ones, using
 * _clamp_rows() and _update_percentage(), which depend on whether the total is known. validate()
 * reports a problem as text and changes nothing, while an unknown technique or engine or an
 * unreadable number throws VTLError when it is parsed.
 */
#include "vantrelcore/sampling/sampling_settings.h"

#include "vantrelcore/core_def.h"

#include <algorithm>

namespace vantrelcore {

namespace {

const QString kTechnique = QStringLiteral("sampling_technique");
const QString kEngine = QStringLiteral("engine");
const QString kSizeApp = QStringLiteral("sample_size_app");
const QString kSizeNode = QStringLiteral("sample_size_node");
const QString kPercentage = QStringLiteral("sample_size_app_percentage");
const QString kTotalRows = QStringLiteral("total_rows");
const QString kTotalBytes = QStringLiteral("total_size_in_bytes");
const QString kCloudOnly = QStringLiteral("run_steps_only_on_cloud");

// An unset count becomes an invalid QVariant, which optional_from_variant() reads back as unset.
QVariant optional_to_variant(const std::optional<qint64> &value)
{
    return value ? QVariant(*value) : QVariant();
}

std::optional<qint64> optional_from_variant(const QVariantMap &dict, const QString &key)
{
    const QVariant value = dict.value(key);
    // A missing key and a null entry both mean "unset"; only a value that is present but cannot be
    // converted is an error.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok)
        throw VTLError(QStringLiteral("Sampling settings: \"%1\" is not a whole number.").arg(key));
    return number;
}

// A share in percent, rounded half up, within 0 to 100.
int percent_of(qint64 part, qint64 whole)
{
    // The caller must rule out a whole of zero. Working in long double keeps part * 100 from
    // overflowing qint64. For example, 1 of 200 is 0.5, plus 0.5 gives 1, while 1 of 1000 is 0.1,
    // plus 0.5 truncates to 0.
    const long double share = (static_cast<long double>(part) * 100.0L) / static_cast<long double>(whole);
    return int(std::clamp<long double>(share + 0.5L, 0.0L, 100.0L));
}

}  // namespace

QList<SamplingTechnique> SamplingTechniques::all()
{
    return {SamplingTechnique::ALL, SamplingTechnique::TOP, SamplingTechnique::RANDOM, SamplingTechnique::BOTTOM};
}

// Derived from the display name, so rewording a display name also changes which texts from_text()
// recognises.
QString SamplingTechniques::name(SamplingTechnique technique)
{
    return display_name(technique).toUpper();
}

QString SamplingTechniques::display_name(SamplingTechnique technique)
{
    switch (technique) {
    case SamplingTechnique::ALL:
        return QStringLiteral("All");
    case SamplingTechnique::TOP:
        return QStringLiteral("Top");
    case SamplingTechnique::RANDOM:
        return QStringLiteral("Random");
    case SamplingTechnique::BOTTOM:
        return QStringLiteral("Bottom");
    }
    return QString();
}

// Surrounding spaces and case do not matter, so " top" gives TOP. An empty text gives no
// technique, just like an unknown one; callers that accept an empty text test for it first.
std::optional<SamplingTechnique> SamplingTechniques::from_text(const QString &text)
{
    const QString t = text.trimmed();
    for (SamplingTechnique technique : all())
        if (t.compare(name(technique), Qt::CaseInsensitive) == 0)
            return technique;
    return std::nullopt;
}

SamplingSettings::SamplingSettings(std::optional<qint64> total_rows_, std::optional<qint64> sample_size_app_,
                                   std::optional<qint64> sample_size_node_, std::optional<qint64> total_size_in_bytes_)
    : sample_size_app(sample_size_app_),
      sample_size_node(sample_size_node_),
      total_rows(total_rows_),
      total_size_in_bytes(total_size_in_bytes_)
{
}

SamplingSettings::SamplingSettings(const SamplingSettingsArgs &args)
    : sampling_technique(args.sampling_technique),
      engine(args.engine),
      sample_size_app(args.sample_size_app),
      sample_size_node(args.sample_size_node),
      total_rows(args.total_rows),
      total_size_in_bytes(args.total_size_in_bytes),
      run_steps_only_on_cloud(args.run_steps_only_on_cloud)
{
}

qint64 SamplingSettings::_clamp_rows(qint64 rows) const
{
    // The lower bound comes first so that a known total has the last word. With a known total of
    // 500, 0 becomes 1 and 900 becomes 500; without one, only the lower bound applies.
    rows = std::max<qint64>(rows, 1);
    if (_total_known())
        rows = std::min(rows, *total_rows);
    return rows;
}

// Without a known total or an application size the percentage keeps its previous value.
void SamplingSettings::_update_percentage()
{
    if (_total_known() && sample_size_app)
        sample_size_app_percentage = percent_of(*sample_size_app, *total_rows);
}

// The order matters: an impossible total is dropped before it can limit anything, the application
// size is settled before the node size falls back to it, and the technique is chosen from the
// clamped size.
void SamplingSettings::initialize()
{
    if (total_rows && *total_rows < 0)
        total_rows.reset();
    if (!sample_size_app)
        sample_size_app = CoreDef::SAMPLING_SIZE_DEFAULT;
    sample_size_app = _clamp_rows(*sample_size_app);
    sample_size_node = _clamp_rows(sample_size_node.value_or(*sample_size_app));
    if (sampling_technique.trimmed().isEmpty()) {
        // Clamping has already cut the size to a known total, so asking for 1000 rows of 500 gives
        // 500 here and selects All.
        const bool covers_all = _total_known() && *sample_size_app >= *total_rows;
        sampling_technique = covers_all ? SamplingTechniques::display_name(SamplingTechnique::ALL)
                                        : CoreDef::SAMPLING_METHOD_DEFAULT;
    }
    // All overrides whatever sizes were given once the total is known; otherwise the sizes stay as
    // clamped and only the percentage says 100.
    if (technique() == SamplingTechnique::ALL && _total_known()) {
        sample_size_app = *total_rows;
        sample_size_node = *total_rows;
    }
    if (_total_known())
        _update_percentage();
    else if (technique() == SamplingTechnique::ALL)
        sample_size_app_percentage = 100;
}

EngConfPtr SamplingSettings::create_eng_conf() const
{
    // With no engine chosen the work falls to Pandas.
    return EngConf::create(engine.value_or(VTLEng::PANDAS));
}

void SamplingSettings::change_with_sampling_technique(const QString &text)
{
    const auto chosen = SamplingTechniques::from_text(text);
    // Thrown before anything is assigned, so a refused text leaves the settings as they were.
    if (!chosen)
        throw VTLError(QStringLiteral("Unknown sampling technique \"%1\": expected All, Top, Random or Bottom.").arg(text));
    // The text is kept as the caller wrote it, not normalised; technique() parses it again
    // whenever it is needed.
    sampling_technique = text;
    if (*chosen == SamplingTechnique::ALL) {
        if (_total_known()) {
            sample_size_app = *total_rows;
            sample_size_node = *total_rows;
        }
        sample_size_app_percentage = 100;
        return;
    }
    if (!sample_size_app)
        sample_size_app = CoreDef::SAMPLING_SIZE_DEFAULT;
    sample_size_app = _clamp_rows(*sample_size_app);
    // The node must read at least as many rows as the application is to receive.
    if (!sample_size_node || *sample_size_node < *sample_size_app)
        sample_size_node = sample_size_app;
    _update_percentage();
}

void SamplingSettings::change_with_percentage(int percentage)
{
    percentage = std::clamp(percentage, 0, 100);
    // With no total to take a share of, only the percentage is remembered and the row counts stay
    // untouched.
    if (!_total_known()) {
        sample_size_app_percentage = percentage;
        return;
    }
    // Rounds half up: 25 percent of 10 rows is 2.5, plus 0.5 gives 3 rows. The update at the end
    // then recomputes the percentage from those whole rows, so it ends as 30 rather than the 25
    // asked for. At 0 percent the clamp still asks for one row.
    const long double rows = static_cast<long double>(*total_rows) * percentage / 100.0L + 0.5L;
    sample_size_app = _clamp_rows(qint64(rows));
    if (!sample_size_node || *sample_size_node < *sample_size_app)
        sample_size_node = sample_size_app;
    _update_percentage();
}

void SamplingSettings::change_with_sample_size_app(qint64 rows, bool apply_to_node_too)
{
    sample_size_app = _clamp_rows(rows);
    // A larger node size survives unless the caller wants both equal: with 5000 on the node, an
    // application size of 2000 leaves it alone, while 8000 raises it to 8000.
    if (apply_to_node_too || !sample_size_node || *sample_size_node < *sample_size_app)
        sample_size_node = sample_size_app;
    _update_percentage();
}

void SamplingSettings::change_with_sample_size_node(std::optional<qint64> rows, bool apply_to_app_too)
{
    // An unset argument asks for all rows, so the total stands in for it when there is one.
    if (!rows)
        rows = total_rows;
    if (!rows) {
        // All rows of a source of unknown size.
        sample_size_node.reset();
        // The application size stays as it is here, even with apply_to_app_too, because there is
        // no number to copy.
        return;
    }
    sample_size_node = _clamp_rows(*rows);
    if (apply_to_app_too) {
        sample_size_app = sample_size_node;
        _update_percentage();
    }
}

std::optional<SamplingTechnique> SamplingSettings::technique() const
{
    return SamplingTechniques::from_text(sampling_technique);
}

// Returns the first problem found, or an empty string when there is none. A blank technique
// passes, since initialize() chooses one.
QString SamplingSettings::validate() const
{
    if (!sampling_technique.trimmed().isEmpty() && !technique())
        return QStringLiteral("Unknown sampling technique \"%1\": expected All, Top, Random or Bottom.").arg(sampling_technique);
    // Sizes and percentage are not examined for All, which takes every row whatever they say.
    if (technique() == SamplingTechnique::ALL)
        return QString();
    const std::pair<const char *, std::optional<qint64>> sizes[] = {
        {"Rows read into the application", sample_size_app},
        {"Rows read on the node", sample_size_node},
    };
    for (const auto &[label, size] : sizes) {
        if (!size)
            continue;
        if (*size < 1)
            return QStringLiteral("%1 must be at least 1 (got %2).").arg(QLatin1String(label)).arg(*size);
        // The upper limit applies only when a total is set and not negative.
        if (total_rows && *total_rows >= 0 && *size > *total_rows)
            return QStringLiteral("%1 (%2) is larger than the data (%3 rows).")
                .arg(QLatin1String(label))
                .arg(*size)
                .arg(*total_rows);
    }
    if (sample_size_app_percentage < 0 || sample_size_app_percentage > 100)
        return QStringLiteral("The percentage must be between 0 and 100 (got %1).").arg(sample_size_app_percentage);
    return QString();
}

QVariantMap SamplingSettings::to_dict() const
{
    QVariantMap dict;
    dict.insert(kTechnique, sampling_technique);
    // The key is written even without an engine, because from_dict() treats a null entry as "no
    // engine" but a missing key as "keep the default".
    dict.insert(kEngine, engine ? QVariant(VTLEngs::name(*engine)) : QVariant());
    dict.insert(kSizeApp, optional_to_variant(sample_size_app));
    dict.insert(kSizeNode, optional_to_variant(sample_size_node));
    dict.insert(kPercentage, sample_size_app_percentage);
    dict.insert(kTotalRows, optional_to_variant(total_rows));
    dict.insert(kTotalBytes, optional_to_variant(total_size_in_bytes));
    dict.insert(kCloudOnly, run_steps_only_on_cloud);
    return dict;
}

// Values are taken as stored, without clamping or filling gaps; that is left to initialize().
SamplingSettings SamplingSettings::from_dict(const QVariantMap &dict)
{
    SamplingSettings s;
    s.sampling_technique = dict.value(kTechnique).toString();
    if (!s.sampling_technique.trimmed().isEmpty() && !s.technique())
        throw VTLError(QStringLiteral("Sampling settings: unknown sampling technique \"%1\".").arg(s.sampling_technique));
    if (dict.contains(kEngine)) {
        const QVariant eng = dict.value(kEngine);
        if (!eng.isValid() || eng.isNull() || eng.toString().isEmpty()) {
            s.engine.reset();
        } else {
            s.engine = VTLEngs::from_name(eng.toString());
            if (!s.engine)
                throw VTLError(QStringLiteral("Sampling settings: unknown engine \"%1\".").arg(eng.toString()));
        }
    }
    s.sample_size_app = optional_from_variant(dict, kSizeApp);
    s.sample_size_node = optional_from_variant(dict, kSizeNode);
    s.total_rows = optional_from_variant(dict, kTotalRows);
    s.total_size_in_bytes = optional_from_variant(dict, kTotalBytes);
    // A missing percentage keeps the default, but a null entry fails the conversion and throws,
    // unlike the row counts above.
    if (dict.contains(kPercentage)) {
        bool ok = false;
        s.sample_size_app_percentage = dict.value(kPercentage).toInt(&ok);
        if (!ok)
            throw VTLError(QStringLiteral("Sampling settings: \"%1\" is not a whole number.").arg(kPercentage));
    }
    s.run_steps_only_on_cloud = dict.value(kCloudOnly, false).toBool();
    return s;
}

}  // namespace vantrelcore
