#pragma once
// The base of every page of the settings dialog: the dialog asks each page whether it may be
// saved (verify) and then tells it to save (on_save). GUI thread.

#include "vantrelcore/log_manager.h"

#include <QWidget>

#include <functional>

namespace runtimecontext {
class AppState;
}

namespace vantrel {

class SettingsTab : public QWidget {
public:
    // Called by a page after it has shown or hidden controls.
    using UiChanged = std::function<void()>;

    SettingsTab(QWidget *parent, runtimecontext::AppState *runtimecontext);

    // True when the page may be saved; a page that refuses has told the user why.
    virtual bool verify() = 0;
    // Assigns the page's values to the core configuration; the dialog writes the file.
    virtual void on_save() = 0;

    vantrelcore::Logger &logger;
    runtimecontext::AppState *runtimecontext = nullptr;

protected:
    // The Expanding size policy and object name every page starts with.
    void _prepare_page(const QString &object_name);
};

}  // namespace vantrel
