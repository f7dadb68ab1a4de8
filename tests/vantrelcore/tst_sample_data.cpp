// The sample data shipped in the supporting files: every local kind reads through the local
// engine with a few thousand rows, mixed types and some missing values, and the SQLite database
// opens with its tables.
#include <QtTest>

#include <QSqlDatabase>
#include <QSqlQuery>

#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/io/file_reader.h"

using namespace vantrelcore;

// Reads each sample file through FileReader and requires a minimum of rows, at least five columns
// and at least one missing cell in the table as a whole. The SQLite file is opened directly with
// Qt's SQL driver instead. Both tests build their paths from samples_dir, which a compile-time
// macro roots in the source tree.
static const QString samples_dir = QStringLiteral(VANTREL_TEST_DATA_DIR "/../../vantrel/launcher/supporting_files/samples/data/");

class TestSampleData : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void every_local_kind_reads_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("min_rows");
        QTest::newRow("csv") << "customer_orders.csv" << 2000;
        QTest::newRow("tsv") << "customers.tsv" << 2000;
        QTest::newRow("json") << "sensor_readings.json" << 2000;
        QTest::newRow("xlsx") << "product_sales.xlsx" << 2000;
    }
    void every_local_kind_reads()
    {
        QFETCH(QString, file);
        QFETCH(int, min_rows);
        const DataFramePtr df = FileReader::read(samples_dir + file);
        QVERIFY(df->row_count() >= min_rows);
        QVERIFY(df->column_names().size() >= 5);
        int64_t missing = 0;
        for (const QString &name : df->column_names())
            missing += df->column(name)->null_count();
        QVERIFY2(missing > 0, qPrintable(file));
    }

    void the_database_has_its_tables()
    {
        {
            // The block makes db and query go out of scope before removeDatabase, which must not
            // run while objects still use the connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("samples"));
            db.setDatabaseName(samples_dir + QStringLiteral("retail.sqlite"));
            // Connection options take effect on opening, so they are set before open().
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            QVERIFY(db.open());
            QSqlQuery query(QStringLiteral("SELECT COUNT(*), COUNT(rating) FROM orders"), db);
            QVERIFY(query.next());
            QVERIFY(query.value(0).toInt() >= 2000);
            // COUNT(*) counts every order and COUNT(rating) skips NULL, so a smaller second number
            // means that some ratings are missing.
            QVERIFY(query.value(1).toInt() < query.value(0).toInt());
            QVERIFY(db.tables().contains(QStringLiteral("customers")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("samples"));
    }
};

QTEST_GUILESS_MAIN(TestSampleData)
#include "tst_sample_data.moc"
