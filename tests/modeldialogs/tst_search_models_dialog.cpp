// The model search dialog against the scripted provider: what a search sends, the result rows
// and their version texts, choosing a model and its version, one search per Return, and a
// newer search dropping the older one's outcome.
#include "support/job_ended.h"
#include "dialog_driving.h"
#include "model_dialog_fixture.h"
#include "support/log_capture.h"

#include "glyphstore/icon_manager.h"
#include "modeldialogs/search_models_dialog.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>

#include <limits>

using namespace vantrel;
using namespace modeltest;
using vantrelcore::ModelSearchResult;
using vantrelcore::SearchModelsRequest;
using vantrelcore::SearchModelsResponse;

namespace {

vantrelcore::NodeResponse found(const QList<ModelSearchResult> &results)
{
    vantrelcore::ModelSearchResults r;
    r.results = results;
    return SearchModelsResponse{.op_result = vantrelcore::OPResult::ok(), .model_search_results = r}.to_response();
}

QStringList row_texts(const QTreeWidget *tree)
{
    QStringList rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << tree->topLevelItem(i)->text(c);
        rows << cells.join('|');
    }
    return rows;
}

// Whether a column of the tree is as wide as its contents (or its header) need: the measure the
// view takes when it fits a column, which it keeps protected.
bool column_fits(const QTreeWidget *tree, int column)
{
    struct Access : QTreeWidget {
        static int hint(const QTreeWidget *t, int c) { return (t->*(&Access::sizeHintForColumn))(c); }
    };
    return tree->columnWidth(column) == std::max(Access::hint(tree, column), tree->header()->sectionSizeHint(column));
}

// Milliseconds of a local time.
qint64 ms(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi)).toMSecsSinceEpoch();
}

}  // namespace

class TestSearchModelsDialog : public QObject {
    Q_OBJECT

private:
    ModelDialogFixture fixture;

    std::unique_ptr<SearchModelsDialog> open()
    {
        auto dialog = std::make_unique<SearchModelsDialog>(nullptr, fixture.state.get(), fixture.wsm, QStringLiteral("http://tracking"));
        dialog->show();
        return dialog;
    }
    void search(SearchModelsDialog &dialog, const QString &name)
    {
        dialog.ui.model_name_edit->setText(name);
        QTest::mouseClick(dialog.ui.search_button, Qt::LeftButton);
        QVERIFY(wait_handled(dialog.search_models_thread));
    }
    SearchModelsRequest last_sent() const
    {
        const auto sent = fixture.provider->requests_of_kind(SearchModelsRequest::KIND);
        return SearchModelsRequest::from_request({sent.last().kind, sent.last().fields});
    }

private Q_SLOTS:
    void init() { fixture.begin(); }
    void cleanup() { fixture.end(); }

    void opens_empty()
    {
        auto dialog = open();
        QCOMPARE(dialog->ui.results_tree->topLevelItemCount(), 0);
        QVERIFY(!dialog->ui.buttonBox->button(QDialogButtonBox::Ok)->isVisible());
        QVERIFY(!dialog->ui.v_to_use_label->isVisible());
        QVERIFY(!dialog->ui.v_to_use_combo->isVisible());
        QVERIFY(!dialog->ui.results_tree->rootIsDecorated());
        // The window shows the MLflow picture.
        QVERIFY(!dialog->windowIcon().isNull());
        QCOMPARE(dialog->windowIcon().pixmap(16, 16).toImage(), icons_glbl.mlflow_icon().pixmap(16, 16).toImage());
        QVERIFY(dialog->windowIcon().pixmap(16, 16).toImage() != icons_glbl.model_icon().pixmap(16, 16).toImage());
    }

    void filters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blanks kept") << "  " << QString::fromLatin1(QByteArray("  ").toBase64());
        QTest::newRow("non-ascii") << "prévision" << QString::fromLatin1(QStringLiteral("prévision").toUtf8().toBase64());
    }

    void filters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        fixture.provider->set_response(SearchModelsRequest::KIND, found({}));
        auto dialog = open();
        search(*dialog, typed);
        QCOMPARE(last_sent().filter_string_b64, std::optional<QString>(sent));
        QCOMPARE(last_sent().max_results, 100);
        QCOMPARE(last_sent().mlflow_tracking_uri, std::optional<QString>(QStringLiteral("http://tracking")));
        QCOMPARE(row_texts(dialog->ui.results_tree), QStringList{"No model found..  |||"});
    }

    // The search job on its own: what it sends with its defaults, and what each outcome leaves.
    void search_job_data()
    {
        QTest::addColumn<QString>("answer");  // "empty list", "failure" or "no worker"
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("results_kept");
        QTest::newRow("empty list") << "empty list" << true << true;
        QTest::newRow("failure") << "failure" << false << false;
        // A failing worker that still sends a list: the list is not kept.
        QTest::newRow("failure with a list") << "failure with a list" << false << false;
        QTest::newRow("no worker") << "no worker" << false << false;
        QTest::newRow("node call raises") << "raises" << false << false;
    }

    void search_job()
    {
        QFETCH(QString, answer);
        QFETCH(bool, success);
        QFETCH(bool, results_kept);
        if (answer.startsWith(QLatin1String("failure"))) {
            SearchModelsResponse failed{.op_result = vantrelcore::OPResult::fail(QStringLiteral("registry unreachable"),
                                                                                  QStringLiteral("no answer from http://mlflow:5000"))};
            if (answer == QLatin1String("failure with a list"))
                failed.model_search_results = vantrelcore::ModelSearchResults{.results = {{.model_name = QStringLiteral("stale")}}};
            fixture.provider->set_response(SearchModelsRequest::KIND, failed.to_response());
        } else {
            // The worker's own words on success: the job keeps the worker's result, not one of
            // its own making.
            fixture.provider->set_response(SearchModelsRequest::KIND,
                                           SearchModelsResponse{.op_result = vantrelcore::OPResult::ok(QStringLiteral("0 models found"),
                                                                                                        QStringLiteral("registry http://mlflow:5000")),
                                                                .model_search_results = vantrelcore::ModelSearchResults{}}
                                               .to_response());
        }
        // Without a worker the request cannot go out: the job fails, nothing escapes it.
        if (answer == QLatin1String("no worker"))
            fixture.wsm->webs_client.reset();
        // The request goes out and the call to the node raises.
        if (answer == QLatin1String("raises"))
            fixture.provider->set_throws(QStringLiteral("node-a"));
        // The job's own messages: a failure to send or answer carries its error message, while
        // the worker's answer stays the worker's even though a success message is given.
        SearchModelsThread job(nullptr, fixture.state.get(), fixture.wsm,
                               {.success_msg = QStringLiteral("Search done"), .error_msg = QStringLiteral("Search failed")});
        QCOMPARE(job.max_results, 100);
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::job_ended(&job) && !fixture.state->thread_manager->is_registered(&job), 20000);
        log.stop();
        // Only a request that could not be sent or answered is logged as an error; the
        // worker's own failure is the owner's to report.
        const bool raised = answer == QLatin1String("no worker") || answer == QLatin1String("raises");
        QCOMPARE(log.levels.size(), raised ? 1 : 0);
        QCOMPARE(job.op_result.success, success);
        QCOMPARE(job.model_search_results.has_value(), results_kept);
        if (results_kept)
            QVERIFY(job.model_search_results->results.isEmpty());
        const auto sent = fixture.provider->requests_of_kind(SearchModelsRequest::KIND);
        if (raised)
            QCOMPARE(job.op_result.msg, QStringLiteral("Search failed"));
        if (answer == QLatin1String("no worker")) {
            QVERIFY(sent.isEmpty());
            // The failure carries the exception's information.
            QVERIFY(job.op_result.error);
            QVERIFY2(job.op_result.details.contains(QStringLiteral("no worker")), qPrintable(job.op_result.details));
            return;
        }
        if (answer == QLatin1String("raises")) {
            QCOMPARE(sent.size(), 1);
            QVERIFY(job.op_result.error);
            QVERIFY2(job.op_result.details.contains(QStringLiteral("Connection to node-a refused")), qPrintable(job.op_result.details));
            return;
        }
        // The worker's own failure is what the owner reads, with its message.
        if (answer.startsWith(QLatin1String("failure"))) {
            QCOMPARE(job.op_result.msg, QStringLiteral("registry unreachable"));
            QCOMPARE(job.op_result.details, QStringLiteral("no answer from http://mlflow:5000"));
        } else {
            QCOMPARE(job.op_result.msg, QStringLiteral("0 models found"));
            QCOMPARE(job.op_result.details, QStringLiteral("registry http://mlflow:5000"));
        }
        // No filter given: none goes out, with the default count.
        QCOMPARE(last_sent().filter_string_b64, std::optional<QString>());
        QCOMPARE(last_sent().max_results, 100);
        QCOMPARE(last_sent().mlflow_tracking_uri, std::optional<QString>());
    }

    // The request carries the job's three fields as they were given: none stays none, an
    // empty filter stays empty, and a count other than the default goes out as given.
    void search_job_sends_its_fields_data()
    {
        QTest::addColumn<std::optional<QString>>("tracking_uri");
        QTest::addColumn<std::optional<QString>>("filter");
        QTest::addColumn<int>("max_results");  // 0: not given
        QTest::newRow("nothing given") << std::optional<QString>() << std::optional<QString>() << 0;
        QTest::newRow("empty filter") << std::optional<QString>() << std::optional<QString>(QString()) << 0;
        QTest::newRow("all given") << std::optional<QString>(QStringLiteral("http://other:5000"))
                                   << std::optional<QString>(QString::fromLatin1(QByteArray("churn").toBase64())) << 5;
    }
    void search_job_sends_its_fields()
    {
        QFETCH(std::optional<QString>, tracking_uri);
        QFETCH(std::optional<QString>, filter);
        QFETCH(int, max_results);
        fixture.provider->set_response(SearchModelsRequest::KIND, found({}));
        SearchModelsThread::Args args{.mlflow_tracking_uri = tracking_uri, .filter_string_b64 = filter};
        if (max_results > 0)
            args.max_results = max_results;
        SearchModelsThread job(nullptr, fixture.state.get(), fixture.wsm, args);
        const int expected_max = max_results > 0 ? max_results : 100;
        QCOMPARE(job.mlflow_tracking_uri, tracking_uri);
        QCOMPARE(job.filter_string_b64, filter);
        QCOMPARE(job.max_results, expected_max);
        QVERIFY(!job.model_search_results);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::job_ended(&job) && !fixture.state->thread_manager->is_registered(&job), 20000);
        QVERIFY(job.op_result.success);
        const SearchModelsRequest sent = last_sent();
        QCOMPARE(sent.mlflow_tracking_uri, tracking_uri);
        QCOMPARE(sent.filter_string_b64, filter);
        QCOMPARE(sent.max_results, expected_max);
    }

    void version_texts_data()
    {
        QTest::addColumn<std::optional<qint64>>("version");
        QTest::addColumn<std::optional<qint64>>("stamp");
        QTest::addColumn<QString>("text");
        const QString when = QLocale().toString(QDateTime(QDate(2021, 3, 4), QTime(5, 6)), QStringLiteral("MMM dd yyyy HH:mm"));
        QTest::newRow("none") << std::optional<qint64>() << std::optional<qint64>() << "";
        QTest::newRow("zero") << std::optional<qint64>(0) << std::optional<qint64>(ms(2021, 3, 4, 5, 6)) << "";
        QTest::newRow("no stamp") << std::optional<qint64>(3) << std::optional<qint64>() << " 3  ";
        // A zero stamp means the node knows no date: the version alone, not a date in 1970.
        QTest::newRow("zero stamp") << std::optional<qint64>(3) << std::optional<qint64>(0) << " 3  ";
        QTest::newRow("milliseconds") << std::optional<qint64>(3) << std::optional<qint64>(ms(2021, 3, 4, 5, 6)) << " 3  (" + when + ") ";
        QTest::newRow("seconds") << std::optional<qint64>(3) << std::optional<qint64>(ms(2021, 3, 4, 5, 6) / 1000) << " 3  (" + when + ") ";
        QTest::newRow("before 2015") << std::optional<qint64>(3) << std::optional<qint64>(ms(2014, 12, 31, 23, 0)) << " 3  ";
        const QString first = QLocale().toString(QDateTime(QDate(2015, 1, 1), QTime(0, 0)), QStringLiteral("MMM dd yyyy HH:mm"));
        QTest::newRow("first moment of 2015") << std::optional<qint64>(3) << std::optional<qint64>(ms(2015, 1, 1, 0, 0))
                                              << " 3  (" + first + ") ";
        QTest::newRow("future") << std::optional<qint64>(3)
                                << std::optional<qint64>(QDateTime::currentDateTime().addYears(2).toMSecsSinceEpoch()) << " 3  ";
        // A negative stamp reads as a time before 1970: the version alone, and no failure.
        QTest::newRow("negative stamp") << std::optional<qint64>(3) << std::optional<qint64>(-5) << " 3  ";
        QTest::newRow("negative milliseconds") << std::optional<qint64>(3) << std::optional<qint64>(-ms(2021, 3, 4, 5, 6)) << " 3  ";
        QTest::newRow("largest stamp") << std::optional<qint64>(3) << std::optional<qint64>(std::numeric_limits<qint64>::max()) << " 3  ";
    }

    void version_texts()
    {
        QFETCH(std::optional<qint64>, version);
        QFETCH(std::optional<qint64>, stamp);
        QFETCH(QString, text);
        auto dialog = open();
        QStringList errors;
        {
            testsupport::LogCapture capture(errors, vantrelcore::LogLevel::ERROR_LEVEL);
            QCOMPARE(dialog->_get_version_str(version, stamp), text);
        }
        // Every stamp a whole number can hold reads as some time: none is a failure.
        QCOMPARE(errors.filter(QStringLiteral("Cannot convert to version string")), QStringList());
    }

    // Both arguments may be left out: no version is no text, a version without a stamp is the
    // version alone.
    void version_text_arguments_default_to_none()
    {
        auto dialog = open();
        QCOMPARE(dialog->_get_version_str(), QString());
        QCOMPARE(dialog->_get_version_str(7), QStringLiteral(" 7  "));
    }

    // Rows in the order found; choosing one offers its stages, latest first when it has one.
    void results_and_choice()
    {
        fixture.provider->set_response(SearchModelsRequest::KIND,
                                       found({{.model_name = "churn", .latest_v = 4, .latest_staging_v = 3, .latest_prod_v = 2},
                                              {.model_name = "<b>bold</b>", .latest_staging_v = 1},
                                              {.model_name = "bare"},
                                              {.model_name = "draft", .latest_v = 0}}));
        auto dialog = open();
        search(*dialog, "c");
        QCOMPARE(row_texts(dialog->ui.results_tree),
                 QStringList({"churn  | 4  | 3  | 2  ", "<b>bold</b>  || 1  |", "bare  |||", "draft  |||"}));
        QCOMPARE(dialog->ui.v_to_use_label->text(), QStringLiteral("Please select a model, or"));
        QVERIFY(dialog->ui.v_to_use_label->isVisible());
        QVERIFY(!dialog->ui.buttonBox->button(QDialogButtonBox::Ok)->isVisible());

        const struct {
            int row;
            QString model;
            QStringList versions;
            QString current;
        } cases[] = {{0, "churn", {"production", "staging", "latest"}, "latest"},
                     {1, "<b>bold</b>", {"staging"}, "staging"},
                     {2, "bare", {}, ""},
                     // Version 0 shows no text but is a version all the same.
                     {3, "draft", {"latest"}, "latest"}};
        for (const auto &c : cases) {
            dialog->ui.results_tree->setCurrentItem(dialog->ui.results_tree->topLevelItem(c.row));
            QCOMPARE(dialog->selected_model, std::optional<QString>(c.model));
            QStringList items;
            for (int i = 0; i < dialog->ui.v_to_use_combo->count(); ++i)
                items << dialog->ui.v_to_use_combo->itemText(i);
            QCOMPARE(items, c.versions);
            QCOMPARE(dialog->ui.v_to_use_combo->currentText(), c.current);
            QCOMPARE(dialog->ui.v_to_use_label->text(), QStringLiteral("Version to use:"));
            // The label, the version list (empty for a model without versions) and OK show.
            QVERIFY(dialog->ui.v_to_use_label->isVisible());
            QVERIFY(dialog->ui.v_to_use_combo->isVisible());
            QVERIFY(dialog->ui.buttonBox->button(QDialogButtonBox::Ok)->isVisible());
        }
        // A double click accepts.
        const QPoint at = dialog->ui.results_tree->visualItemRect(dialog->ui.results_tree->topLevelItem(0)).center();
        QTest::mouseClick(dialog->ui.results_tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(dialog->ui.results_tree->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->selected_model, std::optional<QString>(QStringLiteral("churn")));
        // What the caller reads: the version list's current entry, "latest" for this model.
        QCOMPARE(dialog->ui.v_to_use_combo->currentText(), QStringLiteral("latest"));
        QCOMPARE(dialog->ui.v_to_use_combo->count(), 3);
    }

    // A successful answer without a result list is a fault: it goes to the uncaught-error
    // report, not to a box and not as "nothing found"; the rows are gone, the previous results
    // stay, and the dialog takes another search.
    void success_without_result_list()
    {
        QStringList reported;
        SearchModelsDialog *reporting = nullptr;
        // Whether the slot was already cleared when the error was reported: later the job's own
        // deletion would clear it anyway.
        std::optional<bool> slot_cleared;
        SignalRegistry::set_exception_hook([&](std::exception_ptr error, const QString &) {
            slot_cleared = reporting->search_models_thread.isNull();
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                reported << QString::fromUtf8(e.what());
            }
        });
        const auto restore_hook = qScopeGuard([] { SignalRegistry::set_exception_hook({}); });
        fixture.provider->set_response(SearchModelsRequest::KIND, found({{.model_name = "churn", .latest_v = 1}}));
        auto dialog = open();
        reporting = dialog.get();
        search(*dialog, "churn");
        fixture.provider->set_response(SearchModelsRequest::KIND,
                                       SearchModelsResponse{.op_result = vantrelcore::OPResult::ok()}.to_response());
        search(*dialog, "churn");
        QCOMPARE(reported, QStringList{QStringLiteral("The model search succeeded but sent no result list")});
        QCOMPARE(slot_cleared, std::optional<bool>(true));
        QCOMPARE(dialog->ui.results_tree->topLevelItemCount(), 0);
        QVERIFY(fixture.boxes->texts.isEmpty());
        QVERIFY(dialog->model_search_result_list);
        QCOMPARE(dialog->model_search_result_list->size(), 1);
        QVERIFY(dialog->isVisible());
        fixture.provider->set_response(SearchModelsRequest::KIND, found({{.model_name = "next", .latest_v = 2}}));
        search(*dialog, "next");
        QCOMPARE(row_texts(dialog->ui.results_tree), QStringList{"next  | 2  ||"});
    }

    void failed_search()
    {
        fixture.provider->set_response(SearchModelsRequest::KIND,
                                       SearchModelsResponse{.op_result = vantrelcore::OPResult::fail("registry unreachable")}.to_response());
        auto dialog = open();
        search(*dialog, "churn");
        QCOMPARE(dialog->ui.results_tree->topLevelItemCount(), 0);
        QCOMPARE(fixture.boxes->texts.size(), 1);
        QVERIFY(fixture.boxes->texts.first().contains("Could not search model..\n\nregistry unreachable"));
        QVERIFY(!dialog->model_search_result_list);
        QVERIFY(dialog->isVisible());
        // After a good search, a failed one keeps the results it found.
        fixture.provider->set_response(SearchModelsRequest::KIND, found({{.model_name = "churn", .latest_v = 1}}));
        search(*dialog, "churn");
        fixture.provider->set_response(SearchModelsRequest::KIND,
                                       SearchModelsResponse{.op_result = vantrelcore::OPResult::fail("registry unreachable")}.to_response());
        search(*dialog, "churn");
        QCOMPARE(dialog->ui.results_tree->topLevelItemCount(), 0);
        QVERIFY(dialog->model_search_result_list);
        QCOMPARE(dialog->model_search_result_list->size(), 1);
        QCOMPARE(dialog->model_search_result_list->first().model_name, QStringLiteral("churn"));
        QVERIFY(dialog->search_models_thread.isNull());
    }

    // Selections that choose nothing: the placeholder of a first search (logged), no row, and
    // several rows; a version of zero shows no text but is still offered.
    void selections_that_choose_nothing()
    {
        QSemaphore release_first;
        fixture.provider->set_handler(SearchModelsRequest::KIND, [&](const vantrelcore::CloudNode &, const QString &,
                                                                      const vantrelcore::NodeRequest &) {
            release_first.acquire();
            return found({{.model_name = "churn", .latest_v = 4}, {.model_name = "zero", .latest_v = 0}});
        });
        auto dialog = open();
        QTest::mouseClick(dialog->ui.search_button, Qt::LeftButton);
        QStringList errors;
        {
            testsupport::LogCapture capture(errors, vantrelcore::LogLevel::ERROR_LEVEL);
            dialog->ui.results_tree->setCurrentItem(dialog->ui.results_tree->topLevelItem(0));
        }
        QCOMPARE(errors.filter(QStringLiteral("Could not select tree model")).size(), 1);
        // The entry says why: no search has brought a result list yet.
        QVERIFY2(errors.filter(QStringLiteral("Could not select tree model")).first().contains(QStringLiteral("no result list")),
                 qPrintable(errors.join(QLatin1Char('\n'))));
        QCOMPARE(dialog->selected_model, std::optional<QString>(QStringLiteral("Searching models..")));
        QVERIFY(dialog->ui.v_to_use_label->isHidden());
        QVERIFY(dialog->ui.v_to_use_combo->isHidden());
        QVERIFY(dialog->ui.buttonBox->button(QDialogButtonBox::Ok)->isHidden());
        release_first.release();
        QVERIFY(wait_handled(dialog->search_models_thread));
        QCOMPARE(row_texts(dialog->ui.results_tree), QStringList({"churn  | 4  ||", "zero  |||"}));
        dialog->ui.results_tree->setCurrentItem(dialog->ui.results_tree->topLevelItem(1));
        QCOMPARE(dialog->selected_model, std::optional<QString>(QStringLiteral("zero")));
        QCOMPARE(dialog->ui.v_to_use_combo->count(), 1);
        QCOMPARE(dialog->ui.v_to_use_combo->currentText(), QStringLiteral("latest"));
        // Both rows at once, then no row: the choice stays as it was.
        QTreeWidget *tree = dialog->ui.results_tree;
        tree->selectionModel()->select(QItemSelection(tree->model()->index(0, 0), tree->model()->index(1, 0)),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QCOMPARE(tree->selectedItems().size(), 2);
        QCOMPARE(dialog->selected_model, std::optional<QString>(QStringLiteral("zero")));
        tree->clearSelection();
        QVERIFY(tree->selectedItems().isEmpty());
        QCOMPARE(dialog->selected_model, std::optional<QString>(QStringLiteral("zero")));
        QCOMPARE(dialog->ui.v_to_use_combo->count(), 1);
        QVERIFY(dialog->ui.buttonBox->button(QDialogButtonBox::Ok)->isVisible());
    }

    // A double click on the "nothing found" row accepts with its text, trimmed, and no version.
    void placeholder_double_clicked()
    {
        fixture.provider->set_response(SearchModelsRequest::KIND, found({}));
        auto dialog = open();
        search(*dialog, "none");
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        const QPoint at = dialog->ui.results_tree->visualItemRect(dialog->ui.results_tree->topLevelItem(0)).center();
        QTest::mouseClick(dialog->ui.results_tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(dialog->ui.results_tree->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->selected_model, std::optional<QString>(QStringLiteral("No model found..")));
        QVERIFY(dialog->ui.v_to_use_combo->currentText().isEmpty());
    }

    // Return in the name field searches once, also once a model is chosen (it does not accept).
    void one_search_per_return()
    {
        fixture.provider->set_response(SearchModelsRequest::KIND, found({{.model_name = "churn", .latest_v = 1}}));
        auto dialog = open();
        dialog->ui.model_name_edit->setFocus();
        QTest::keyClicks(dialog->ui.model_name_edit, "ch");
        QTest::keyClick(dialog->ui.model_name_edit, Qt::Key_Return);
        QVERIFY(wait_handled(dialog->search_models_thread));
        QCOMPARE(fixture.provider->requests_of_kind(SearchModelsRequest::KIND).size(), 1);
        dialog->ui.results_tree->setCurrentItem(dialog->ui.results_tree->topLevelItem(0));
        dialog->ui.model_name_edit->setFocus();
        QTest::keyClick(dialog->ui.model_name_edit, Qt::Key_Return);
        QVERIFY(wait_handled(dialog->search_models_thread));
        QCOMPARE(fixture.provider->requests_of_kind(SearchModelsRequest::KIND).size(), 2);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->result(), 0);
    }

    // A new search forgets the model chosen before: while it runs only its placeholder shows,
    // with no choice, no version list and no OK.
    void new_search_forgets_the_choice()
    {
        QSemaphore release_second;
        std::atomic<int> calls{0};
        fixture.provider->set_handler(SearchModelsRequest::KIND, [&](const vantrelcore::CloudNode &, const QString &,
                                                                      const vantrelcore::NodeRequest &) {
            if (calls.fetch_add(1) == 1)
                release_second.tryAcquire(1, 20000);
            return found({{.model_name = "churn", .latest_v = 4, .latest_prod_v = 2}});
        });
        const auto releasing = qScopeGuard([&release_second] { release_second.release(); });
        auto dialog = open();
        search(*dialog, "c");
        dialog->ui.results_tree->setCurrentItem(dialog->ui.results_tree->topLevelItem(0));
        QCOMPARE(dialog->selected_model, std::optional<QString>(QStringLiteral("churn")));
        QVERIFY(dialog->ui.buttonBox->button(QDialogButtonBox::Ok)->isVisible());
        QCOMPARE(dialog->ui.v_to_use_combo->count(), 2);

        QTest::mouseClick(dialog->ui.search_button, Qt::LeftButton);
        QTRY_COMPARE(calls.load(), 2);
        QVERIFY(!dialog->selected_model);
        QCOMPARE(row_texts(dialog->ui.results_tree), QStringList{"Searching models..|||"});
        QVERIFY(dialog->ui.buttonBox->button(QDialogButtonBox::Ok)->isHidden());
        QVERIFY(dialog->ui.v_to_use_label->isHidden());
        QVERIFY(dialog->ui.v_to_use_combo->isHidden());
        QCOMPARE(dialog->ui.v_to_use_combo->count(), 0);
        release_second.release();
        QVERIFY(wait_handled(dialog->search_models_thread));
        QCOMPARE(row_texts(dialog->ui.results_tree), QStringList{"churn  | 4  || 2  "});
        QVERIFY(!dialog->selected_model);
    }

    // Each state's rows fit their columns: the placeholder while searching, "No model found"
    // (with the label hidden), and every column of the results; a failed search is shown in its
    // box and reported nowhere else.
    void each_state_fits_its_rows()
    {
        QStringList reported;
        SignalRegistry::set_exception_hook([&](std::exception_ptr, const QString &where) { reported << where; });
        const auto restore_hook = qScopeGuard([] { SignalRegistry::set_exception_hook({}); });
        QSemaphore release_first;
        std::atomic<int> calls{0};
        fixture.provider->set_handler(SearchModelsRequest::KIND, [&](const vantrelcore::CloudNode &, const QString &,
                                                                      const vantrelcore::NodeRequest &) {
            const int call = calls.fetch_add(1);
            if (call == 0) {
                release_first.tryAcquire(1, 20000);
                return found({});
            }
            if (call == 1)
                return found({{.model_name = "a model with a rather long registered name", .latest_v = 12345,
                               .latest_staging_v = 678, .latest_prod_v = 9}});
            return SearchModelsResponse{.op_result = vantrelcore::OPResult::fail("registry unreachable")}.to_response();
        });
        const auto releasing = qScopeGuard([&release_first] { release_first.release(); });
        auto dialog = open();
        QTreeWidget *tree = dialog->ui.results_tree;
        QTest::mouseClick(dialog->ui.search_button, Qt::LeftButton);
        QTRY_COMPARE(calls.load(), 1);
        QCOMPARE(row_texts(tree), QStringList{"Searching models..|||"});
        QVERIFY(column_fits(tree, 0));
        release_first.release();
        QVERIFY(wait_handled(dialog->search_models_thread));
        QCOMPARE(row_texts(tree), QStringList{"No model found..  |||"});
        QVERIFY(column_fits(tree, 0));
        QVERIFY(dialog->ui.v_to_use_label->isHidden());

        search(*dialog, QString());
        QCOMPARE(tree->topLevelItemCount(), 1);
        // The last column also takes the rest of the width (the header stretches it).
        const int fitted = tree->header()->stretchLastSection() ? tree->columnCount() - 1 : tree->columnCount();
        QCOMPARE(fitted, 3);
        for (int column = 0; column < fitted; ++column)
            QVERIFY2(column_fits(tree, column), qPrintable(QString::number(column)));

        search(*dialog, QString());
        QCOMPARE(tree->topLevelItemCount(), 0);
        QCOMPARE(fixture.boxes->texts.size(), 1);
        QCOMPARE(reported, QStringList());
    }

    // The older search's outcome, a result or a failure, reaches neither the rows nor a box.
    void stale_search_dropped_data()
    {
        QTest::addColumn<bool>("first_fails");
        QTest::newRow("stopped search succeeds") << false;
        QTest::newRow("stopped search fails") << true;
    }

    void stale_search_dropped()
    {
        QFETCH(bool, first_fails);
        QSemaphore release_first;
        std::atomic<int> calls{0};
        // Whether the first search, held by the node until the second has been started, was
        // asked to stop by then (read on the search's own thread).
        std::atomic<bool> first_asked_to_stop{false};
        fixture.provider->set_handler(SearchModelsRequest::KIND, [&](const vantrelcore::CloudNode &, const QString &,
                                                                      const vantrelcore::NodeRequest &) {
            if (calls.fetch_add(1) == 0) {
                release_first.acquire();
                first_asked_to_stop = QThread::currentThread()->isInterruptionRequested();
                if (first_fails)
                    return SearchModelsResponse{.op_result = vantrelcore::OPResult::fail("registry unreachable")}.to_response();
                return found({{.model_name = "old", .latest_v = 1}});
            }
            return found({{.model_name = "new", .latest_v = 1}});
        });
        auto dialog = open();
        QTest::mouseClick(dialog->ui.search_button, Qt::LeftButton);
        QPointer<SearchModelsThread> first = dialog->search_models_thread;
        QTRY_COMPARE(calls.load(), 1);
        QTest::mouseClick(dialog->ui.search_button, Qt::LeftButton);
        // One placeholder row, whichever search put it there.
        QCOMPARE(row_texts(dialog->ui.results_tree), QStringList{"Searching models..|||"});
        QVERIFY(wait_handled(dialog->search_models_thread));
        release_first.release();
        QVERIFY(wait_handled(first));
        QVERIFY(first_asked_to_stop);
        QCOMPARE(row_texts(dialog->ui.results_tree), QStringList{"new  | 1  ||"});
        QVERIFY(fixture.boxes->texts.isEmpty());
    }

    // Closing the dialog leaves a running search alone: its outcome still fills the tree.
    void closing_does_not_stop_the_search()
    {
        QSemaphore release;
        fixture.provider->set_handler(SearchModelsRequest::KIND, [&](const vantrelcore::CloudNode &, const QString &,
                                                                      const vantrelcore::NodeRequest &) {
            release.acquire();
            return found({{.model_name = "late", .latest_v = 1}});
        });
        auto dialog = open();
        QTest::mouseClick(dialog->ui.search_button, Qt::LeftButton);
        QPointer<SearchModelsThread> job = dialog->search_models_thread;
        QVERIFY(job);
        dialog->close();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(job->isRunning() || !job->isFinished());
        release.release();
        QVERIFY(wait_handled(job));
        QCOMPARE(row_texts(dialog->ui.results_tree), QStringList{"late  | 1  ||"});
    }

    // The search belongs to the window the dialog opened over, not to the dialog: the dialog
    // may go while the node still answers, and the search then ends by itself, reporting to
    // no one.
    void search_outlives_its_dialog()
    {
        QSemaphore release;
        fixture.provider->set_handler(SearchModelsRequest::KIND, [&](const vantrelcore::CloudNode &, const QString &,
                                                                      const vantrelcore::NodeRequest &) {
            release.tryAcquire(1, 20000);
            return found({{.model_name = "late", .latest_v = 1}});
        });
        const auto releasing = qScopeGuard([&release] { release.release(); });
        QWidget main_window;
        auto *dialog = new SearchModelsDialog(&main_window, fixture.state.get(), fixture.wsm, QStringLiteral("http://tracking"));
        dialog->show();
        QTest::mouseClick(dialog->ui.search_button, Qt::LeftButton);
        QPointer<SearchModelsThread> job = dialog->search_models_thread;
        QVERIFY(job);
        QCOMPARE(job->parent(), &main_window);
        delete dialog;
        QVERIFY(job);
        release.release();
        QTRY_VERIFY_WITH_TIMEOUT(!job, 20000);
        QVERIFY(fixture.boxes->texts.isEmpty());
    }

    void mlflow_ui_and_help()
    {
        auto dialog = open();
        QTest::mouseClick(dialog->ui.mlflow_help_button, Qt::LeftButton);
        QCOMPARE(fixture.boxes->titles, QStringList{"MLflow UI"});
        QCOMPARE(SearchModelsDialog::MLFLOW_UI_HELP.size(), 547);
        // The help text as the button's tool tip, word for word.
        QCOMPARE(dialog->ui.mlflow_help_button->toolTip(),
                 QStringLiteral("You can explore MLflow UI (User Interface) to find registered models OR experimental models "
                                "that are not registered yet.\n\nOnce an ideal resource is found, please copy the URI (Uniform "
                                "Resource Identifier) in one of the following formats: \n\nFor Registered models-\n"
                                "models:/model_name/version\nSuch as  models:/My fav model/3\nOr  models:/My fav model/latest\n\n"
                                "For experiments-\nruns:/run_id/model\nSuch as  runs:/b848a61.../model\n\nTip: If you do not see "
                                "a 'Register Model' button in the experiment details, chances are high the resource will not "
                                "predict."));
        // Longer than a box shows: its first 500 characters, and the whole text in the details.
        QCOMPARE(fixture.boxes->texts.first(), SearchModelsDialog::MLFLOW_UI_HELP.left(500) + QStringLiteral("...\n..."));
        QVERIFY(fixture.boxes->details.first().startsWith(SearchModelsDialog::MLFLOW_UI_HELP));
        QTest::mouseClick(dialog->ui.open_mlflow_ui_button, Qt::LeftButton);
        QVERIFY(dialog->open_mlflow_ui);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TestSearchModelsDialog)
#include "tst_search_models_dialog.moc"
