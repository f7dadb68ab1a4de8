// Every data-preparation dialog shows the icon manager's picture of its command in its title bar.
#include <QtTest>

#include "glyphstore/icon_manager.h"
#include "prepdialogs/activity_log_dialog.h"
#include "prepdialogs/code_export_dialog.h"
#include "prepdialogs/filter_dialog.h"
#include "prepdialogs/formula_dialog.h"
#include "prepdialogs/graph_dialog.h"
#include "prepdialogs/join_dialog.h"
#include "prepdialogs/quick_pivot_dialog.h"
#include "prepdialogs/sort_dialog.h"
#include "prepdialogs/steps_dialog.h"
#include "prepdialogs/xl_prep_dialog.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/pyrun/udf_store.h"
#include "vantrelcore/frame/column.h"
#include "vantrelcore/frame/data_frame.h"

#include <functional>
#include <memory>

using namespace vantrel;
using namespace vantrelcore;

namespace {

using Maker = std::function<std::unique_ptr<QDialog>(runtimecontext::AppState *)>;
using Expected = std::function<QIcon()>;

// Draws an icon at one fixed size, because QIcon has no equality operator while two QImages can be
// compared pixel by pixel. An icon without a picture gives a null pixmap and so a null image,
// which the test checks for before it compares.
QImage image_of(const QIcon &icon) { return icon.pixmap(QSize(16, 16)).toImage(); }

}  // namespace

// QTest keeps the cells of a data table as metatypes, so both function types must be declared
// before addColumn and QFETCH can use them. The macro has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Maker)
Q_DECLARE_METATYPE(Expected)

class TestWindowIcons : public QObject {
    Q_OBJECT
private:
    // Belongs to the test object, so the folder lasts through all rows and is deleted with the
    // object.
    QTemporaryDir udf_dir;

private Q_SLOTS:
    // Runs once, before the first data row builds a dialog, so the UDF store already points into
    // the temporary folder by then.
    void initTestCase()
    {
        QVERIFY(udf_dir.isValid());
        UdfStore::set_folder(udf_dir.filePath(QStringLiteral("udf")));
    }

    // Each row pairs a function that builds a dialog with one that fetches its icon. Nothing is
    // built here: both functions run later, in the test itself, where the AppState exists.
    void window_icon_names_the_command_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Expected>("expected");
        const QStringList columns{QStringLiteral("a")};
        // The column list is captured by value, because the function is called after this one has
        // returned and its local list is gone. The returned pointer converts to the unique_ptr to
        // QDialog that Maker promises.
        QTest::newRow("filter") << Maker([columns](runtimecontext::AppState *s) {
            return std::make_unique<FilterDialog>(nullptr, s, UniqueValueProvider(), QString(), QVariant(), columns,
                                                  QStringList{QStringLiteral("int64")});
        }) << Expected([] { return icons_glbl.filter_column_icon(); });
        QTest::newRow("steps") << Maker([](runtimecontext::AppState *s) {
            return std::make_unique<StepsDialog>(nullptr, s, QList<Step>());
        }) << Expected([] { return icons_glbl.steps_icon(); });
        QTest::newRow("graph") << Maker([columns](runtimecontext::AppState *s) {
            return std::make_unique<GraphDialog>(nullptr, s, QStringLiteral("t"), columns, QStringList{}, QStringList{});
        }) << Expected([] { return icons_glbl.graph_icon(); });
        QTest::newRow("activity log") << Maker([](runtimecontext::AppState *s) {
            return std::make_unique<ActivityLogDialog>(nullptr, s, QStringLiteral("log"));
        }) << Expected([] { return icons_glbl.activity_log_icon(); });
        QTest::newRow("sort") << Maker([columns](runtimecontext::AppState *s) {
            return std::make_unique<SortDialog>(nullptr, s, columns, QStringList{});
        }) << Expected([] { return icons_glbl.sort_column_icon(); });
        QTest::newRow("spreadsheet round trip") << Maker([](runtimecontext::AppState *s) {
            return std::make_unique<XLPrepDialog>(nullptr, s, QStringLiteral("t"), 10, true);
        }) << Expected([] { return icons_glbl.xl_prep_icon(); });
        QTest::newRow("code export") << Maker([](runtimecontext::AppState *s) {
            return std::make_unique<CodeExportDialog>(nullptr, s, QStringLiteral("t"));
        }) << Expected([] { return icons_glbl.code_icon(); });
        QTest::newRow("join") << Maker([](runtimecontext::AppState *s) {
            return std::make_unique<JoinDialog>(nullptr, s, QStringLiteral("t"), JoinDialog::WsmList{});
        }) << Expected([] { return icons_glbl.join_icon(); });
        QTest::newRow("quick pivot") << Maker([columns](runtimecontext::AppState *s) {
            return std::make_unique<QuickPivotDialog>(nullptr, s, columns, columns, QStringList{});
        }) << Expected([] { return icons_glbl.quick_pivot_icon(); });
        QTest::newRow("formula") << Maker([](runtimecontext::AppState *s) {
            // A frame with one int64 column "a" of two rows is enough input for the dialog to
            // open.
            return std::make_unique<FormulaDialog>(nullptr, s,
                                                   DataFrame::make({"a"}, {Column::from_int64({1, 2})}));
        }) << Expected([] { return icons_glbl.formula_icon(); });
    }
    void window_icon_names_the_command()
    {
        QFETCH(Maker, make);
        QFETCH(Expected, expected);
        // Declared before the dialog, so it is destroyed after it: the dialog is handed this
        // address and must not outlive it.
        runtimecontext::AppState state;
        const std::unique_ptr<QDialog> dialog = make(&state);
        const QImage shown = image_of(dialog->windowIcon());
        // Two null images compare equal, so without this check a dialog with no icon would pass
        // whenever the expected icon was empty too.
        QVERIFY(!shown.isNull());
        QCOMPARE(shown, image_of(expected()));
    }
};

// Supplies main() with the application object that has to exist before any widget or pixmap is
// made.
QTEST_MAIN(TestWindowIcons)
#include "tst_window_icons.moc"
