/*
 * Builds the S3 form's child widgets on itself and keeps them, with the explore task, for the
 * explorer to use.
 */
#include "bucketsource/s3_widget.h"

#include "vantrelcore/log_manager.h"

namespace vantrel {

S3Widget::S3Widget(QWidget *parent_widget, ExploreTaskPtr task, Qt::WindowFlags flags)
    : QWidget(parent_widget, flags), logger(vantrelcore::log_manager_glbl.get_logger()), ui(std::make_unique<Ui_S3WidgetBase>()),
      explore_task(std::move(task))
{
    ui->setupUi(this);
}

S3Widget::~S3Widget() = default;

}  // namespace vantrel
