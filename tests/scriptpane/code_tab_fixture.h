#pragma once
// A code tab over a worksheet loaded from a small CSV file, shown in the tab holder, with the
// registry's apply and close events recorded.

#include <QComboBox>
#include <QHeaderView>
#include <QTableView>

#include "scriptpane/code_tab.h"
#include "scriptpane/test_code_thread.h"
#include "sheetview/sheetview_fixture.h"
#include "vantrelcore/cloud/cloud_conf_manager.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/conf/core_conf.h"

struct AppliedCode {
    int sheetview_id = -1;
    int scriptpane_id = -1;
    QString custom_code;
    bool is_sql = false;
    QString sql_table_name;
    bool run_on_node = false;
};

template <class Base = SheetviewFixture>
struct CodeTabFixtureT : Base {
    CodeTabFixtureT()
    {
        this->signals->connect_to_on_apply_code(
            this->window.get(), [this](int sheet_id, int code_id, const QString &code, bool is_sql,
                                       const QString &table, bool on_node) {
                applied.append({sheet_id, code_id, code, is_sql, table, on_node});
            });
        this->signals->connect_to_on_close_current_tab(this->window.get(), [this] { ++close_requests; });
    }

    ~CodeTabFixtureT()
    {
        for (vantrel::CodeTab *tab : code_tabs) {
            if (!tab)
                continue;
            tab->delete_();
            if (tab->test_code_thread)
                tab->test_code_thread->wait();
            delete tab->tab_widget;
            delete tab;
        }
    }

    // A code tab on `sheet`, opened and shown. The worksheet's page stands in the tab area, as
    // the tab manager would have put it.
    vantrel::CodeTab *open_code_tab(vantrel::WSTab *sheet, bool is_sql = false)
    {
        sheet->is_hidden_tab = false;
        auto tab = vantrel::Tab::create<vantrel::CodeTab>(++this->last_id, sheet->tab_name() + QStringLiteral(" code"),
                                                          this->state.get(), sheet, is_sql);
        if (!tab->open())
            return nullptr;
        vantrel::CodeTab *raw = tab.release();
        raw->is_hidden_tab = false;
        this->window->tab_holder->addTab(raw->tab_widget, raw->tab_name());
        this->window->tab_holder->setCurrentWidget(raw->tab_widget);
        code_tabs.append(raw);
        return raw;
    }

    // A default cloud configuration, so that the cloud check passes.
    void set_up_cloud()
    {
        core_conf = std::make_unique<vantrelcore::CoreConf>(this->dir.path());
        core_conf->cloud_config_list = {QVariantMap{{QStringLiteral("cloud_name"), QStringLiteral("AWS")},
                                                    {QStringLiteral("user_name"), QStringLiteral("analyst")},
                                                    {QStringLiteral("region"), QStringLiteral("local")}}};
        core_conf->cloud.default_config_index = 0;
        this->state->cloud_manager = std::make_shared<vantrelcore::CloudManager>(core_conf.get());
    }

    // Types the code into the editor as a user would: select all, then type.
    static void type_code(vantrel::CodeTab *tab, const QString &code)
    {
        tab->code_text_edit->setFocus();
        tab->code_text_edit->selectAll();
        QTest::keyClick(tab->code_text_edit, Qt::Key_Delete);
        // The Python editor indents after "def"; pasting keeps the text as written.
        tab->code_text_edit->insertPlainText(code);
    }

    // Clicks Test and waits until the finish handler has run.
    static bool test_and_wait(vantrel::CodeTab *tab)
    {
        QTest::mouseClick(tab->test_button, Qt::LeftButton);
        return QTest::qWaitFor([tab] { return !tab->is_testing(); }, 60000);
    }

    static QStringList header_titles(const QTableView *view)
    {
        QStringList titles;
        for (int c = 0; view->model() && c < view->model()->columnCount(); ++c)
            titles << view->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return titles;
    }

    std::unique_ptr<vantrelcore::CoreConf> core_conf;
    QList<QPointer<vantrel::CodeTab>> code_tabs;
    QList<AppliedCode> applied;
    int close_requests = 0;
};

using CodeTabFixture = CodeTabFixtureT<SheetviewFixture>;
