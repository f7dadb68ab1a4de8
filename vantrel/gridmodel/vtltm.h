#pragma once
// VTLTM: the read-only table model through which the table views show a data frame: a
// worksheet's sample (following its column view state and recorded sort), a preview or a code
// test's result. GUI thread. data() reads only the immutable frame and what the model cached
// from the worksheet at its last reset, so scrolling a million rows stays smooth.

// moc cannot parse the C++20 concepts of the number formatter; it needs no member types.
#ifndef Q_MOC_RUN
#include "shared/number_format_util.h"
#endif
#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/steps/step.h"
#include "vantrelcore/worksheet/col_view_stat.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vantrel {

// What the model reads of a worksheet: its frame as it stands when the model is built, and its
// live column view state and step list, read again at every model reset. `keep_alive` keeps
// the worksheet that owns the lists alive while the model refers to them; without it the
// caller guarantees that the lists outlive the model (or its delete_()).
struct WorksheetRef {
    vantrelcore::DataFramePtr df;
    const vantrelcore::ColViewStatList *col_view_stat_list = nullptr;
    const QList<vantrelcore::Step> *step_list = nullptr;
    std::shared_ptr<const void> keep_alive;

    // The reference to a worksheet object that has the fields `df`, `col_view_stat_list` and
    // `step_list`; none for a null pointer.
    template <class Worksheet>
    static std::optional<WorksheetRef> of(const std::shared_ptr<Worksheet> &ws)
    {
        if (!ws)
            return std::nullopt;
        return WorksheetRef{ws->df, &ws->col_view_stat_list, &ws->step_list, ws};
    }
};

struct VTLTMOptions {
    // When given it wins: the frame is the worksheet's.
    std::optional<WorksheetRef> ws;
    vantrelcore::DataFramePtr df;
    // Whether column titles carry the data-type icon (previews leave it off).
    bool display_column_types = true;
};

class VTLTM : public QAbstractTableModel {
    Q_OBJECT
public:
    // Throws vantrelcore::VTLError when neither the worksheet nor `df` gives a frame.
    explicit VTLTM(const VTLTMOptions &options);
    ~VTLTM() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // Hidden columns included.
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The frame position (not the view column) of the first frame column named `col_name`; -1
    // when there is none or the frame has no rows.
    int get_column_index(const QString &col_name) const;
    // Lets go of the worksheet and the frame: from then on 0 rows and 0 columns. Announced to
    // the views as a model reset.
    void delete_();

    // The owner calls these around a change of the worksheet's column view state or steps, so
    // that the views (and the model's cache) read them again.
    using QAbstractTableModel::beginResetModel;
    using QAbstractTableModel::endResetModel;

    const std::optional<WorksheetRef> &ws() const { return _ws; }
    const vantrelcore::DataFramePtr &df() const { return _df; }

    bool display_column_types = true;
    const NumberFormatUtil vtl_number_format_util;

    // A text cell longer than this many characters is shown as its beginning followed by "…":
    // the view lays out the whole text of a cell at every paint, which for a cell of megabytes
    // holds the window still for seconds. Copy and export read the frame, not these texts.
    static constexpr qsizetype SHOWN_TEXT_MAX_CHARS = 1000;

protected:
    // Reads the worksheet's column view state and sort again (endResetModel() calls it).
    void resetInternalData() override;

private:
    // The type icon of a column title, by the column's type name.
    enum class IconKind { NONE, TEXT, INT, FLOAT, DATE, BOOL };
    // How cells of one frame column are read and written as text.
    enum class CellKind { INT, UINT, FLOAT64, FLOAT32, BOOL, TEXT, DATETIME, CATEGORY };
    struct ColumnReader {
        CellKind kind = CellKind::TEXT;
        const int64_t *i64 = nullptr;
        const double *f64 = nullptr;
        const uint8_t *b8 = nullptr;
        const uint8_t *valid = nullptr;  // null when no value is missing
        // For a view, the source position of each row (-1: missing); the arrays above are the
        // source's, so the model never copies a sort's or filter's rows out.
        const int64_t *pick = nullptr;
        const char *text = nullptr;
        const int64_t *offsets = nullptr;
        const int32_t *codes = nullptr;
        int categories = -1;  // index into _category_readers
        int alignment = 0;
        IconKind icon = IconKind::NONE;
    };

    static ColumnReader _make_reader(const vantrelcore::Column &column, std::vector<ColumnReader> *category_readers);
    QVariant _cell_text(const ColumnReader &reader, int64_t row) const;
    void _cache_frame();
    void _cache_view_state();

    std::optional<WorksheetRef> _ws;
    vantrelcore::DataFramePtr _df;
    int64_t _row_count = 0;
    int _column_count = 0;

    // Per frame column, made once: the frame never changes under the model.
    std::vector<ColumnReader> _readers;
    std::vector<ColumnReader> _category_readers;
    // Per view column, made at construction and at every reset.
    std::vector<int> _view_to_frame;     // frame column shown at the view column
    std::vector<uint8_t> _view_hidden;   // a column state of that view column is hidden
    std::vector<int> _icon_column;       // frame column whose type icon the title shows, -1 for none
    std::vector<QString> _titles;        // column titles with their sort arrows
};

}  // namespace vantrel
