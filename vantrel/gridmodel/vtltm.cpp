/*
 * Turns a data frame's cells and a worksheet's column state into what Qt's table views ask for.
 * Construction makes one reader of raw array pointers per frame column, then the position maps and
 * titles per view column, and data() and headerData() answer from those caches. The readers point
 * into the frame's arrays, so they are usable only while _df holds the frame. A change to the
 * worksheet's lists belongs between beginResetModel() and endResetModel(), because the latter runs
 * resetInternalData(), which rebuilds the view state.
 */
#include "gridmodel/vtltm.h"

#include "glyphstore/icon_manager.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/frame/value_format.h"

#include <QIcon>

#include <algorithm>
#include <cmath>

namespace vantrel {

using vantrelcore::Column;
using vantrelcore::DType;

namespace {

constexpr int ALIGN_NUMBER = int(Qt::AlignRight | Qt::AlignVCenter);
constexpr int ALIGN_OTHER = int(Qt::AlignLeft | Qt::AlignVCenter);

}  // namespace

VTLTM::VTLTM(const VTLTMOptions &options)
    : QAbstractTableModel(nullptr), display_column_types(options.display_column_types), vtl_number_format_util()
{
    _ws = options.ws;
    // With a worksheet given, options.df is not consulted, even when the worksheet's own frame is
    // null.
    _df = _ws ? _ws->df : options.df;
    if (!_df)
        throw vantrelcore::VTLError(QStringLiteral("The table model needs a data frame"));
    // The frame comes first: _cache_view_state() sizes its vectors from _column_count.
    _cache_frame();
    _cache_view_state();
}

VTLTM::~VTLTM() = default;

VTLTM::ColumnReader VTLTM::_make_reader(const Column &column, std::vector<ColumnReader> *category_readers)
{
    // A view is read in place through its picked positions: asking it for its arrays would
    // copy every row out, here on the GUI thread.
    if (const Column *source = column.view_source()) {
        // Kind, arrays, validity, alignment and icon are the source's; only pick belongs to the
        // view. _cell_text() must therefore translate the row before it looks at any of them.
        ColumnReader r = _make_reader(*source, category_readers);
        r.pick = column.view_rows().data();
        return r;
    }
    ColumnReader r;
    const DType type = column.dtype();
    const auto valid = column.validity();
    r.valid = valid.empty() ? nullptr : valid.data();
    switch (type) {
    case DType::INT8:
    case DType::INT16:
    case DType::INT32:
    case DType::INT64:
    case DType::UINT8:
    case DType::UINT16:
    case DType::UINT32:
        r.kind = CellKind::INT;
        r.i64 = column.int64_data().data();
        break;
    case DType::UINT64:
        r.kind = CellKind::UINT;
        // The unsigned values sit in the signed array as bit patterns. _cell_text() casts them
        // back, so a stored -1 reads as 18446744073709551615; the narrower unsigned types fit in
        // int64 and need no kind of their own.
        r.i64 = column.int64_data().data();
        break;
    case DType::FLOAT64:
        r.kind = CellKind::FLOAT64;
        r.f64 = column.double_data().data();
        break;
    case DType::FLOAT32:
        r.kind = CellKind::FLOAT32;
        r.f64 = column.double_data().data();
        break;
    case DType::BOOL:
        r.kind = CellKind::BOOL;
        r.b8 = column.bool_data().data();
        break;
    case DType::OBJECT:
        r.kind = CellKind::TEXT;
        r.text = column.text_buffer().data();
        r.offsets = column.text_offsets().data();
        break;
    case DType::DATETIME:
        r.kind = CellKind::DATETIME;
        r.i64 = column.int64_data().data();
        break;
    case DType::CATEGORY:
        r.kind = CellKind::CATEGORY;
        r.codes = column.codes().data();
        if (category_readers && column.categories()) {
            // Categories are never categories themselves, so this goes one level deep.
            category_readers->push_back(_make_reader(*column.categories(), nullptr));
            // An index rather than a pointer, since a later push_back may reallocate the vector
            // and move the readers already in it.
            r.categories = int(category_readers->size()) - 1;
        }
        break;
    }
    // Numbers of the widths the number formatter handles sit right; everything else left.
    r.alignment = (r.kind == CellKind::INT || r.kind == CellKind::UINT || r.kind == CellKind::FLOAT64)
        ? ALIGN_NUMBER : ALIGN_OTHER;
    // The icon goes by prefix, so int8 and int64 share one; uint8 does not begin with "int" and
    // needs its own test. A name that matches no prefix keeps IconKind::NONE and gets no icon.
    const QString type_name = column.type_name();
    if (type_name.startsWith(QLatin1String("object")))
        r.icon = IconKind::TEXT;
    else if (type_name.startsWith(QLatin1String("int")) || type_name.startsWith(QLatin1String("uint")))
        r.icon = IconKind::INT;
    else if (type_name.startsWith(QLatin1String("float")))
        r.icon = IconKind::FLOAT;
    else if (type_name.startsWith(QLatin1String("datetime")))
        r.icon = IconKind::DATE;
    else if (type_name.startsWith(QLatin1String("bool")))
        r.icon = IconKind::BOOL;
    return r;
}

void VTLTM::_cache_frame()
{
    _readers.clear();
    _category_readers.clear();
    // Without a frame both counts become 0 and the readers stay cleared, which is how delete_()
    // empties the model.
    _row_count = _df ? _df->row_count() : 0;
    _column_count = _df ? _df->column_count() : 0;
    _readers.reserve(size_t(_column_count));
    for (int c = 0; c < _column_count; ++c)
        _readers.push_back(_make_reader(*_df->column(c), &_category_readers));
}

void VTLTM::_cache_view_state()
{
    const int n = _column_count;
    _view_to_frame.resize(size_t(n));
    _icon_column.resize(size_t(n));
    _view_hidden.assign(size_t(n), 0);
    // Starts from the identity: a view column that no state mentions shows the frame column at its
    // own position.
    for (int v = 0; v < n; ++v) {
        _view_to_frame[size_t(v)] = v;
        _icon_column[size_t(v)] = v;
    }
    if (_ws && _ws->col_view_stat_list) {
        const vantrelcore::ColViewStatList &states = *_ws->col_view_stat_list;
        std::vector<uint8_t> mapped(size_t(n), 0);
        for (int i = 0; i < int(states.size()); ++i) {
            // The position i in the list is the frame column, view_index the place where it is
            // shown. View indexes 2, 0, 1 give _view_to_frame = {1, 2, 0}.
            const vantrelcore::ColViewStat &state = states[i];
            const int v = state.view_index;
            if (v < 0 || v >= n)
                continue;
            // Tested before the duplicate check, so a later state for the same view column can
            // still hide it.
            if (state.is_hidden)
                _view_hidden[size_t(v)] = 1;
            if (mapped[size_t(v)])
                continue;
            // The first state of a view column decides which frame column it shows.
            mapped[size_t(v)] = 1;
            // A state beyond the frame's last column leaves the identity mapping in place, so
            // _view_to_frame always holds a valid reader index; only the icon is dropped.
            const bool in_frame = i < n;
            if (in_frame)
                _view_to_frame[size_t(v)] = i;
            _icon_column[size_t(v)] = (state.is_hidden || !in_frame) ? -1 : i;
        }
    }

    _titles.assign(size_t(n), QString());
    const vantrelcore::Step *sort_step = nullptr;
    if (_ws && _ws->step_list) {
        for (const vantrelcore::Step &step : *_ws->step_list) {
            // The first sort step in the list supplies the arrows; later ones are not looked at.
            if (step.step_type == vantrelcore::StepType::SORT) {
                sort_step = &step;
                break;
            }
        }
    }
    QStringList keys;
    QVariantList ascending;
    if (sort_step) {
        for (const QVariant &key : sort_step->param(vantrelcore::StepParam::COLUMN_LIST).value<QVariantList>())
            keys.append(key.toString());
        if (sort_step->has(vantrelcore::StepParam::ASCENDING_LIST))
            ascending = sort_step->param(vantrelcore::StepParam::ASCENDING_LIST).value<QVariantList>();
    }
    for (int v = 0; v < n; ++v) {
        if (_view_hidden[size_t(v)])
            continue;
        const QString col_name = _df->column_name(_view_to_frame[size_t(v)]);
        QString indicator;
        const int key_pos = int(keys.indexOf(col_name));
        if (key_pos >= 0) {
            // A direction list that is absent or of another length than the keys counts as
            // ascending throughout; the size test also keeps the index in range.
            const bool down = ascending.size() != keys.size() || ascending[key_pos].toBool();
            // The number of arrows is the key's rank. With keys a, b and directions true, false,
            // the titles are "↓a" and "↑↑b".
            indicator = QString(down ? QChar(0x2193) : QChar(0x2191)).repeated(key_pos + 1);
        }
        _titles[size_t(v)] = indicator + col_name;
    }
}

void VTLTM::resetInternalData()
{
    // The readers are kept across ordinary resets, as the frame is the same; they are dropped only
    // once delete_() has released it.
    if (!_df)
        _cache_frame();
    _cache_view_state();
}

// A cell has no rows or columns beneath it: the model is a flat table, and a count under a
// valid index would make Qt's views, proxies and model checks take every cell for a parent.
int VTLTM::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(_row_count);
}

int VTLTM::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return _column_count;
}

QVariant VTLTM::_cell_text(const ColumnReader &r, int64_t row) const
{
    // Comes before the validity test because valid is indexed by source position, not by view row.
    if (r.pick) {
        row = r.pick[row];
        if (row < 0)
            return QString();
    }
    if (r.valid && !r.valid[row])
        return QString();
    switch (r.kind) {
    case CellKind::INT: return QString::number(qlonglong(r.i64[row]));
    case CellKind::UINT: return QString::number(qulonglong(uint64_t(r.i64[row])));
    case CellKind::FLOAT64: {
        const double value = r.f64[row];
        if (std::isnan(value))
            return QString();
        const std::string text = vtl_number_format_util.format_float(value);
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    case CellKind::FLOAT32: {
        const double value = r.f64[row];
        if (std::isnan(value))
            return QString();
        // The value is held as a double; narrowing it makes the text reflect single precision.
        return QString::fromStdString(vantrelcore::ValueFormat::float32_repr(float(value)));
    }
    case CellKind::BOOL: return r.b8[row] ? QStringLiteral("True") : QStringLiteral("False");
    case CellKind::TEXT: {
        // Row r spans the bytes from offsets[r] up to offsets[r + 1], so the array holds one entry
        // more than there are rows.
        const int64_t begin = r.offsets[row];
        const qsizetype bytes = qsizetype(r.offsets[row + 1] - begin);
        // A UTF-8 character takes at most four bytes, so this many bytes hold more characters
        // than are shown; only they are decoded.
        constexpr qsizetype decoded_max = 4 * SHOWN_TEXT_MAX_CHARS + 4;
        QString text = QString::fromUtf8(r.text + begin, std::min(bytes, decoded_max));
        if (text.size() <= SHOWN_TEXT_MAX_CHARS && bytes <= decoded_max)
            return text;
        // The limit counts UTF-16 units: 1000 emoji are 4000 bytes and decode to 2000 units, so
        // 500 of them are shown before the ellipsis.
        qsizetype keep = SHOWN_TEXT_MAX_CHARS;
        // Cutting after a high surrogate would leave half a character, so the cut moves back to
        // 999 units.
        if (text.at(keep - 1).isHighSurrogate())
            --keep;
        text.truncate(keep);
        return text + QChar(0x2026);
    }
    case CellKind::DATETIME: return QString::fromStdString(vantrelcore::ValueFormat::datetime_text(r.i64[row]));
    case CellKind::CATEGORY: {
        const int32_t code = r.codes[row];
        if (code < 0 || r.categories < 0)
            return QString();
        // The code is the row in the categories' reader: code 2 shows the third category, with
        // that reader's own missing-value checks applied.
        return _cell_text(_category_readers[size_t(r.categories)], code);
    }
    }
    return QString();
}

QVariant VTLTM::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::TextAlignmentRole)
        return {};
    const int view_column = index.column();
    const int row = index.row();
    // After delete_() both counts are 0, so this returns before the emptied vectors are indexed.
    if (!index.isValid() || row >= _row_count || view_column >= _column_count)
        return {};
    const ColumnReader &reader = _readers[size_t(_view_to_frame[size_t(view_column)])];
    if (role == Qt::TextAlignmentRole)
        return reader.alignment;
    // A hidden column still counts in columnCount() and keeps its alignment; only its text is
    // blank.
    if (_view_hidden[size_t(view_column)])
        return QString();
    return _cell_text(reader, row);
}

QVariant VTLTM::headerData(int section, Qt::Orientation orientation, int role) const
{
    // A frame without rows shows no column titles or icons either.
    if (!_df || _row_count == 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        if (_column_count == 0)
            return QString();
        if (orientation == Qt::Horizontal) {
            if (section < 0 || section >= _column_count)
                return QString();
            return _titles[size_t(section)];
        }
        if (section < 0 || section >= _row_count)
            return QString();
        // Our frames carry no row labels (a frame coming back from a script has its index
        // dropped or turned into columns), so a row's title is its position.
        return QString::number(section);
    case Qt::DecorationRole: {
        if (orientation != Qt::Horizontal || !display_column_types || section < 0 || section >= _column_count)
            return {};
        // Already a frame position, so it indexes _readers directly, without going through
        // _view_to_frame.
        const int df_col_no = _icon_column[size_t(section)];
        if (df_col_no < 0)
            return {};
        // Read at each request rather than cached, so icons rebuilt by reset_icons() appear at the
        // next repaint of the header.
        IconManager &icons = icons_glbl;
        switch (_readers[size_t(df_col_no)].icon) {
        case IconKind::TEXT: return icons.txt_icon;
        case IconKind::INT: return icons.int_icon;
        case IconKind::FLOAT: return icons.float_icon;
        case IconKind::DATE: return icons.date_icon;
        case IconKind::BOOL: return icons.bool_icon;
        case IconKind::NONE: break;
        }
        return {};
    }
    case Qt::TextAlignmentRole:
        if (orientation == Qt::Horizontal)
            return int(Qt::AlignLeft);
        return {};
    default: return {};
    }
}

int VTLTM::get_column_index(const QString &col_name) const
{
    if (!_df || _row_count == 0)
        return -1;
    return _df->column_index(col_name);
}

void VTLTM::delete_()
{
    // Announced as a reset: a view still attached would otherwise ask for rows and columns
    // that are gone.
    beginResetModel();
    // The worksheet reference holds the frame too, so both are released. This has to happen before
    // endResetModel(), whose resetInternalData() sees the null _df and clears the readers that
    // pointed into the frame.
    _ws.reset();
    _df.reset();
    endResetModel();
}

}  // namespace vantrel
