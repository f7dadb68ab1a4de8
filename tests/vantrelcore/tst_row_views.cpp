// Row selections kept as views over their source columns: every way of reading a view gives
// what a copied selection gives, views of views pick from the first source, and the copy a
// view makes on first bulk access is made once even when several threads ask at once.
#include <QtTest>
#include <cmath>
#include <thread>

#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/frame/dense_columns.h"
#include "vantrelcore/frame/value_format.h"

using namespace vantrelcore;

namespace {
// Selects rows from one small column per storage kind in two ways and checks that both read the
// same. Column::take_all gives views, Column::take gives dense copies, and a position of -1 in
// either list asks for a missing cell. compare_cells reads both through the per-row accessors,
// while cell_from_arrays reads the typed arrays that a view fills by copying. The later tests use
// columns too large to check by hand, so they compute the expected cell of each row from the
// position lists. Each test builds its own columns, so no state passes between them.
constexpr int64_t NS_PER_DAY = 86400LL * 1000000000LL;

// One column of every storage kind, with missing values in each.
std::vector<ColumnPtr> source_columns()
{
    // The second list marks present cells with 1 and missing ones with 0. The order of the columns
    // matters: typed_arrays_of_a_view picks them by index, such as 2 for the doubles, 4 for the
    // texts and 6 for the categories. Every column has six rows, so one position list fits them
    // all.
    return {Column::from_int64({1, 2, 3, 4, 5, 6}, {1, 1, 0, 1, 1, 1}),
            Column::from_int64({10, 20, 30, 40, 50, 60}, {}, DType::INT16),
            Column::from_double({12.5, 0.1, 3.0, 0, -1.5, 7}, {1, 1, 1, 0, 1, 1}),
            Column::from_bool({1, 0, 1, 0, 1, 1}, {1, 1, 0, 1, 1, 1}),
            Column::from_strings({"a", "", "ccc", "Zürich", "e", "f"}, {1, 1, 0, 1, 1, 1}),
            Column::from_datetime_ns({ValueFormat::days_from_civil(2021, 3, 4) * NS_PER_DAY, 0, 0, -1, 5, 6},
                                     {1, 0, 1, 1, 1, 1}),
            Column::from_category({1, 0, -1, 1, 0, 0}, Column::from_strings({"low", "high"})),
            // A slice as the source: positions count from the slice's start.
            Column::from_strings({"x0", "x1", "x2", "x3", "x4", "x5", "x6", "x7"})->slice(2, 6)};
}

// Compares two columns row by row through the accessors, so the view need not copy anything out to
// be read. The QtTest macros return from this helper only: after a failure the test is marked as
// failed, but the caller's loop goes on with its next column.
void compare_cells(const Column &view, const Column &copy, const QString &where)
{
    // Sizes are compared first because the loop runs to view.size() and uses the same index on the
    // copy.
    QCOMPARE(view.size(), copy.size());
    QCOMPARE(view.type_name(), copy.type_name());
    QVERIFY2(view.null_count() == copy.null_count(), qPrintable(where));
    for (int64_t r = 0; r < view.size(); ++r) {
        const QString at = QStringLiteral("%1 row %2").arg(where).arg(r);
        QVERIFY2(view.is_null(r) == copy.is_null(r), qPrintable(at));
        QVERIFY2(view.text(r) == copy.text(r), qPrintable(at));
        QVERIFY2(view.variant(r) == copy.variant(r), qPrintable(at));
        if (view.dtype() == DType::OBJECT)
            QVERIFY2(view.text_at(r) == copy.text_at(r), qPrintable(at));
        // as_double throws on text columns, so it is called for numeric types alone.
        if (dtype_is_numeric(view.dtype())) {
            const double a = view.as_double(r), b = copy.as_double(r);
            // NaN is unequal to itself, so two missing floats need the isnan pair to count as the
            // same.
            QVERIFY2((std::isnan(a) && std::isnan(b)) || a == b, qPrintable(at));
        }
    }
}
// Value k of a column as read from its typed arrays (a view's copy), "null" when missing.
std::string cell_from_arrays(const Column &c, int64_t k)
{
    const size_t i = size_t(k);
    // An empty validity array means that the column has no mask. That does not rule out missing
    // cells: floats mark them with NaN and categories with a negative code, which the switch below
    // checks.
    const auto valid = c.validity();
    if (!valid.empty() && !valid[i])
        return "null";
    switch (c.dtype()) {
    // std::to_string prints six decimals, which is exact for the quarter steps of the large test:
    // 12.25 becomes "12.250000".
    case DType::FLOAT64: return std::isnan(c.double_data()[i]) ? "null" : std::to_string(c.double_data()[i]);
    case DType::BOOL: return std::to_string(c.bool_data()[i]);
    case DType::CATEGORY: return c.codes()[i] < 0 ? "null" : std::to_string(c.codes()[i]);
    case DType::OBJECT: {
        // Text i runs from offsets[i] up to offsets[i + 1], so there is one more offset than there
        // are rows and an empty text has two equal offsets.
        const auto offsets = c.text_offsets();
        return std::string(c.text_buffer().substr(size_t(offsets[i]), size_t(offsets[i + 1] - offsets[i])));
    }
    default: return std::to_string(c.int64_data()[i]);
    }
}
}  // namespace

// QtTest runs each private slot as a test, and a slot whose name ends in _data fills the table for
// the slot named without that ending.
class TestRowViews : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void view_reads_like_a_copy_data()
    {
        QTest::addColumn<QList<qint64>>("rows");
        // No row set in this table may be 0 to 5 in order: take_all then hands back the source
        // columns themselves and the is_view check fails.
        QTest::newRow("reversed") << QList<qint64>{5, 4, 3, 2, 1, 0};
        QTest::newRow("some, repeated") << QList<qint64>{3, 3, 0};
        QTest::newRow("with missing rows") << QList<qint64>{-1, 2, -1, 4};
        QTest::newRow("none") << QList<qint64>{};
        QTest::newRow("only missing") << QList<qint64>{-1, -1};
    }

    void view_reads_like_a_copy()
    {
        QFETCH(QList<qint64>, rows);
        // qint64 and int64_t can be different types of the same width, so the list is copied
        // element by element.
        const std::vector<int64_t> picks(rows.begin(), rows.end());
        const std::vector<ColumnPtr> sources = source_columns();
        const std::vector<ColumnPtr> views = Column::take_all(sources, picks);
        QCOMPARE(views.size(), sources.size());
        for (size_t c = 0; c < sources.size(); ++c) {
            const ColumnPtr copy = sources[c]->take(picks);
            const QString where = QStringLiteral("column %1 (%2)").arg(c).arg(sources[c]->type_name());
            QVERIFY2(views[c]->is_view(), qPrintable(where));
            QVERIFY2(!copy->is_view(), qPrintable(where));
            compare_cells(*views[c], *copy, where);
            // Slices of a view, a copy taken from a view and the view's own copy.
            compare_cells(*views[c]->slice(1, 2), *copy->slice(1, 2), where + QStringLiteral(" slice"));
            // With no rows picked, position 0 does not exist and take would throw. Otherwise the
            // last row and the first are taken: for picks 3, 3, 0 the list is {2, 0}, which leads
            // to source rows 0 and 3.
            if (!picks.empty()) {
                const std::vector<int64_t> again{int64_t(picks.size()) - 1, 0};
                compare_cells(*views[c]->take(again), *copy->take(again), where + QStringLiteral(" take"));
                // take gives a dense column even when it is called on a view.
                QVERIFY(!views[c]->take(again)->is_view());
            }
            // Equality is checked in both directions, since either side may be the view.
            QVERIFY2(views[c]->equals(*copy), qPrintable(where));
            QVERIFY2(copy->equals(*views[c]), qPrintable(where));
            // decode_category is called on every column, category or not, and has to give equal
            // results for a view and a copy.
            QVERIFY2(views[c]->decode_category()->equals(*copy->decode_category()), qPrintable(where));
        }
    }

    void typed_arrays_of_a_view()
    {
        const std::vector<int64_t> picks{4, -1, 0, 2};
        const std::vector<ColumnPtr> sources = source_columns();
        const std::vector<ColumnPtr> views = Column::take_all(sources, picks);
        // begin and end come from two separate calls. They form one range because the view returns
        // the same copied array each time.
        const std::vector<int64_t> ints(views[0]->int64_data().begin(), views[0]->int64_data().end());
        // Picks 4, -1, 0, 2 give 5, missing, 1, missing. Source row 2 holds a 3 under its missing
        // mark, yet the copy stores 0 there, as it does for the -1.
        QCOMPARE(ints, (std::vector<int64_t>{5, 0, 1, 0}));
        QCOMPARE(std::vector<uint8_t>(views[0]->validity().begin(), views[0]->validity().end()),
                 (std::vector<uint8_t>{1, 0, 1, 0}));
        const auto prices = views[2]->double_data();
        QCOMPARE(prices[0], -1.5);
        QVERIFY(std::isnan(prices[1]));
        QCOMPARE(prices[2], 12.5);
        QVERIFY(views[2]->validity().empty());  // floats mark missing values as NaN
        // The picks give "e", missing, "a", missing. Missing texts add no bytes, so the buffer is
        // "ea" and the offsets 0, 1, 1, 2, 2 repeat at rows 1 and 3.
        QCOMPARE(std::string(views[4]->text_buffer()), std::string("ea"));
        QCOMPARE(std::vector<int64_t>(views[4]->text_offsets().begin(), views[4]->text_offsets().end()),
                 (std::vector<int64_t>{0, 1, 1, 2, 2}));
        // Source codes are 1, 0, -1, 1, 0, 0. A -1 position and a source code of -1 both come out
        // as code -1.
        QCOMPARE(std::vector<int32_t>(views[6]->codes().begin(), views[6]->codes().end()),
                 (std::vector<int32_t>{0, -1, 1, -1}));
        // The pointers are compared, not the contents: a view shares the category list of its
        // source.
        QCOMPARE(views[6]->categories().get(), sources[6]->categories().get());
        // The source slice starts at x2, so position 4 within it is x6.
        QCOMPARE(views[7]->text(0), QStringLiteral("x6"));
        // Asking for the wrong kind of array is refused without copying anything.
        QVERIFY_THROWS_EXCEPTION(FrameError, views[4]->int64_data());
        QVERIFY_THROWS_EXCEPTION(FrameError, views[4]->as_double(0));
        // The view has four rows against six in the source, but it must report more memory; its
        // typed arrays have been copied out by now.
        QVERIFY(views[0]->memory_bytes() > sources[0]->memory_bytes());
    }

    void views_share_positions_and_never_stack()
    {
        const std::vector<ColumnPtr> sources = source_columns();
        const std::vector<ColumnPtr> sorted = Column::take_all(sources, std::vector<int64_t>{5, 4, 3, 2, 1, 0});
        // Position 0 of the reversed view is source row 5 and position 2 is source row 3, so the
        // result must match a direct take of {5, 3, -1}.
        const std::vector<ColumnPtr> filtered = Column::take_all(sorted, std::vector<int64_t>{0, 2, -1});
        for (size_t c = 0; c < sources.size(); ++c) {
            QVERIFY(filtered[c]->is_view());
            compare_cells(*filtered[c], *sources[c]->take(std::vector<int64_t>{5, 3, -1}),
                          QStringLiteral("view of view, column %1").arg(c));
        }
        // A view over the same positions of a slice of a view.
        const std::vector<ColumnPtr> of_slice = Column::take_all({sorted[0]->slice(2, 3)}, std::vector<int64_t>{2, 0});
        // The slice starts at position 2 of the reversed view and holds source rows 3, 2, 1.
        // Positions 2 and 0 within it are therefore rows 1 and 3.
        compare_cells(*of_slice[0], *sources[0]->take(std::vector<int64_t>{1, 3}), QStringLiteral("view of a slice of a view"));
        // Every row in order is no selection at all.
        const std::vector<ColumnPtr> same = Column::take_all(sources, std::vector<int64_t>{0, 1, 2, 3, 4, 5});
        for (size_t c = 0; c < sources.size(); ++c)
            QCOMPARE(same[c].get(), sources[c].get());
    }

    void bad_positions_are_refused()
    {
        const std::vector<ColumnPtr> sources = source_columns();
        // Six rows end at position 5, so 6 is the first position past the end. Below zero only -1
        // has a meaning in a list, and -2 is refused even next to a valid 0.
        QVERIFY_THROWS_EXCEPTION(PositionError, Column::take_all(sources, std::vector<int64_t>{6}));
        QVERIFY_THROWS_EXCEPTION(PositionError, Column::take_all(sources, std::vector<int64_t>{0, -2}));
        const std::vector<ColumnPtr> views = Column::take_all(sources, std::vector<int64_t>{1, 0});
        // Positions are checked against the view's own two rows, although the source has a row 2.
        QVERIFY_THROWS_EXCEPTION(PositionError, Column::take_all(views, std::vector<int64_t>{2}));
        QVERIFY_THROWS_EXCEPTION(PositionError, views[0]->take(std::vector<int64_t>{2}));
        QVERIFY_THROWS_EXCEPTION(PositionError, views[0]->text(2));
        // For text(), -1 counts from the end and does not mean missing as it does in a position
        // list. The last row of the view is source row 0, which holds 1.
        QCOMPARE(views[0]->text(-1), QStringLiteral("1"));
    }

    void first_bulk_access_from_many_threads()
    {
        const int64_t n = 300000;
        std::vector<int64_t> values(static_cast<size_t>(n));
        std::vector<int64_t> picks(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i) {
            values[size_t(i)] = i * 3;
            picks[size_t(i)] = n - 1 - i;
        }
        std::vector<std::string> texts(static_cast<size_t>(n));
        std::vector<uint8_t> present(static_cast<size_t>(n), 1);
        for (int64_t i = 0; i < n; ++i) {
            texts[size_t(i)] = "t" + std::to_string(i % 1000);
            if (i % 7 == 0)
                present[size_t(i)] = 0;
        }
        // This must follow the loop, which would overwrite it. It also gives the integer column,
        // built without a mask, a missing cell in the view.
        picks[10] = -1;
        const std::vector<ColumnPtr> views = Column::take_all(
            {Column::from_int64(std::move(values)), Column::from_strings(texts, present)}, picks);
        const ColumnPtr view = views[0];
        // The vector is sized up front and each thread writes only its own slot, so the writes
        // need no lock.
        std::vector<const int64_t *> seen(8, nullptr);
        std::vector<std::thread> threads;
        for (size_t t = 0; t < seen.size(); ++t)
            threads.emplace_back([&, t] { seen[t] = view->int64_data().data(); });
        // All threads are joined before seen is read, so every pointer has been written by then.
        for (std::thread &t : threads)
            t.join();
        // Equal addresses show that the threads got one shared copy instead of one each.
        for (const int64_t *p : seen)
            QCOMPARE(p, seen[0]);
        QCOMPARE(view->int64_data()[0], (n - 1) * 3);
        QCOMPARE(view->int64_data()[size_t(n - 1)], int64_t(0));
        QCOMPARE(view->validity()[10], uint8_t(0));
        // A large text selection copied out in ranges: every offset and text lands in place.
        const Column &text = *views[1];
        const auto offsets = text.text_offsets();
        const std::string_view buffer = text.text_buffer();
        QCOMPARE(qsizetype(offsets.size()), qsizetype(n + 1));
        for (int64_t k = 0; k < n; ++k) {
            // k = 0 picks row 299999, a multiple of 7 and so missing; k = 1 picks row 299998 and
            // expects "t998".
            const int64_t source = picks[size_t(k)];
            const bool missing = source < 0 || source % 7 == 0;
            const std::string expected = missing ? std::string() : texts[size_t(source)];
            const std::string_view got = buffer.substr(size_t(offsets[size_t(k)]), size_t(offsets[size_t(k) + 1] - offsets[size_t(k)]));
            if (got != expected || text.is_null(k) != missing)
                QFAIL(qPrintable(QStringLiteral("row %1: '%2'").arg(k).arg(QString::fromStdString(std::string(got)))));
        }
    }

    // Large copies write into the arrays of columns freed before them, which still hold old
    // values, and several columns are copied out at once: every value and every missing
    // mark of a view of a view lands where a row-by-row read of the source puts it.
    void large_copies_reuse_freed_memory()
    {
        const int64_t n = 400000;
        const auto make_sources = [n](int64_t seed) {
            std::vector<int64_t> ints(static_cast<size_t>(n));
            std::vector<double> reals(static_cast<size_t>(n));
            std::vector<uint8_t> bools(static_cast<size_t>(n)), present(static_cast<size_t>(n), 1);
            std::vector<int32_t> codes(static_cast<size_t>(n));
            std::vector<std::string> texts(static_cast<size_t>(n));
            for (int64_t i = 0; i < n; ++i) {
                const size_t k = size_t(i);
                ints[k] = i * 7 + seed;
                reals[k] = double(i) / 4 + double(seed);
                bools[k] = uint8_t((i + seed) % 3 == 0);
                // Codes run from -1 to 3: -1 is a missing cell and 0 to 3 index the four
                // categories.
                codes[k] = int32_t((i + seed) % 5) - 1;
                texts[k] = "v" + std::to_string(i % 977 + seed);
                present[k] = uint8_t((i + seed) % 11 != 0);
            }
            // A braced list is evaluated from left to right, so ints is copied into the first
            // column before the second takes it by move.
            return std::vector<ColumnPtr>{Column::from_int64(ints, present), Column::from_int64(std::move(ints)),
                                          Column::from_double(std::move(reals), present), Column::from_bool(std::move(bools), present),
                                          Column::from_strings(texts, present), Column::from_strings(texts),
                                          Column::from_category(std::move(codes), Column::from_strings({"a", "b", "c", "d"}))};
        };
        // Old columns of the same sizes, copied out and freed: their arrays wait for reuse.
        {
            std::vector<int64_t> all(static_cast<size_t>(n));
            for (int64_t i = 0; i < n; ++i)
                all[size_t(i)] = n - 1 - i;
            // Seed 5 gives values, codes and missing marks that differ from those of seed 0 below,
            // so a cell left over from here can show up as a mismatch.
            const std::vector<ColumnPtr> old = Column::take_all(make_sources(5), all);
            make_dense(old);
        }
        const std::vector<ColumnPtr> sources = make_sources(0);
        std::vector<int64_t> outer(static_cast<size_t>(n)), inner(static_cast<size_t>(n) / 2 + 3);
        // 7919 shares no factor with 400000, so outer visits each row exactly once in scattered
        // order. For example, k = 51 gives 403869 % 400000 = 3869.
        for (size_t k = 0; k < outer.size(); ++k)
            outer[k] = int64_t((k * 7919) % outer.size());
        // Every thirteenth entry, starting at 5, is a missing row; the others are scattered
        // positions in the outer view.
        for (size_t k = 0; k < inner.size(); ++k)
            inner[k] = k % 13 == 5 ? -1 : int64_t((k * 104729) % outer.size());
        const std::vector<ColumnPtr> views = Column::take_all(Column::take_all(sources, outer), inner);
        make_dense(views);
        for (size_t c = 0; c < views.size(); ++c) {
            const Column &view = *views[c], &source = *sources[c];
            // A view stays a view after make_dense, which fills its arrays without changing what
            // it is.
            QVERIFY(view.is_view());
            QCOMPARE(view.size(), int64_t(inner.size()));
            int64_t nulls = 0;
            for (size_t k = 0; k < inner.size(); ++k) {
                // Follows both lists by hand: k = 4 gives inner 18916, and outer[18916] is source
                // row 195804, whose integer is 1370628.
                const int64_t row = inner[k] < 0 ? -1 : outer[size_t(inner[k])];
                // The sign is tested first so that -1 is not passed to the source as a row number.
                const bool missing = row < 0 || source.is_null(row);
                nulls += missing;
                const std::string got = cell_from_arrays(view, int64_t(k));
                if (got != (missing ? "null" : cell_from_arrays(source, row)))
                    QFAIL(qPrintable(QStringLiteral("column %1 row %2: '%3'").arg(c).arg(k).arg(QString::fromStdString(got))));
            }
            QCOMPARE(view.null_count(), nulls);
            // inner holds -1 rows, so each view has missing cells. Integer, bool and text views
            // therefore need a mask, even those whose source had none, while floats and categories
            // carry the mark in the value.
            QCOMPARE(view.validity().empty(), view.dtype() == DType::FLOAT64 || view.dtype() == DType::CATEGORY || nulls == 0);
        }
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include below
// supplies the meta-object code for a Q_OBJECT class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestRowViews)
#include "tst_row_views.moc"
