#pragma once
// ExploreListWidget: the Explore tab's icon list of connection types; each item carries its
// connection type under the user role. GUI thread.

#include <QListWidget>

namespace runtimecontext {
class AppState;
}

namespace vantrel {

class ExploreListWidget : public QListWidget {
    Q_OBJECT
public:
    ExploreListWidget(QWidget *parent, runtimecontext::AppState *runtimecontext);

    runtimecontext::AppState *runtimecontext = nullptr;
};

}  // namespace vantrel
