// The file transfer tree model: sizes, times and completion per file, progress increments and
// resets announced as changes of the completion cells, the completion test, look-ups by path and headers.
#include "hierarchy_models/vtl_file_transfer_tree_model.h"

#include <QAbstractItemModelTester>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <ctime>
#include <limits>

using namespace vantrel;
using M = VTLFileTransferTreeModel;

class TestFileTransferTreeModel : public QObject {
    Q_OBJECT

    QList<VTLFileTransferTreeElementPtr> files;
    std::unique_ptr<M> model;
    std::unique_ptr<QAbstractItemModelTester> tester;

    double percentage(int row) const { return model->data(model->index(row, M::COLUMN_INDEX_COMPLETED_PERCENTAGE)).toDouble(); }

private Q_SLOTS:
    void initTestCase()
    {
        // The modification times are shown in local time; make it a known zone.
        qputenv("TZ", "UTC");
        tzset();
    }

    void init()
    {
        files = {
            std::make_shared<VTLFileTransferTreeElement>("/data/a.csv", 1024, 0.0),
            std::make_shared<VTLFileTransferTreeElement>("/data/empty.txt", 0, 1664978591.0),
            std::make_shared<VTLFileTransferTreeElement>("/data/big.parquet", 3 * 1048576, 1664978591.75),
            std::make_shared<VTLFileTransferTreeElement>("/data/a.csv", 2048, 0.0),
        };
        model = M::create(files);
        tester = std::make_unique<QAbstractItemModelTester>(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    void cleanup()
    {
        tester.reset();
        model.reset();
    }

    void cells()
    {
        QCOMPARE(model->rowCount(), 4);
        QCOMPARE(model->columnCount(), 4);
        QCOMPARE(model->data(model->index(0, 0)).toString(), QString("/data/a.csv"));
        QCOMPARE(model->data(model->index(0, 1)).toString(), QString("1 KB"));
        QCOMPARE(model->data(model->index(1, 1)).toString(), QString());
        QCOMPARE(model->data(model->index(2, 1)).toString(), QString("3 MB"));
        QCOMPARE(model->data(model->index(0, 2)).toString(), QString("1970-01-01  00:00:00 (UTC)"));
        QCOMPARE(model->data(model->index(2, 2)).toString(), QString("2022-10-05  14:03:11 (UTC)"));
        const QVariant pct = model->data(model->index(0, 3));
        QCOMPARE(pct.typeId(), QMetaType::Double);
        QCOMPARE(pct.toDouble(), 0.0);
        // An empty file is complete from the start.
        QCOMPARE(percentage(1), 100.0);
        for (int c = 0; c < 4; ++c)
            QCOMPARE(model->data(model->index(2, c), Qt::WhatsThisRole).toString(), QString("/data/big.parquet"));
        // No picture, alignment, tool tip or colour in any column.
        for (int c = 0; c < 4; ++c)
            for (int role : {int(Qt::DecorationRole), int(Qt::TextAlignmentRole), int(Qt::ToolTipRole),
                             int(Qt::ForegroundRole), int(Qt::BackgroundRole), int(Qt::FontRole)})
                QVERIFY2(!model->data(model->index(2, c), role).isValid(), qPrintable(QString("column %1, role %2").arg(c).arg(role)));
        QVERIFY(!model->data(QModelIndex()).isValid());
        // A column beyond the fourth is no cell at all.
        QVERIFY(!model->index(0, 4).isValid());
        QVERIFY(!model->data(model->index(0, 4)).isValid());
        // The search text is the path, so the uuid look-up finds nothing here.
        QVERIFY(!model->find_by_uuid(files[0]->uuid).isValid());
    }

    // A file time that is no number or lies beyond any date shows the start of the epoch; the
    // other cells are as usual.
    void time_that_is_no_number_data()
    {
        QTest::addColumn<double>("epoch");
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
        QTest::newRow("minus infinite") << -std::numeric_limits<double>::infinity();
        QTest::newRow("beyond any date") << 1e300;
        QTest::newRow("before any date") << -1e300;
    }
    void time_that_is_no_number()
    {
        QFETCH(double, epoch);
        tester.reset();
        model = M::create({std::make_shared<VTLFileTransferTreeElement>("/data/odd.csv", 2048, epoch)});
        tester = std::make_unique<QAbstractItemModelTester>(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->data(model->index(0, 2)).toString(), QString("1970-01-01  00:00:00 (UTC)"));
        QCOMPARE(model->data(model->index(0, 1)).toString(), QString("2 KB"));
    }

    // "Last Modified" shows the file time in the local zone, followed by that zone's own name,
    // so that a zone other than UTC moves the hour and changes the name in the parentheses.
    void last_modified_in_local_time_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<double>("epoch");
        QTest::addColumn<QString>("shown");
        QTest::newRow("epoch start, UTC") << QByteArray("UTC0") << 0.0 << QString("1970-01-01  00:00:00 (UTC)");
        QTest::newRow("epoch start, nine hours east") << QByteArray("JST-9") << 0.0 << QString("1970-01-01  09:00:00 (JST)");
        QTest::newRow("epoch start, five hours west") << QByteArray("EST5") << 0.0 << QString("1969-12-31  19:00:00 (EST)");
        QTest::newRow("fraction of a second, west") << QByteArray("EST5") << 1664978591.75 << QString("2022-10-05  09:03:11 (EST)");
    }
    void last_modified_in_local_time()
    {
        QFETCH(QByteArray, zone);
        QFETCH(double, epoch);
        QFETCH(QString, shown);
        // Fixed-offset zones written out in full, so that no zone database is needed.
        qputenv("TZ", zone);
        tzset();
        const auto back_to_utc = qScopeGuard([] {
            qputenv("TZ", "UTC");
            tzset();
        });
        tester.reset();
        model = M::create({std::make_shared<VTLFileTransferTreeElement>("/data/t.csv", 10, epoch)});
        tester = std::make_unique<QAbstractItemModelTester>(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->data(model->index(0, M::COLUMN_INDEX_FILE_MODIFIED)).toString(), shown);
    }

    void increments_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QList<qint64>>("chunks");
        QTest::addColumn<int>("row");           // row that changes, -1 for none
        QTest::addColumn<double>("percentage");
        QTest::newRow("two quarters") << "/data/a.csv" << QList<qint64>{256, 256} << 0 << 50.0;
        QTest::newRow("beyond the size") << "/data/a.csv" << QList<qint64>{1024, 512} << 0 << 150.0;
        QTest::newRow("unknown path") << "/data/b.csv" << QList<qint64>{100} << -1 << 0.0;
        QTest::newRow("other letter case") << "/DATA/A.CSV" << QList<qint64>{100} << -1 << 0.0;
    }
    void increments()
    {
        QFETCH(QString, path);
        QFETCH(QList<qint64>, chunks);
        QFETCH(int, row);
        QFETCH(double, percentage);
        QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(model.get(), &QAbstractItemModel::dataChanged);
        for (qint64 chunk : chunks)
            model->increment_completed_size(path, chunk);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(changes.count(), row < 0 ? 0 : chunks.size());
        for (const QList<QVariant> &change : std::as_const(changes)) {
            // Only the row's completion cell.
            QCOMPARE(change.at(0).toModelIndex(), model->index(row, 3));
            QCOMPARE(change.at(1).toModelIndex(), model->index(row, 3));
        }
        if (row >= 0)
            QCOMPARE(this->percentage(row), percentage);
        // The second row with the same path never receives the bytes.
        QCOMPARE(this->percentage(3), 0.0);
        QCOMPARE(files[3]->completed_size, 0);
    }

    void all_completed_and_reset()
    {
        QVERIFY(!model->all_completed());
        model->increment_completed_size("/data/a.csv", 1024);
        model->increment_completed_size("/data/big.parquet", 3 * 1048576);
        // Only the first of two rows with the same path gets the bytes.
        QVERIFY(!model->all_completed());
        files[3]->increment_completed_size(2048);
        QVERIFY(model->all_completed());

        QSignalSpy changes(model.get(), &QAbstractItemModel::dataChanged);
        model->reset_file_transfer_rates();
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().at(0).toModelIndex(), model->index(0, 3));
        QCOMPARE(changes.first().at(1).toModelIndex(), model->index(model->rowCount() - 1, 3));
        QCOMPARE(percentage(0), 0.0);
        QCOMPARE(percentage(1), 100.0);
        QCOMPARE(percentage(2), 0.0);
        QVERIFY(!model->all_completed());
    }

    // A file one byte short of its size is not complete yet, however close to 100 its share is.
    void a_file_one_byte_short_is_not_complete()
    {
        model->increment_completed_size("/data/a.csv", 1024);
        model->increment_completed_size("/data/big.parquet", 3 * 1048576 - 1);
        files[3]->increment_completed_size(2048);
        QVERIFY(percentage(2) > 99.9999 && percentage(2) < 100.0);
        QVERIFY(!model->all_completed());
        model->increment_completed_size("/data/big.parquet", 1);
        QVERIFY(model->all_completed());
    }

    // A file copied beyond its size, or listed with no positive size, counts as complete; its
    // share is shown as it is, neither capped nor made negative.
    void completion_of_a_single_file_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("copied");
        QTest::addColumn<double>("percentage");
        QTest::addColumn<bool>("complete");
        QTest::newRow("beyond the size") << qint64(1024) << qint64(1536) << 150.0 << true;
        QTest::newRow("negative size") << qint64(-5) << qint64(0) << 100.0 << true;
        QTest::newRow("negative size with bytes") << qint64(-5) << qint64(3) << 100.0 << true;
    }
    void completion_of_a_single_file()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, copied);
        QFETCH(double, percentage);
        QFETCH(bool, complete);
        tester.reset();
        model = M::create({std::make_shared<VTLFileTransferTreeElement>("/data/f.bin", size, 0.0)});
        tester = std::make_unique<QAbstractItemModelTester>(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        if (copied != 0)
            model->increment_completed_size("/data/f.bin", copied);
        QCOMPARE(this->percentage(0), percentage);
        QCOMPARE(model->all_completed(), complete);
    }

    void find_by_file_path()
    {
        QCOMPARE(model->find_by_file_path("/data/a.csv"), model->index(0, 0));
        QCOMPARE(model->find_by_file_path("/data/big.parquet"), model->index(2, 0));
        QVERIFY(!model->find_by_file_path("/data").isValid());
        QVERIFY(!model->find_by_file_path("/data/A.csv").isValid());
    }

    void empty_list()
    {
        tester.reset();
        model = M::create({});
        QAbstractItemModelTester check(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(model.get(), &QAbstractItemModel::dataChanged);
        QVERIFY(model->all_completed());
        model->increment_completed_size("/data/a.csv", 10);
        model->reset_file_transfer_rates();
        // Nothing to announce: no row holds the path, and there are no rows to clear.
        QCOMPARE(resets.count(), 0);
        QCOMPARE(changes.count(), 0);
        QVERIFY(model->all_completed());
        QVERIFY(!model->find_by_file_path("/data/a.csv").isValid());
    }

    void headers()
    {
        const QStringList titles = {"File Path", "Size", "Last Modified", "Completed %"};
        for (int s = 0; s < 4; ++s)
            QCOMPARE(model->headerData(s, Qt::Horizontal).toString(), titles[s]);
        QVERIFY(!model->headerData(4, Qt::Horizontal).isValid());
        QVERIFY(!model->headerData(0, Qt::Vertical).isValid());
        QVERIFY(!model->headerData(0, Qt::Horizontal, Qt::DecorationRole).isValid());
        // A call without a role is the display one, through this class or through Qt's base.
        const QAbstractItemModel *base = model.get();
        QCOMPARE(base->headerData(0, Qt::Horizontal), model->headerData(0, Qt::Horizontal));
        QCOMPARE(base->data(model->index(0, 0)).toString(), model->data(model->index(0, 0)).toString());
        QCOMPARE(model->data(model->index(0, 0)).toString(), QString("/data/a.csv"));
        QCOMPARE(M::COLUMN_INDEX_COMPLETED_PERCENTAGE, 3);
    }

    // Rows added under a row after the model was built are found like those built with it,
    // depth first: a sub-row comes before a later top-level row of the same path, and takes
    // its increments.
    void sub_rows_added_later_are_found_data()
    {
        QTest::addColumn<bool>("refresh");
        QTest::newRow("add_child") << false;
        QTest::newRow("refresh_children") << true;
    }

    void sub_rows_added_later_are_found()
    {
        QFETCH(bool, refresh);
        // A look-up before the change, as a transfer in progress makes.
        QCOMPARE(model->find_by_file_path("/data/big.parquet"), model->index(2, 0));
        auto added = std::make_shared<VTLFileTransferTreeElement>("/data/new.csv", 100, 0.0);
        auto twin = std::make_shared<VTLFileTransferTreeElement>("/data/big.parquet", 100, 0.0);
        if (refresh) {
            model->refresh_children(model->index(0, 0), QList<VTLFileTransferTreeElementPtr>{added});
            model->refresh_children(model->index(1, 0), QList<VTLFileTransferTreeElementPtr>{twin});
        } else {
            model->add_child(model->index(0, 0), added);
            model->add_child(model->index(1, 0), twin);
        }
        const QModelIndex added_row = model->index(0, 0, model->index(0, 0));
        const QModelIndex twin_row = model->index(0, 0, model->index(1, 0));
        QCOMPARE(model->find_by_file_path("/data/new.csv"), added_row);
        QCOMPARE(model->find_by_file_path("/data/big.parquet"), twin_row);
        QCOMPARE(model->find_by_file_path("/data/a.csv"), model->index(0, 0));

        QSignalSpy changes(model.get(), &QAbstractItemModel::dataChanged);
        model->increment_completed_size("/data/new.csv", 25);
        model->increment_completed_size("/data/big.parquet", 50);
        QCOMPARE(added->completed_size, 25);
        QCOMPARE(twin->completed_size, 50);
        QCOMPARE(files[2]->completed_size, 0);
        QCOMPARE(changes.count(), 2);
        QCOMPARE(changes.at(0).at(0).toModelIndex(), added_row.siblingAtColumn(M::COLUMN_INDEX_COMPLETED_PERCENTAGE));
        QCOMPARE(changes.at(1).at(0).toModelIndex(), twin_row.siblingAtColumn(M::COLUMN_INDEX_COMPLETED_PERCENTAGE));
    }

    void child_elements_become_child_rows()
    {
        auto child = std::make_shared<VTLFileTransferTreeElement>("/d/x", 10, 0.0);
        auto parent = std::make_shared<VTLFileTransferTreeElement>("/d", 0, 0.0, QList<VTLFileTransferTreeElementPtr>{child});
        tester.reset();
        model = M::create({parent});
        tester = std::make_unique<QAbstractItemModelTester>(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->rowCount(model->index(0, 0)), 1);
        QCOMPARE(model->find_by_file_path("/d/x"), model->index(0, 0, model->index(0, 0)));
        // Only top-level files count for completion.
        QVERIFY(model->all_completed());
        // A child row takes increments, but a reset of the counters clears only the top level.
        model->increment_completed_size("/d/x", 4);
        QCOMPARE(child->completed_size, 4);
        model->reset_file_transfer_rates();
        QCOMPARE(child->completed_size, 4);
        QVERIFY(model->all_completed());
    }
};

QTEST_MAIN(TestFileTransferTreeModel)
#include "tst_file_transfer_tree_model.moc"
