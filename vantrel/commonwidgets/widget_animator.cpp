#include "commonwidgets/widget_animator.h"

#include "runtimecontext/app_state.h"

#include <QGroupBox>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>

namespace vantrel {

using vantrelcore::log_manager_glbl;

namespace {

// Dynamic properties that let overlapping animations of one widget agree on the sheet
// to restore: the sheet before the first of them, and the number of the latest.
const char *const original_sheet_property = "vtl_animation_original_sheet";
const char *const generation_property = "vtl_animation_generation";

}  // namespace

WidgetAnimator::WidgetAnimator(runtimecontext::AppState *runtimecontext)
    : logger(log_manager_glbl.get_logger()), runtimecontext(runtimecontext)
{
}

void WidgetAnimator::set_animation_to_widget(QWidget *widget, const QString &style, int display_for_msec)
{
    try {
        if (!widget)
            throw vantrelcore::VTLError(QStringLiteral("No widget to animate"));
        QString new_style = style;
        const bool group_box = qobject_cast<QGroupBox *>(widget) != nullptr;
        if (group_box)
            new_style = QStringLiteral("QGroupBox#") + widget->objectName() + QStringLiteral("{") + style +
                        QStringLiteral("}");
        // While another animation is showing, build on the widget's real sheet.
        const QVariant pending = widget->property(original_sheet_property);
        const QString previous_sheet = pending.isValid() ? pending.toString() : widget->styleSheet();
        if (!previous_sheet.isEmpty()) {
            const qsizetype p = previous_sheet.lastIndexOf(QLatin1Char('}'));
            if (group_box) {
                // The box's own rule cannot stand inside another rule block or beside bare
                // declarations: the sheet would not parse, the box would lose its look and show
                // no highlight. It follows the old sheet instead, whose bare declarations
                // become the rule for everything they covered; its selector names the box, so
                // it wins over the old rules for the box alone.
                new_style = (p < 0 ? QStringLiteral("* { ") + previous_sheet + QStringLiteral(" }") : previous_sheet)
                    + QStringLiteral(" ") + new_style;
            } else if (p < 0) {
                // Joined as they stand, except that a last declaration left without its ";" gets
                // one: "color: white" + "border: ..." would otherwise make one broken declaration
                // and neither would show.
                const QString trimmed = previous_sheet.trimmed();
                const bool open_declaration = !trimmed.isEmpty() && !trimmed.endsWith(QLatin1Char(';'));
                new_style = previous_sheet + (open_declaration ? QStringLiteral(";") : QString()) + new_style;
            } else {
                new_style = previous_sheet.left(p) + QStringLiteral(" ") + new_style + QStringLiteral(" ") +
                            previous_sheet.mid(p);
            }
        }
        const int generation = widget->property(generation_property).toInt() + 1;
        widget->setProperty(original_sheet_property, previous_sheet);
        widget->setProperty(generation_property, generation);
        widget->setStyleSheet(new_style);

        // The restore does what reset_style_sheet does, without the animator: the dialog or
        // tab that owns the animator may be gone by the time the timer fires.
        QTimer::singleShot(display_for_msec, [target = QPointer<QWidget>(widget), previous_sheet, generation] {
            auto &log = log_manager_glbl.get_logger();
            try {
                if (!target)
                    throw vantrelcore::VTLError(QStringLiteral("The animated widget is gone"));
                // A later animation of the same widget restores the sheet when it ends.
                if (target->property(generation_property).toInt() != generation)
                    return;
                target->setProperty(original_sheet_property, QVariant());
                target->setStyleSheet(previous_sheet);
            } catch (...) {
                log.debug(QStringLiteral("Could not change stylesheet"), true);
            }
        });
    } catch (...) {
        logger.debug(QStringLiteral("Could not change stylesheet"), true);
    }
}

void WidgetAnimator::reset_style_sheet(QWidget *widget, const QString &original_style_sheet)
{
    try {
        if (widget)
            widget->setStyleSheet(original_style_sheet);
    } catch (...) {
        // Setting a style sheet does not raise, so no test reaches this line; it only keeps a
        // cosmetic restore from ever reaching the caller.
        logger.debug(QStringLiteral("Could not change stylesheet"), true);
    }
}

void WidgetAnimator::highlight_widget(QWidget *widget, int highlight_for_msec)
{
    const bool dark = runtimecontext && runtimecontext->is_dark_mode;
    const QString style = dark ? QStringLiteral("color: orange; font-weight: bold;")
                               : QStringLiteral("color: blue; font-weight: bold;");
    set_animation_to_widget(widget, style, highlight_for_msec);
}

}  // namespace vantrel
