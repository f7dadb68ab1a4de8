/*
 * Passes the parent to QListWidget and keeps the application state pointer.
 */
#include "browsepane/explore_list_widget.h"

namespace vantrel {

ExploreListWidget::ExploreListWidget(QWidget *parent, runtimecontext::AppState *runtimecontext)
    : QListWidget(parent), runtimecontext(runtimecontext)
{
}

}  // namespace vantrel
