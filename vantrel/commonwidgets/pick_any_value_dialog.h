#pragma once
// Lets the user tick any number of values of a fixed list and confirm with OK. GUI thread.

#include "commonwidgets/vtl_dialog.h"
#include "forms/valuechooser_layout.h"

#include <QStringList>

namespace vantrel {

class PickAnyValueDialog : public VTLDialog {
public:
    // An empty title keeps the form's "Pick Values".
    PickAnyValueDialog(QWidget *parent, runtimecontext::AppState *runtimecontext, const QStringList &text_list,
                       const QString &title = {});

    // The texts of the ticked rows, in list order.
    QStringList get_selected_items() const;

    ValuechooserLayout ui;
};

}  // namespace vantrel
