#include "prepdialogs/pick_unique_value_dialog.h"

#include "shared/app_def.h"
#include "vantrelcore/frame/timestamp.h"
#include "vantrelcore/frame/value_format.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

const QString kSelectAll = QStringLiteral("Select All");
const QString kBlank = QStringLiteral("Blank");

// The order of the kinds of values in the list: values of different kinds are ordered by kind,
// so that a column mixing them still lists its values instead of failing to sort.
enum class ValueKind { MISSING, BOOL, NUMBER, DATETIME, TEXT, OTHER };

ValueKind kind_of(const QVariant &value)
{
    if (PickUniqueValueDialog::is_missing(value))
        return ValueKind::MISSING;
    if (value.metaType() == QMetaType::fromType<vantrelcore::Timestamp>())
        return ValueKind::DATETIME;
    switch (value.typeId()) {
    case QMetaType::Bool: return ValueKind::BOOL;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float: return ValueKind::NUMBER;
    case QMetaType::QDateTime: return ValueKind::DATETIME;
    case QMetaType::QString: return ValueKind::TEXT;
    default: return ValueKind::OTHER;
    }
}

bool is_integer_type(int type_id)
{
    return type_id != QMetaType::Double && type_id != QMetaType::Float;
}

bool number_less(const QVariant &a, const QVariant &b)
{
    const int ta = a.typeId();
    const int tb = b.typeId();
    if (is_integer_type(ta) && is_integer_type(tb)) {
        // Unsigned 64-bit values may lie beyond the signed range.
        if (ta == QMetaType::ULongLong || tb == QMetaType::ULongLong || ta == QMetaType::ULong
            || tb == QMetaType::ULong) {
            const bool a_neg = ta != QMetaType::ULongLong && ta != QMetaType::ULong && a.toLongLong() < 0;
            const bool b_neg = tb != QMetaType::ULongLong && tb != QMetaType::ULong && b.toLongLong() < 0;
            if (a_neg != b_neg)
                return a_neg;
            if (a_neg)
                return a.toLongLong() < b.toLongLong();
            return a.toULongLong() < b.toULongLong();
        }
        return a.toLongLong() < b.toLongLong();
    }
    return a.toDouble() < b.toDouble();
}

// Texts in the order of their characters' code points. QString compares UTF-16 units, which
// puts a character beyond the basic plane (a surrogate pair) before U+E000..U+FFFF; moving the
// surrogates above that range at the first differing unit gives code-point order.
bool text_less(const QString &a, const QString &b)
{
    const auto weight = [](char16_t unit) -> char16_t {
        if (unit >= 0xE000)
            return char16_t(unit - 0x800);
        if (unit >= 0xD800)
            return char16_t(unit + 0x2000);
        return unit;
    };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x != y)
            return weight(x) < weight(y);
    }
    return a.size() < b.size();
}

// A date-time as nanoseconds since the epoch: the worksheet's values come as Timestamp (to the
// nanosecond), other providers may hand over QDateTime (to the millisecond).
int64_t datetime_ns(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<vantrelcore::Timestamp>())
        return value.value<vantrelcore::Timestamp>().ns_since_epoch;
    return value.toDateTime().toMSecsSinceEpoch() * 1000000;
}

}  // namespace

PickUniqueValueDialog::PickUniqueValueDialog(QWidget *parent, runtimecontext::AppState *runtimecontext,
                                             UniqueValueProvider unique_value_provider,
                                             const QString &selected_column)
    : VTLDialog(parent, runtimecontext),
      unique_value_provider(std::move(unique_value_provider)),
      selected_column(selected_column)
{
    ui.setupUi(this);
    ui.listWidget->clear();
    ui.listWidget->addItem(QStringLiteral("Calculating unique values"));
    setWindowTitle(QStringLiteral("Loading unique values for ") + selected_column + QStringLiteral(".."));
    // Called even when empty: a missing provider fails the constructor like any other failing
    // provider, rather than leaving a picker that waits for values that never come.
    this->unique_value_provider(selected_column, AppDef::MAX_UNIQUE_VALUES_TO_GET,
                                [this](const QVariantList &values) { _on_unique_value_received(values); });
}

void PickUniqueValueDialog::_on_unique_value_received(const QVariantList &unique_values)
{
    this->unique_values = unique_values;
    const qsizetype count = this->unique_values.size();
    setWindowTitle(selected_column + QStringLiteral(" (") + QString::number(count) + QStringLiteral(" unique values)"));
    std::stable_sort(this->unique_values.begin(), this->unique_values.end(), &PickUniqueValueDialog::value_less);

    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    ui.listWidget->clear();
    auto *select_all = new QListWidgetItem(kSelectAll);
    select_all->setCheckState(Qt::Unchecked);
    select_all->setFlags(flags);
    ui.listWidget->addItem(select_all);
    if (!_click_connected) {
        _click_connected = true;
        connect(ui.listWidget, &QListWidget::itemClicked, this, &PickUniqueValueDialog::_on_list_widget_clicked);
    }

    for (qsizetype i = 0; i < count; ++i) {
        const QVariant &value = this->unique_values.at(i);
        const bool blank = is_missing(value);
        auto *item = new QListWidgetItem(blank ? kBlank : value_text(value));
        item->setCheckState(Qt::Unchecked);
        item->setFlags(flags);
        if (blank) {
            item->setData(int(Role::IS_BLANK), true);
            ui.listWidget->insertItem(1, item);
        } else {
            ui.listWidget->addItem(item);
        }
    }

    if (count >= AppDef::MAX_UNIQUE_VALUES_TO_GET)
        alertbox->error(selected_column + QStringLiteral(" column has many unique values.\nOnly displaying first ")
                        + QString::number(AppDef::MAX_UNIQUE_VALUES_TO_GET) + QStringLiteral("."));
}

QString PickUniqueValueDialog::value_text(const QVariant &value)
{
    if (is_missing(value))
        return kBlank;
    if (value.metaType() == QMetaType::fromType<vantrelcore::Timestamp>())
        return QString::fromStdString(vantrelcore::ValueFormat::datetime_text(datetime_ns(value)));
    switch (value.typeId()) {
    case QMetaType::Bool: return QString::fromLatin1(vantrelcore::ValueFormat::bool_text(value.toBool()));
    case QMetaType::Double: return QString::fromStdString(vantrelcore::ValueFormat::float_repr(value.toDouble()));
    case QMetaType::Float:
        return QString::fromStdString(vantrelcore::ValueFormat::float32_repr(value.toFloat()));
    case QMetaType::ULong:
    case QMetaType::ULongLong: return QString::number(value.toULongLong());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return QString::number(value.toLongLong());
    case QMetaType::QDateTime: return QString::fromStdString(vantrelcore::ValueFormat::datetime_text(datetime_ns(value)));
    default: return value.toString();
    }
}

bool PickUniqueValueDialog::is_missing(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return std::isnan(value.toDouble());
    if (value.typeId() == QMetaType::QDateTime)
        return !value.toDateTime().isValid();
    return false;
}

bool PickUniqueValueDialog::value_less(const QVariant &a, const QVariant &b)
{
    const ValueKind ka = kind_of(a);
    const ValueKind kb = kind_of(b);
    if (ka != kb)
        return ka < kb;
    switch (ka) {
    case ValueKind::MISSING: return false;
    case ValueKind::BOOL: return !a.toBool() && b.toBool();
    case ValueKind::NUMBER: return number_less(a, b);
    case ValueKind::DATETIME: return datetime_ns(a) < datetime_ns(b);
    case ValueKind::TEXT: return text_less(a.toString(), b.toString());
    case ValueKind::OTHER: return a.toString() < b.toString();
    }
    return false;
}

bool PickUniqueValueDialog::is_blank_row(int row) const
{
    const QListWidgetItem *item = ui.listWidget->item(row);
    return item && row > 0 && item->data(int(Role::IS_BLANK)).toBool();
}

void PickUniqueValueDialog::_on_list_widget_clicked(QListWidgetItem *item)
{
    // "Select All" is the first row, whatever the values' own texts are: a value that happens
    // to read "Select All" is ticked on its own rather than ticking every other value.
    if (!item || ui.listWidget->row(item) != 0)
        return;
    const Qt::CheckState state = item->checkState();
    for (int row = 1; row < ui.listWidget->count(); ++row)
        ui.listWidget->item(row)->setCheckState(state);
}

}  // namespace vantrel
