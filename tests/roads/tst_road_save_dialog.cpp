// Road: the real main window, driven only through its toolbar actions and the dialogs they
// open. A CSV file is opened, saved under another name as a worksheet file through the save
// dialog, and its data exported to a CSV file through the same dialog; the files hold the rows
// the table shows.
#include "mainframe/main_win_fixture.h"
#include "modeldialogs/dialog_driving.h"
#include "sheetchrome/ws_tab_ui.h"
#include "vantrelcore/worksheet/worksheet_file.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace vantrel;
using namespace vantrel::test;

namespace {

const QByteArray SALES_CSV = "city,price,qty\nOslo,12.5,3\nRome,8,1\nLima,20,7\n";

QStringList first_column(QAbstractItemModel *model)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, 0).data().toString();
    return texts;
}

}  // namespace

class TestRoadSaveDialog : public QObject {
    Q_OBJECT

    RecordingStarter starter;
    BoxAnswers boxes;
    QTemporaryDir dir;

    // The modal dialog of that object name once it is shown; the test acts on it there.
    static void on_dialog(const QString &object_name, std::function<void(QDialog *)> act)
    {
        auto *timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, object_name, act] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || dialog->objectName() != object_name)
                return;
            timer->stop();
            timer->deleteLater();
            act(dialog);
        });
        timer->start();
    }

private Q_SLOTS:
    void initTestCase()
    {
        boxes.install();
        Prompt::set_test_mode(true);
    }
    void cleanupTestCase()
    {
        Prompt::set_test_mode(false);
        BoxAnswers::uninstall();
    }

    void save_as_and_export_through_the_save_dialog()
    {
        const QString csv = dir.filePath(QStringLiteral("sales.csv"));
        {
            QFile file(csv);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(SALES_CSV);
        }
        auto window = make_main_win(&starter);
        window->show();

        // Open: the file dialog answers with the CSV file.
        Prompt::queue_answer({.value = QStringList{csv}});
        window->action_open->trigger();
        WSTableView *table = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((table = window->tab_holder->currentWidget()
                                              ? window->tab_holder->currentWidget()->findChild<WSTableView *>()
                                              : nullptr)
                                     && table->model() && table->model()->rowCount() == 3,
                                 20000);
        const QStringList shown = first_column(table->model());
        QCOMPARE(shown, (QStringList{"Oslo", "Rome", "Lima"}));

        // Save As: the dialog offers a path in the application folder; the user types another.
        const QString saved = dir.filePath(QStringLiteral("kept.vtl"));
        QString offered;
        on_dialog(QStringLiteral("SaveDialog"), [&](QDialog *dialog) {
            auto *path = dialog->findChild<QLineEdit *>(QStringLiteral("output_conn_edit"));
            offered = path->text();
            path->selectAll();
            QTest::keyClicks(path, saved);
            press(dialog, QDialogButtonBox::Ok);
        });
        window->action_save_as->trigger();
        QVERIFY(offered.endsWith(QLatin1String("sales.vtl")));
        QTRY_VERIFY(QFile::exists(saved));
        QTRY_COMPARE(window->tab_holder->tabText(window->tab_holder->currentIndex()), QStringLiteral("kept.vtl"));
        const vantrelcore::WorksheetFileContent content = vantrelcore::WorksheetFile::read(saved);
        QVERIFY(content.df);
        QCOMPARE(content.df->row_count(), int64_t(shown.size()));

        // Export Data: the local file is preselected; the user browses to a CSV file.
        const QString exported = dir.filePath(QStringLiteral("exported.csv"));
        boxes.seen.clear();
        on_dialog(QStringLiteral("SaveDialog"), [&](QDialog *dialog) {
            Prompt::queue_answer({.value = exported});
            QTest::mouseClick(dialog->findChild<QToolButton *>(QStringLiteral("output_conn_browse_button")), Qt::LeftButton);
            press(dialog, QDialogButtonBox::Ok);
        });
        window->action_export_data->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!boxes.titles().isEmpty(), 20000);
        QFile file(exported);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), shown.size() + 1);
        for (int i = 0; i < shown.size(); ++i)
            QVERIFY2(lines.at(i + 1).startsWith(shown.at(i) + QLatin1Char(',')), qPrintable(lines.at(i + 1)));
    }
};

QTEST_MAIN(TestRoadSaveDialog)
#include "tst_road_save_dialog.moc"
