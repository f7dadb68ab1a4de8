#include "prepdialogs/join_dialog.h"

#include "glyphstore/icon_manager.h"
#include "vantrelcore/docs/vtl_docs_page_url.h"
#include "vantrelcore/util.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

#include <QPixmap>
#include <QUrl>

namespace vantrel {

namespace {

const QString PLEASE_SELECT = QStringLiteral("Please Select");

void set_picture(QLabel *label, const QString &resource)
{
    const QPixmap picture(resource);
    if (!picture.isNull())
        label->setPixmap(picture.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace

JoinDialog::JoinDialog(QWidget *parent, runtimecontext::AppState *runtimecontext, const QString &tab_name,
                       const WsmList &wsm_list, const std::optional<QString> &selected_col_name)
    : VTLDialog(parent, runtimecontext), ui(std::make_unique<Ui_join_dialog>())
{
    ui->setupUi(this);
    if (icons)
        setWindowIcon(icons->join_icon());
    this->wsm_list = wsm_list;
    this->tab_name = tab_name;
    tab_name_to_display = shortened(tab_name);
    setWindowTitle(QStringLiteral("Join ") + tab_name_to_display + QStringLiteral(" with another worksheet"));
    set_picture(ui->left_ws_img_label, QStringLiteral(":/rc/img/other/table.png"));
    set_picture(ui->right_ws_img_label, QStringLiteral(":/rc/img/other/table.png"));
    set_picture(ui->join_technique_img_label, QStringLiteral(":/rc/img/toolbar/join.png"));
    // Tab names come from file names and the user: shown as they stand, never as rich text.
    ui->left_ws_label->setTextFormat(Qt::PlainText);
    ui->notes_label->setTextFormat(Qt::PlainText);
    ui->left_ws_label->setText(tab_name_to_display);
    ui->left_col_combo->clear();
    ui->left_col_combo->addItem(PLEASE_SELECT);
    ui->right_ws_combo->clear();
    ui->right_ws_combo->addItem(PLEASE_SELECT);

    left_wsm_is_on_node = false;
    for (const auto &wsm : wsm_list) {
        if (!wsm)
            continue;
        if (wsm->tab_name == tab_name) {
            if (wsm->node)
                left_wsm_is_on_node = true;
            if (const vantrelcore::DataFramePtr df = wsm->df()) {
                for (const QString &column : df->column_names())
                    ui->left_col_combo->addItem(column, column);
            }
        } else {
            ui->right_ws_combo->addItem(wsm->tab_name, wsm->tab_name);
        }
    }
    connect(ui->left_col_combo, &QComboBox::currentTextChanged, this, &JoinDialog::_left_column_changed);
    connect(ui->right_ws_combo, &QComboBox::currentTextChanged, this, &JoinDialog::_right_worksheet_changed);
    connect(ui->help_button, &QToolButton::clicked, this, &JoinDialog::_on_help_button);
    // The selected column is looked up by its data, not by its text: a column named like the
    // placeholder ("Please Select") would otherwise leave the placeholder current, and the join
    // would have no left key although the user had selected that column. The placeholder carries
    // no data, so it is never found here.
    if (selected_col_name) {
        const int index = ui->left_col_combo->findData(*selected_col_name);
        if (index > 0)
            ui->left_col_combo->setCurrentIndex(index);
    }
    connect(ui->advanced_button, &QToolButton::clicked, this, &JoinDialog::_on_advanced_button);
    ui->advanced_options_widget->hide();
    ui->notes_widget->hide();
    ui->notes_label->setText(QString());
    change_font_size(ui->advanced_button, {.increment_size = 1});
    adjustSize();
}

JoinDialog::~JoinDialog() = default;

QString JoinDialog::shortened(const QString &tab_name)
{
    return tab_name.size() >= 20 ? tab_name.left(20) + QStringLiteral("..") : tab_name;
}

bool JoinDialog::advanced_options_on() const
{
    return ui->advanced_button->arrowType() == Qt::DownArrow;
}

void JoinDialog::_left_column_changed()
{
    const QVariant left = ui->left_col_combo->currentData();
    for (int i = 0; i < ui->right_col_combo->count(); ++i) {
        if (ui->right_col_combo->itemData(i) == left) {
            ui->right_col_combo->setCurrentIndex(i);
            return;
        }
    }
}

void JoinDialog::_right_worksheet_changed()
{
    ui->right_col_combo->clear();
    ui->right_col_combo->addItem(PLEASE_SELECT);
    ui->notes_label->setText(QString());
    const QVariant right_tab = ui->right_ws_combo->currentData();
    if (right_tab.isValid()) {
        for (const auto &wsm : wsm_list) {
            if (!wsm || wsm->tab_name != right_tab.toString())
                continue;
            const QString right_name = shortened(wsm->tab_name);
            // The right worksheet belongs to another tab, whose load may be writing its data on a
            // job thread right now: everything of it is read through the manager's snapshots,
            // which take the manager's lock, never from its worksheet directly.
            const qsizetype steps = wsm->step_list().size();
            const QString changes = QStringLiteral("Please note: \n") + right_name +
                                    QStringLiteral(" has changes made but not saved.\nThe original data will be used for the join.\n");
            QString note;
            if (left_wsm_is_on_node) {
                if (wsm->export_data_step())
                    note = QStringLiteral("The last data export location of ") + right_name +
                           QStringLiteral(" will be used for the join.\nPlease click the help button to learn more.");
                else if (steps > 1)
                    note = changes + QStringLiteral("If you prefer your changes to take effect, please export data for ") +
                           right_name + QStringLiteral(" before you join.\nPlease click the help button to learn more.");
            } else if (steps > 1) {
                note = changes + QStringLiteral("Please use cloud data locations for more flexible joins.\nPlease click "
                                                "the help button to learn more.");
            }
            ui->notes_label->setText(note);
            ui->notes_widget->setVisible(!note.isEmpty());

            vantrelcore::DataFramePtr columns_from = wsm->original_df();
            if (!columns_from) {
                logger.warning(QStringLiteral("Joining to a ws in UI and original_df is None?"));
                columns_from = wsm->df();
            }
            if (!columns_from)
                continue;
            // Matched on the left key's data, as the left key's own coupling does: by text, a left
            // key on a column named "Please Select" would put the right key on the placeholder,
            // which carries the same text, instead of on the right column of that name.
            for (const QString &column : columns_from->column_names()) {
                ui->right_col_combo->addItem(column, column);
                if (ui->left_col_combo->currentData() == QVariant(column))
                    ui->right_col_combo->setCurrentIndex(ui->right_col_combo->count() - 1);
            }
        }
    } else {
        ui->notes_widget->hide();
    }
    adjustSize();
}

void JoinDialog::_on_advanced_button()
{
    ui->advanced_button->setArrowType(advanced_options_on() ? Qt::RightArrow : Qt::DownArrow);
    ui->advanced_options_widget->setVisible(advanced_options_on());
    adjustSize();
}

void JoinDialog::_on_help_button()
{
    const QString msg = ui->help_button->toolTip() + QStringLiteral("\n\nWould you like to view the help page to learn more? ");
    const auto answer = alertbox->question({
        .msg = msg,
        .title = QStringLiteral("Join Help"),
        .buttons = MsgBox::Yes | MsgBox::No,
        .default_button = MsgBox::Yes,
    });
    if (answer != MsgBox::Yes)
        return;
    // The page lies under the configured documentation site, like every other help page.
    const QString page = vantrelcore::VTLDocsPageUrl::join_help();
    if (page.isEmpty()) {
        logger.warning(QStringLiteral("No documentation site to show the join help page"));
        return;
    }
    vantrelcore::OSHelper::open_web_page(QUrl(page));
}

}  // namespace vantrel
