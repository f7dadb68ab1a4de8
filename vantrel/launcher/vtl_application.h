#pragma once
// The application object of the program: a QApplication that hands every exception escaping
// an event handler, slot or timer to the uncaught-exception hook, and that collects the
// files the operating system asks the program to open (open_file_event_list). GUI thread.

#include <QApplication>
#include <QStringList>

#include <memory>

namespace vantrel {

class VTLApplication : public QApplication {
    Q_OBJECT
public:
    VTLApplication(int &argc, char **argv);

    // Delivers the event; an exception from its handler goes to qt_exception_hook and the
    // event counts as not handled.
    bool notify(QObject *receiver, QEvent *event) override;

    // The paths of file-open requests, in arrival order. The main window holds this very
    // list (not a copy) and reads it once at start.
    std::shared_ptr<QStringList> open_file_event_list = std::make_shared<QStringList>();

protected:
    bool event(QEvent *event) override;
};

}  // namespace vantrel
