// The model road with the debug flag: the user moves a small CSV worksheet to the Local Test
// Node, asks for a model through Model, watches the build in its status dialog until the result
// dialog shows it, registers the model from there and predicts a column with it.
#include "road_fixture.h"

#include "commonwidgets/vtl_status_bar.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

using roads::RoadFixture;

namespace {

// Customers whose churn follows their age and income.
QByteArray customers_csv(int rows)
{
    QByteArray csv = "age,income,city,churn\n";
    const char *cities[] = {"north", "south", "east"};
    for (int i = 0; i < rows; ++i) {
        const int age = 18 + (i * 7) % 60;
        const int income = 30 + (i * 13) % 50;
        csv += QByteArray::number(age) + ',' + QByteArray::number(income) + ',' + cities[i % 3] + ','
               + (age + income / 2 > 62 ? "yes" : "no") + '\n';
    }
    return csv;
}

void click_box(QCheckBox *box)
{
    QVERIFY(box && box->isVisible());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
}

}  // namespace

class TestModelRoad : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void a_model_is_built_followed_and_registered()
    {
        RoadFixture f({.with_node = true});
        f.write_sample(QStringLiteral("customers.csv"), customers_csv(150));
        f.start();
        QComboBox *selector = f.node_selector();
        QVERIFY(selector);
        RoadFixture::choose(selector, QStringLiteral("Local Test Node"));

        QVERIFY(f.load_sample(QStringLiteral("customers.csv"), QStringLiteral("customers")));
        RoadFixture::when_dialog(QStringLiteral("CloudWorkerConfigDialogBase"), [](QDialog *dialog) {
            RoadFixture::choose(dialog->findChild<QComboBox *>(QStringLiteral("cloud_nodes_combo")), QStringLiteral("Local Test Node"));
            RoadFixture::press_ok(dialog);
        });
        f.pick_sheet_menu(QStringLiteral("cloud_worker_config"));
        QTRY_VERIFY_WITH_TIMEOUT(f.current_sheet() && f.current_sheet()->node, 60000);
        QVERIFY(f.wait_quiet());

        // Model: churn, with the two quick algorithms.
        RoadFixture::when_dialog(QStringLiteral("build_model_dialog"), [](QDialog *dialog) {
            RoadFixture::choose(dialog->findChild<QComboBox *>(QStringLiteral("target_combo")), QStringLiteral("churn"));
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("model_name_edit"));
            name->clear();
            QTest::keyClicks(name, QStringLiteral("churn road"));
            QTest::mouseClick(dialog->findChild<QToolButton *>(QStringLiteral("advanced_button")), Qt::LeftButton);
            auto *limit = dialog->findChild<QLineEdit *>(QStringLiteral("limit_models_edit"));
            QVERIFY(limit && limit->isVisible());
            QTest::keyClicks(limit, QStringLiteral("lr, dt"));
            // The run is logged, as the dialog offers by default.
            QVERIFY(dialog->findChild<QCheckBox *>(QStringLiteral("log_exp_check"))->isChecked());
            RoadFixture::press_ok(dialog);
        });
        // Model again while it builds: the status dialog, closed by the build's end, which then
        // shows the result; the user registers the model there. A quick build may end before the
        // second click: the result is then awaited at once.
        QPointer<QDialog> status;
        bool result_shown = false;
        QString result_summary;
        RoadFixture::when_dialog(QStringLiteral("model_result_dialog"), [&](QDialog *dialog) {
            result_shown = true;
            // The build's end closed the status dialog before its result showed.
            QVERIFY(!status || !status->isVisible());
            result_summary = dialog->findChild<QLabel *>(QStringLiteral("model_summary_label"))->text();
            click_box(dialog->findChild<QCheckBox *>(QStringLiteral("mlflow_register_model_check")));
            RoadFixture::press_ok(dialog);
        });
        f.pick_sheet_menu(QStringLiteral("model"));
        QTRY_VERIFY_WITH_TIMEOUT(result_shown || f.window->runtimecontext->statusbar->currentMessage().startsWith(QStringLiteral("Building AI model")), 60000);
        if (!result_shown) {
            RoadFixture::when_dialog(QStringLiteral("model_status_dialog"), [&status](QDialog *dialog) { status = dialog; });
            f.pick_sheet_menu(QStringLiteral("model"));
            QTRY_VERIFY_WITH_TIMEOUT(status || result_shown, 60000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(result_shown, 120000);
        QVERIFY2(result_summary.contains(QStringLiteral("churn road")), qPrintable(result_summary));
        // The model is registered in the node's registry (its experiment is named there from the
        // build on: only the registered models count).
        const QString registry = f.node_home + QStringLiteral("/mlflow/registry.json");
        const auto registered = [&registry] {
            const QJsonObject models = QJsonDocument::fromJson(testsupport::read_file(registry)).object().value(QStringLiteral("models")).toObject();
            return models.contains(QStringLiteral("churn road"));
        };
        QVERIFY(f.wait_quiet());
        QVERIFY(registered());
        QVERIFY(f.current_sheet()->ready());
        QVERIFY2(f.box_titles().filter(QStringLiteral("error"), Qt::CaseInsensitive).isEmpty(), qPrintable(f.box_texts().join('\n')));

        // Predict: the registered model, loaded from the node's registry, adds its column.
        bool loaded = false;
        RoadFixture::when_dialog(QStringLiteral("PredictDialog"), [&loaded](QDialog *dialog) {
            RoadFixture::choose(dialog->findChild<QComboBox *>(QStringLiteral("model_location_combo")),
                                QStringLiteral("Cloud Node (MLflow)"));
            auto *path = dialog->findChild<QLineEdit *>(QStringLiteral("model_path_line_edit"));
            path->clear();
            QTest::keyClicks(path, QStringLiteral("models:/churn road/latest"));
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("load_model_button")), Qt::LeftButton);
            auto *label = dialog->findChild<QLineEdit *>(QStringLiteral("predicted_label_name_line_edit"));
            loaded = QTest::qWaitFor([label] { return !label->text().isEmpty(); }, 60000);
            label->clear();
            QTest::keyClicks(label, QStringLiteral("churn_hat"));
            RoadFixture::press_ok(dialog);
        });
        f.pick_sheet_menu(QStringLiteral("predict"));
        QVERIFY2(loaded, qPrintable(f.box_texts().join('\n')));
        QTRY_VERIFY_WITH_TIMEOUT(header_texts(f.sheet_table()).contains(QStringLiteral("churn_hat")), 120000);
        QVERIFY(f.wait_quiet());
        const QStringList predicted = column_texts(f.sheet_table(), int(header_texts(f.sheet_table()).indexOf(QStringLiteral("churn_hat"))));
        QVERIFY(!predicted.isEmpty());
        for (const QString &value : predicted)
            QVERIFY2(value == QLatin1String("yes") || value == QLatin1String("no"), qPrintable(value));
        QVERIFY2(f.box_titles().filter(QStringLiteral("error"), Qt::CaseInsensitive).isEmpty(), qPrintable(f.box_texts().join('\n')));

        // The build left its notebook beside the model, for the result's Jupyter step.
        QDirIterator notebooks(f.node_home + QStringLiteral("/models"), {QStringLiteral("model.ipynb")}, QDir::Files,
                               QDirIterator::Subdirectories);
        QVERIFY(notebooks.hasNext());
    }
};

QTEST_MAIN(TestModelRoad)
#include "tst_model_road.moc"
