// The worksheet file: the binary frame form of every column type, the document, and the
// answers to damaged, foreign and newer files.

#include "step_test_util.h"

#include "vantrelcore/worksheet/frame_codec.h"
#include "vantrelcore/worksheet/worksheet_file.h"

#include <QDataStream>
#include <QTemporaryDir>
#include <QtTest>

#include <zip.h>

using namespace vantrelcore;
using steptest::NA;
using steptest::col;
using steptest::frame;

namespace {

DataFramePtr every_type()
{
    const QDateTime t1(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC);
    return frame({
        {QStringLiteral("i64"), col({1, NA, -3})},
        {QStringLiteral("i8"), col({1, 2, NA}, DType::INT8)},
        {QStringLiteral("u64"), Column::from_uint64({1, 18446744073709551615ull, 0}, {1, 1, 0})},
        {QStringLiteral("f64"), col({1.5, NA, -0.25})},
        {QStringLiteral("f32"), col({1.5, 2.0, NA}, DType::FLOAT32)},
        {QStringLiteral("b"), col({true, NA, false})},
        {QStringLiteral("text"), col({QStringLiteral("a, \"b\""), NA, QStringLiteral("ünï\ncode")})},
        {QStringLiteral("dt"), col({t1, NA, t1.addDays(1)})},
        {QStringLiteral("cat"), Column::from_category({0, -1, 1}, col({QStringLiteral("x"), QStringLiteral("y")}))},
    });
}

// Saved data of one int64 column whose validity array declares `declared` entries and
// holds none of them.
QByteArray declaring_array(quint64 declared)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint16 order_marker = 0x0102;
    out << quint32(0x56544c46) << quint32(1);
    out.writeRawData(reinterpret_cast<const char *>(&order_marker), 2);
    out << qint32(1) << qint64(0) << QStringLiteral("a") << dtype_name(DType::INT64) << qint64(0) << declared;
    return bytes;
}

void write_zip(const QString &path, const QList<QPair<QString, QByteArray>> &members)
{
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    QVERIFY(z);
    for (const auto &m : members) {
        zip_source_t *src = zip_source_buffer(z, m.second.constData(), zip_uint64_t(m.second.size()), 0);
        QVERIFY(zip_file_add(z, m.first.toUtf8().constData(), src, ZIP_FL_OVERWRITE) >= 0);
    }
    QCOMPARE(zip_close(z), 0);
}

}  // namespace

class TestWsFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void codec_round_trip_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("every type") << 0;
        QTest::newRow("a slice of it") << 1;
        QTest::newRow("no rows") << 2;
        QTest::newRow("no columns") << 3;
    }

    void codec_round_trip()
    {
        QFETCH(int, which);
        DataFramePtr df = every_type();
        if (which == 1)
            df = df->slice(1, 2);
        else if (which == 2)
            df = df->head(0);
        else if (which == 3)
            df = DataFrame::empty();
        const DataFramePtr back = FrameCodec::decode(FrameCodec::encode(*df));
        QVERIFY(back->equals(*df));
        QCOMPARE(back->type_names(), df->type_names());
    }

    void codec_refuses_damage_data()
    {
        QTest::addColumn<int>("cut");
        QTest::newRow("empty") << 0;
        QTest::newRow("header only") << 12;
        QTest::newRow("half") << -2;
        QTest::newRow("one byte short") << -1;
    }

    void codec_refuses_damage()
    {
        QFETCH(int, cut);
        QByteArray bytes = FrameCodec::encode(*every_type());
        bytes = cut == -2 ? bytes.left(bytes.size() / 2) : cut == -1 ? bytes.left(bytes.size() - 1) : bytes.left(cut);
        QVERIFY_THROWS_EXCEPTION(VTLError, FrameCodec::decode(bytes));
    }

    // A declared length is checked against the bytes present before anything is allocated.
    void codec_refuses_lengths_beyond_the_data_data()
    {
        QTest::addColumn<quint64>("declared");
        QTest::newRow("4 GB") << (quint64(1) << 32);
        QTest::newRow("beyond memory") << (quint64(1) << 39);
        QTest::newRow("one more than present") << quint64(1);
    }
    void codec_refuses_lengths_beyond_the_data()
    {
        QFETCH(quint64, declared);
        try {
            FrameCodec::decode(declaring_array(declared));
            QFAIL("damaged data was read");
        } catch (const VTLError &e) {
            // Refused by the check, not by a failed allocation.
            QCOMPARE(e.message(), QStringLiteral("The saved data is damaged"));
        }
    }

    // A tiny archive whose document unpacks to far more than a document ever holds.
    void document_bomb_refused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bomb") + CoreDef::APP_FILE_TYPE);
        const QByteArray doc = "{\"format\": \"" + WorksheetFile::FORMAT_NAME.toUtf8() + "\", \"format_version\": 1"
            + QByteArray(80 << 20, ' ') + "}";
        write_zip(path, {{WorksheetFile::DOC_ENTRY, doc}});
        QVERIFY(QFileInfo(path).size() < (1 << 20));
        try {
            WorksheetFile::read(path);
            QFAIL("the document was read");
        } catch (const VTLError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("would unpack to 80 MB")), qPrintable(e.message()));
        }
    }

    void document_round_trip()
    {
        QTemporaryDir dir;
        WorksheetFileContent c;
        c.ws_uuid = QStringLiteral("u-1");
        c.name = QStringLiteral("sales");
        c.source_conn_conf = {{QStringLiteral("conn_type"), QStringLiteral("LOCAL_FILE")}, {QStringLiteral("file_path"), QStringLiteral("/x.csv")}};
        c.sampling_settings.sampling_technique = QStringLiteral("Top");
        c.sampling_settings.sample_size_app = 7;
        c.step_dicts = Step::list_to_dicts({Step(StepType::SORT, {{StepParam::COLUMN_LIST, QStringList{QStringLiteral("a")}},
                                                                   {StepParam::ASCENDING_LIST, QVariantList{false}}})});
        ColViewStat v;
        v.col_name = QStringLiteral("a");
        v.is_hidden = true;
        v.width = 321;
        c.col_view_stat_list << v;
        c.activity_log_list << ActivityLog{ActivityLog::TYPE_COMMENT, QStringLiteral("note"), QStringLiteral("ann"),
                                           QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6), Qt::UTC)};
        const QString path = dir.filePath(QStringLiteral("doc") + CoreDef::APP_FILE_TYPE);
        WorksheetFile::write(path, c);
        WorksheetFileContent back = WorksheetFile::read(path);
        QCOMPARE(back.ws_uuid, c.ws_uuid);
        QCOMPARE(back.name, c.name);
        QCOMPARE(back.source_conn_conf, c.source_conn_conf);
        QCOMPARE(back.sampling_settings, c.sampling_settings);
        QCOMPARE(Step::list_from_dicts(back.step_dicts), Step::list_from_dicts(c.step_dicts));
        QCOMPARE(back.col_view_stat_list.size(), 1);
        QCOMPARE(back.col_view_stat_list[0].width, 321);
        QVERIFY(back.col_view_stat_list[0].is_hidden);
        QCOMPARE(back.activity_log_list, c.activity_log_list);
        QVERIFY(!back.df);

        c.df = every_type();
        c.original_df = every_type()->head(1);
        WorksheetFile::write(path, c);
        back = WorksheetFile::read(path);
        QVERIFY(back.df->equals(*c.df));
        QVERIFY(back.original_df->equals(*c.original_df));
    }

    void write_into_missing_folder_fails()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("no/such/folder/x") + CoreDef::APP_FILE_TYPE);
        QVERIFY_THROWS_EXCEPTION(VTLError, WorksheetFile::write(path, WorksheetFileContent()));
        QVERIFY(!QFileInfo::exists(path));
    }

    void damaged_data_entry()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("d") + CoreDef::APP_FILE_TYPE);
        WorksheetFileContent c;
        c.df = every_type();
        WorksheetFile::write(path, c);
        // Cut the archive short: its directory at the end is gone.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QByteArray bytes = f.readAll();
        f.resize(bytes.size() / 2);
        f.close();
        try {
            WorksheetFile::read(path);
            QFAIL("a damaged file was read");
        } catch (const VTLError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("damaged")), qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestWsFile)
#include "tst_wsfile.moc"
