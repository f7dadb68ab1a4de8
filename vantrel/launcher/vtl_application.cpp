/*
 * Wraps the delivery of events so that an exception becomes a report naming the event and its
 * receiver, and gathers the paths of file-open events. Delivery passes through notify() first, so
 * a failure inside event() is caught there too.
 */
#include "launcher/vtl_application.h"

#include "launcher/uncaught_exc_hook.h"

#include <QFileOpenEvent>
#include <QMetaEnum>

namespace vantrel {

VTLApplication::VTLApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool VTLApplication::notify(QObject *receiver, QEvent *event)
{
    // Read before delivery: the handler may delete the receiver or the event.
    const QEvent::Type type = event ? event->type() : QEvent::None;
    // The name belongs to the class's static data, so the pointer outlives a receiver deleted
    // during delivery.
    const char *class_name = receiver ? receiver->metaObject()->className() : "nothing";
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Null for a number without an enumerator, such as most user events; the number is printed
        // then.
        const char *type_name = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
        const QString context = QStringLiteral("while delivering the event %1 to a %2")
                                    .arg(type_name ? QString::fromLatin1(type_name) : QString::number(int(type)),
                                         QString::fromLatin1(class_name));
        qt_exception_hook.exception_hook(std::current_exception(), context);
        return false;
    }
}

bool VTLApplication::event(QEvent *event)
{
    if (event->type() == QEvent::FileOpen) {
        const auto *open = static_cast<QFileOpenEvent *>(event);
        const QString path = open->file().isEmpty() ? open->url().toLocalFile() : open->file();
        if (!path.isEmpty())
            open_file_event_list->append(path);
        // Counts as handled even when neither the file nor the URL gave a local path.
        return true;
    }
    return QApplication::event(event);
}

}  // namespace vantrel
