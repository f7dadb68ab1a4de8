#pragma once
// PreviewWidget: the preview of the selected data source, a data frame as a read-only table or a
// plain text, with a column choice ("Read all columns", a column selection and its summary). GUI
// thread.

#include <QWidget>
#include <memory>

#include "forms/peek_layout.h"
#include "vantrelcore/frame/data_frame.h"

namespace vantrel {

class IconManager;
class VTLTM;

class PreviewWidget : public QWidget {
    Q_OBJECT
public:
    // Window flags, if any, go on to QWidget's constructor.
    explicit PreviewWidget(QWidget *parent_widget, vantrelcore::DataFramePtr df = nullptr, Qt::WindowFlags flags = {});
    ~PreviewWidget() override;

    // A frame wins over a text; with neither the controls are disabled and the frame dropped.
    void update_df(const QString &preview_text = QString(), vantrelcore::DataFramePtr preview_df = nullptr);
    // The selected columns' names, in column order.
    QStringList get_selected_column_names() const;

    Ui_PreviewWidgetBase ui;
    // The prompt the label shows while columns are being chosen.
    QString select_columns_message;
    vantrelcore::DataFramePtr df;
    std::unique_ptr<VTLTM> gridmodel;
    // The application's shared icons, as every widget of the preview section reaches them.
    IconManager *icons = nullptr;

private:
    void _on_column_selection_changed();
    void _on_read_all_check_box();
};

}  // namespace vantrel
