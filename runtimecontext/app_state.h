#pragma once
// The application state: one object, built by the main window on the GUI thread, that
// every tab, dialog and job receives instead of global variables.

#include <QObject>

namespace vantrel {
class SignalRegistry;
class IconManager;
}  // namespace vantrel

namespace runtimecontext {

class AppState : public QObject {
public:
    explicit AppState(QObject *parent = nullptr) : QObject(parent) {}

    // The one signal registry of the application.
    vantrel::SignalRegistry *signals = nullptr;
    // The one icon manager (icons_glbl).
    vantrel::IconManager *icons = nullptr;
};

}  // namespace runtimecontext
