// The launch dialog's family, type and node version lists.
#include "nodecommon/cloud_launch_dialog.h"

#include "vantrelcore/conf/core_conf.h"

#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

// A figure written whole when it is whole (2.0 as 2), else in its shortest exact form; always
// in plain decimal form, never with an exponent (0.00005, not 5e-05).
QString figure(double value)
{
    // The bound keeps the cast to qint64 in range, and below it a double still holds whole numbers
    // exactly. Infinity and NaN fail the test and go on to the general form, as 0.5 does.
    if (value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// Matches on the start of the type name, so "g4dn.xlarge" gives "Nvidia T4". A name with none of
// the four prefixes gives a single blank, which the caller sets between the GPU count and the word
// GPU.
QString gpu_name(const QString &instance_type)
{
    if (instance_type.startsWith(QLatin1String("g4")))
        return QStringLiteral("Nvidia T4");
    if (instance_type.startsWith(QLatin1String("g5")))
        return QStringLiteral("Nvidia A10");
    if (instance_type.startsWith(QLatin1String("p3")))
        return QStringLiteral("Nvidia V100");
    if (instance_type.startsWith(QLatin1String("p4")))
        return QStringLiteral("Nvidia A100");
    return QStringLiteral(" ");
}

}  // namespace

// Each item carries its family as an int, which _instance_family_changed casts back to the enum;
// the two conversions must stay in step.
void CloudLaunchDialog::_load_instance_families()
{
    for (const vantrelcore::CloudInstanceFamily family : vantrelcore::CloudInstanceFamilies::to_list())
        ui->instance_family_combo->addItem(vantrelcore::CloudInstanceFamilies::value(family), static_cast<int>(family));
}

void CloudLaunchDialog::_instance_family_changed()
{
    const QVariant data = ui->instance_family_combo->currentData();
    QList<vantrelcore::CloudInstanceTypeDef> types;
    // A combo without a current item has invalid data. The type list is then loaded empty, and the
    // details say that no cloud node is available.
    if (data.isValid()) {
        // The region pointer may be null, in which case the filter gets an empty region name.
        types = vantrelcore::CloudInstances::filter(static_cast<vantrelcore::CloudInstanceFamily>(data.toInt()),
                                                    region ? region->name : QString(),
                                                    core_conf->development_settings.use_development_ami);
    }
    _load_instance_types(types);
    // Called by hand because _load_instance_types blocks the combo's signals, so the refill alone
    // would leave the details, disk size and versions of the previous type on show.
    _instance_type_changed();
}

void CloudLaunchDialog::_load_instance_types(const QList<vantrelcore::CloudInstanceTypeDef> &instance_types)
{
    // The refill must not run the type handler item by item, and the list must come out of it
    // unblocked even when a step raises, so that the next choice still reacts: the blocker is
    // scoped for that. No test raises here: the steps only read the catalogue's plain values and
    // fill the list, which fails on no data, only when memory runs out.
    const QSignalBlocker blocker(ui->instance_type_combo);
    ui->instance_type_combo->clear();
    _listed_types.clear();
    std::optional<int> candidate;
    for (const vantrelcore::CloudInstanceTypeDef &type : instance_types) {
        // Local types are skipped before a position is taken, so the stored positions have no gaps
        // and match the indexes in _listed_types.
        if (type.cloud.toLower().startsWith(QLatin1String("local")))
            continue;
        const int position = static_cast<int>(_listed_types.size());
        _listed_types.append(type);
        ui->instance_type_combo->addItem(_get_instance_type_text(type), position);
        // A later match replaces an earlier one: in a debug build that lists both t3.small and
        // m5.large, whichever comes last is preselected. Without a match the combo keeps its own
        // current item.
        if ((vantrelcore::CoreDef::DEBUG && type.instance_type == QLatin1String("t3.small"))
            || type.instance_type == QLatin1String("m5.large"))
            candidate = position;
    }
    if (candidate) {
        const int index = ui->instance_type_combo->findData(*candidate);
        if (index != -1)
            ui->instance_type_combo->setCurrentIndex(index);
    }
}

// The long form builds one HTML list and leaves out the GPU and SSD lines when the type has
// neither. Power and memory go through figure(), so a power of 2.0 reads "2x" in both forms.
QString CloudLaunchDialog::_get_instance_type_text(const vantrelcore::CloudInstanceTypeDef &instance_type, bool long_text)
{
    const QString power = figure(instance_type.power);
    const QString memory = figure(instance_type.memory_gb);
    if (!long_text)
        return power + QStringLiteral("x | ") + instance_type.instance_type;
    QString text = QStringLiteral("<ul>");
    text += QStringLiteral("<li><b>") + power + QStringLiteral("x power ") + instance_type.instance_type
            + QStringLiteral("</b></li><li>") + QString::number(instance_type.cpu_cores) + QStringLiteral(" Intel vCPUs</li>");
    // A "p3.8xlarge" with 4 GPU cores gives "4 Nvidia V100 GPUs"; with a single core the plural
    // "s" is dropped.
    if (instance_type.gpu_cores > 0) {
        text += QStringLiteral("<li>") + QString::number(instance_type.gpu_cores) + QStringLiteral(" ")
                + gpu_name(instance_type.instance_type) + QStringLiteral(" GPU")
                + (instance_type.gpu_cores > 1 ? QStringLiteral("s") : QString()) + QStringLiteral("</li>");
    }
    text += QStringLiteral("<li>") + memory + QStringLiteral("GB Memory</li>");
    if (instance_type.local_ssd != 0) {
        // The bound is exclusive: a power of exactly 4 is not called fast, while 4.5 is.
        text += QStringLiteral("<li>") + QString::number(instance_type.local_ssd) + QStringLiteral("GB ")
                + (instance_type.power > 4 ? QStringLiteral("fast & ") : QString()) + QStringLiteral("temporary SSD storage</li>");
    }
    QString network = instance_type.network;
    // A leading tilde marks an upper limit: "~10" becomes "Up to 10" and the line reads "Up to
    // 10Gb network bandwidth". Text without it is shown unchanged.
    if (network.startsWith(QLatin1Char('~')))
        network.replace(QLatin1Char('~'), QStringLiteral("Up to "));
    text += QStringLiteral("<li>") + network + QStringLiteral("Gb network bandwidth</li>");
    text += QStringLiteral("</ul>");
    return text;
}

void CloudLaunchDialog::_instance_type_changed()
{
    // Cleared first, so that a warning about the previous type does not stay beside the new one.
    _hide_instance_type_warning_message();
    const std::optional<vantrelcore::CloudInstanceTypeDef> type = selected_cloud_instance_type_def();
    QString details;
    if (!type) {
        details = QStringLiteral("<ul><li>Cloud node not available</li></ul>");
    } else {
        // Every change of type writes the default size for its kind, GPU or CPU, over whatever the
        // field held, including a size typed by the user.
        ui->disk_size_edit->setText(QString::number(type->gpu_cores > 0 ? core_conf->cloud.default_gpu_node_disk_size
                                                                        : core_conf->cloud.default_cpu_node_disk_size));
        // The versions on offer depend on whether the type has GPUs, so they are refilled with
        // each type change.
        _populate_instance_template_combobox();
        details = _get_instance_type_text(*type, true);
    }
    ui->instance_details_label->setText(details);
    adjustSize();
}

// Gives none only when the region has no versions at all; when versions exist but none suits the
// type, the result is an empty list.
std::optional<QList<vantrelcore::InstanceTemplate>> CloudLaunchDialog::_get_prepared_instance_templates() const
{
    if (!_instance_templates || _instance_templates->isEmpty())
        return std::nullopt;
    const std::optional<vantrelcore::CloudInstanceTypeDef> type = selected_cloud_instance_type_def();
    // With no type chosen this is false, so the CPU versions are kept.
    const bool gpu_wanted = type && type->gpu_cores > 0;
    QList<vantrelcore::InstanceTemplate> kept;
    for (const vantrelcore::InstanceTemplate &t : *_instance_templates)
        if (t.is_gpu == gpu_wanted)
            kept.append(t);
    // Newest first; versions with the same creation date keep the order they came in.
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.created_date > b.created_date; });
    return kept;
}

void CloudLaunchDialog::_populate_instance_template_combobox()
{
    ui->instance_template_combobox->clear();
    const std::optional<QList<vantrelcore::InstanceTemplate>> prepared = _get_prepared_instance_templates();
    // Replaced before the first item is added, because this combo's signals are not blocked here:
    // a handler that runs when an item becomes current can already look up its position in the new
    // list.
    _listed_templates = prepared.value_or(QList<vantrelcore::InstanceTemplate>{});
    for (qsizetype i = 0; i < _listed_templates.size(); ++i)
        ui->instance_template_combobox->addItem(_listed_templates.at(i).friendly_name, static_cast<int>(i));
}

void CloudLaunchDialog::_instance_template_changed()
{
    // An emptied version list also counts as a change; there is nothing to compare then, and only
    // the size is adjusted.
    if (selected_instance_template())
        _compare_selected_version_with_app_version_and_warn_user();
    adjustSize();
}

}  // namespace vantrel
