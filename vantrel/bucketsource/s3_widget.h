#pragma once
// S3Widget: the widget the S3 form is built on. Once the explorer has moved the form's layout
// into its "S3 Properties" section it only holds the form's widgets (ui) and the keys selected
// in the bucket's tree. GUI thread.

#include <QStringList>
#include <QWidget>
#include <memory>

#include "browsebase/explore_task.h"
#include "forms/bucket_layout.h"

namespace vantrelcore {
class Logger;
}

namespace vantrel {

class S3Widget : public QWidget {
public:
    // Arguments behind the task go on to the QWidget.
    S3Widget(QWidget *parent_widget, ExploreTaskPtr explore_task, Qt::WindowFlags flags = {});
    ~S3Widget() override;

    vantrelcore::Logger &logger;
    std::unique_ptr<Ui_S3WidgetBase> ui;
    ExploreTaskPtr explore_task;
    // The keys selected in the tree: what a preview or a load reads.
    QStringList s3_keys;
};

}  // namespace vantrel
