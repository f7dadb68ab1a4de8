// The tree framework, driven through the directory family: building, navigation, lazy
// filling of a folder, insertion, deletion, look-ups by uuid and key, and repaint requests.
#include "glyphstore/icon_manager.h"
#include "hierarchy_models/vtl_directory_tree_model.h"
#include "hierarchy_models/vtl_directory_tree_node.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

using namespace vantrel;

namespace {

// Without a size the cell texts and look-ups still work, so most tests leave it out. The element
// is marked as not loaded, which has no effect on a plain file.
VTLDirectoryTreeElementPtr file(const QString &name, const QString &key, std::optional<int64_t> size = std::nullopt)
{
    return std::make_shared<VTLDirectoryTreeElement>(name, key, QString(), size, false, std::nullopt,
                                                     QList<VTLDirectoryTreeElementPtr>(), false);
}

// The children and the loaded flag are independent: data/ below is given a placeholder child
// together with false, the state of a folder not listed yet.
VTLDirectoryTreeElementPtr folder(const QString &name, const QString &key, QList<VTLDirectoryTreeElementPtr> children,
                                  bool loaded)
{
    return std::make_shared<VTLDirectoryTreeElement>(name, key, QString(), std::nullopt, true, std::nullopt,
                                                     std::move(children), loaded);
}

// The cast holds only for indexes of a directory model, whose nodes are of this type. An invalid
// index gives null. The pointer is borrowed: the node shares ownership of the element, so do not
// keep it beyond the node's life.
const VTLDirectoryTreeElement *element_at(const QModelIndex &index)
{
    auto *node = static_cast<VTLDirectoryTreeNode *>(TreeModel::get_node(index));
    return node ? node->ref.get() : nullptr;
}

}  // namespace

// init() and cleanup() run around each test function and each of its data rows, so a test may
// delete rows or change elements freely. The elements are shared between the listing and the
// model, which lets the tests compare them by address.
class TestTreeModel : public QObject {
    Q_OBJECT

    // data/ (not listed yet), docs/ with two files, notes.txt, run.sh
    QList<VTLDirectoryTreeElementPtr> listing;
    // Has to outlive the tester declared after it; cleanup() keeps the same order explicitly.
    std::unique_ptr<VTLDirectoryTreeModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;

private Q_SLOTS:
    void init()
    {
        // Between them the four rows cover an unlisted folder, a filled one, and two plain files.
        // The last key contains "##", the separator used in the search text, to catch a look-up
        // that would split there.
        listing = {
            folder("data", "data/", {VTLDirectoryTreeElement::dummy_element()}, false),
            folder("docs", "docs/", {file("a.csv", "docs/a.csv", 10), file("b.py", "docs/b.py", 20)}, true),
            file("notes.txt", "notes.txt", 512),
            file("run.sh", "x##run.sh"),
        };
        model = VTLDirectoryTreeModel::create(listing);
        tester = std::make_unique<QAbstractItemModelTester>(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    void cleanup()
    {
        // The tester is connected to the model and must be gone before it.
        tester.reset();
        model.reset();
    }

    void builds_every_node_with_rows_and_parents()
    {
        QCOMPARE(model->rowCount(), 4);
        QCOMPARE(model->columnCount(), 4);
        const QModelIndex docs = model->index(1, 0);
        QCOMPARE(model->rowCount(docs), 2);
        // The unlisted folder already has a row, its placeholder, so a view can offer to expand
        // it.
        QCOMPARE(model->rowCount(model->index(0, 0)), 1);
        // Only column 0 of a folder row has children (a child's parent index is in column 0).
        QCOMPARE(model->rowCount(model->index(1, 2)), 0);
        QCOMPARE(model->data(model->index(0, 0, model->index(0, 0))).toString(), QString("Loading..."));
        // Asked for in column 2 on purpose: the parent must still come back in column 0, or it
        // would differ from the docs index that the children hang under.
        const QModelIndex b = model->index(1, 2, docs);
        QCOMPARE(element_at(b)->name, QString("b.py"));
        QCOMPARE(model->parent(b), docs);
        QCOMPARE(model->parent(b).column(), 0);
        QVERIFY(!model->parent(docs).isValid());
        QVERIFY(!model->parent(QModelIndex()).isValid());
        QVERIFY(model->hasChildren(docs));
        QVERIFY(!model->hasChildren(model->index(2, 0)));
        // Every column of a row carries the same node.
        QCOMPARE(TreeModel::get_node(model->index(2, 3)), TreeModel::get_node(model->index(2, 0)));
        QCOMPARE(TreeModel::get_node(QModelIndex()), nullptr);
        // Each node stores its own row and a plain pointer to its parent, which is owned by the
        // list above it. Both have to be kept up to date whenever rows are added or removed.
        QCOMPARE(model->rootNodes[1]->sub_nodes[1]->row, 1);
        QCOMPARE(model->rootNodes[1]->sub_nodes[1]->parent, model->rootNodes[1].get());
        // Each element has its own random version-4 uuid in canonical lower-case form.
        static const QRegularExpression canonical(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        // The 4 opening the third group marks the version, and one of 8, 9, a or b opening the
        // fourth marks the variant.
        QVERIFY2(canonical.match(listing[0]->uuid).hasMatch(), qPrintable(listing[0]->uuid));
        QVERIFY(listing[0]->uuid != listing[1]->uuid);
    }

    void index_out_of_range_is_invalid_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("under_docs");
        // Rows are 0 to 3, so 4 is the first one outside.
        QTest::newRow("root row past the end") << 4 << 0 << false;
        QTest::newRow("negative root row") << -1 << 0 << false;
        QTest::newRow("column past the end") << 0 << 4 << false;
        // docs has two children. Row 5 would be outside the top level as well, so the answer does
        // not hinge on which list is measured.
        QTest::newRow("child row past the end") << 5 << 0 << true;
        QTest::newRow("child column past the end") << 0 << 7 << true;
    }
    void index_out_of_range_is_invalid()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(bool, under_docs);
        const QModelIndex parent = under_docs ? model->index(1, 0) : QModelIndex();
        QVERIFY(!model->index(row, column, parent).isValid());
    }

    // Follows the course of a folder being opened: look up its row, mark it as loaded, then swap
    // the placeholder for the real children. Views must see this as removed and inserted rows, not
    // as a reset.
    void refresh_children_fills_an_opened_folder_and_keeps_the_tree_expanded()
    {
        // A local view on the model, destroyed at the end of the test and thus before cleanup()
        // deletes the model.
        QTreeView view;
        view.setModel(model.get());
        view.expand(model->index(0, 0));
        view.expand(model->index(1, 0));

        // Looking the row up by uuid works even if rows have moved since the folder was opened,
        // which a remembered row number would not survive.
        const QModelIndex data_index = model->find_by_uuid(listing[0]->uuid);
        QCOMPARE(data_index, model->index(0, 0));
        QVERIFY(listing[0]->needs_load());
        // Set here by hand: the flag lives in the element, and needs_load() turns false before the
        // children have been exchanged.
        listing[0]->children_loaded = true;
        QVERIFY(!listing[0]->needs_load());

        QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
        const QList<VTLDirectoryTreeElementPtr> fresh = {file("x.csv", "data/x.csv"), file("y.csv", "data/y.csv"),
                                                         folder("z", "data/z/", {}, true)};
        model->refresh_children(data_index, fresh);

        // A reset would make the tree view forget which rows are expanded, so none may be sent.
        QCOMPARE(reset.count(), 0);
        // One signal for the old rows and one for the new: the placeholder leaves as rows 0 to 0,
        // then the three children arrive together as rows 0 to 2.
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed[0][0].value<QModelIndex>(), data_index);
        QCOMPARE(removed[0][1].toInt(), 0);
        QCOMPARE(removed[0][2].toInt(), 0);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted[0][1].toInt(), 0);
        QCOMPARE(inserted[0][2].toInt(), 2);
        QCOMPARE(model->rowCount(data_index), 3);
        for (int r = 0; r < 3; ++r) {
            QCOMPARE(element_at(model->index(r, 0, data_index)), fresh[r].get());
            QCOMPARE(model->rootNodes[0]->sub_nodes[size_t(r)]->row, r);
        }
        QVERIFY(view.isExpanded(model->index(0, 0)));
        QVERIFY(view.isExpanded(model->index(1, 0)));
        // The element keeps its own list: only the node tree shows the new children.
        QCOMPARE(listing[0]->sub_elements.size(), 1);

        // An empty list is a valid result, for a folder with nothing in it: the three rows go and
        // none, not even a placeholder, takes their place.
        model->refresh_children(data_index, QList<VTLDirectoryTreeElementPtr>());
        QCOMPARE(model->rowCount(data_index), 0);
    }

    void add_child_appends_a_row()
    {
        const QModelIndex docs = model->index(1, 0);
        QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
        const auto extra = file("c.ipynb", "docs/c.ipynb");
        model->add_child(docs, extra);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted[0][0].value<QModelIndex>(), docs);
        // docs has children 0 and 1, so the new one is announced as first and last row 2.
        QCOMPARE(inserted[0][1].toInt(), 2);
        QCOMPARE(inserted[0][2].toInt(), 2);
        QCOMPARE(model->rowCount(docs), 3);
        QCOMPARE(model->rootNodes[1]->sub_nodes[2]->row, 2);
        QCOMPARE(element_at(model->index(2, 0, docs)), extra.get());
        // Still the two original files: like refresh_children(), adding a row changes the node
        // tree and leaves the element's own list alone.
        QCOMPARE(listing[1]->sub_elements.size(), 2);
    }

    // After a removal the stored row numbers of the later siblings must move down by one, since
    // parent indexes are formed from them. Covered are the first top-level row, a child and a
    // middle row.
    void delete_node_removes_the_row_and_renumbers_the_siblings()
    {
        QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
        model->delete_node(model->index(0, 0));
        QCOMPARE(removed.count(), 1);
        // An invalid parent in the signal stands for the top level.
        QVERIFY(!removed[0][0].value<QModelIndex>().isValid());
        QCOMPARE(removed[0][1].toInt(), 0);
        QCOMPARE(removed[0][2].toInt(), 0);
        QCOMPARE(model->rowCount(), 3);
        // The former rows 1, 2 and 3 must now store 0, 1 and 2.
        for (int r = 0; r < 3; ++r)
            QCOMPARE(model->rootNodes[size_t(r)]->row, r);

        // docs moved up to row 0, so its children name row 0 as their parent's row.
        const QModelIndex docs = model->index(0, 0);
        // Fetched anew after the deletion, because a plain QModelIndex is not adjusted when rows
        // move.
        QCOMPARE(element_at(docs)->name, QString("docs"));
        const QModelIndex child = model->index(1, 0, docs);
        QCOMPARE(model->parent(child).row(), 0);
        QCOMPARE(model->parent(child), docs);

        // A child of a folder.
        model->delete_node(model->index(0, 0, docs));
        QCOMPARE(model->rowCount(docs), 1);
        QCOMPARE(element_at(model->index(0, 0, docs))->name, QString("b.py"));
        QCOMPARE(model->rootNodes[0]->sub_nodes[0]->row, 0);

        // The middle one of three top-level rows.
        removed.clear();
        // The rows are now docs, notes.txt and run.sh. Removing row 1 takes out notes.txt, and
        // run.sh moves up from 2 to 1.
        model->delete_node(model->index(1, 0));
        QCOMPARE(removed.count(), 1);
        QVERIFY(!removed[0][0].value<QModelIndex>().isValid());
        QCOMPARE(removed[0][1].toInt(), 1);
        QCOMPARE(removed[0][2].toInt(), 1);
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(element_at(model->index(1, 0))->name, QString("run.sh"));

        // An invalid index names no row, so the call has to leave both remaining rows in place.
        model->delete_node(QModelIndex());
        QCOMPARE(model->rowCount(), 2);
    }

    void find_by_uuid_data()
    {
        QTest::addColumn<int>("which");  // element to look for, -1 for none
        QTest::addColumn<QString>("how");
        QTest::newRow("whole uuid") << 2 << "whole";
        QTest::newRow("first 8 characters") << 3 << "prefix";
        QTest::newRow("upper case") << 1 << "upper";
        QTest::newRow("child row") << 10 << "whole";
        QTest::newRow("no element") << -1 << "none";
    }
    void find_by_uuid()
    {
        QFETCH(int, which);
        QFETCH(QString, how);
        // The value 10 is not a position in the listing but stands for b.py, the second child of
        // docs, so that a nested row is searched for too.
        const VTLDirectoryTreeElementPtr target = which == 10 ? listing[1]->sub_elements[1] : which >= 0 ? listing[which] : nullptr;
        // Well formed but belonging to no element, so the miss is due to the search and not to the
        // shape of the text.
        QString text = target ? target->uuid : QStringLiteral("ffffffff-0000-4000-8000-000000000000");
        // Eight characters are the first group of the uuid; a shortened form is enough to find the
        // row.
        if (how == "prefix")
            text = text.left(8);
        else if (how == "upper")
            text = text.toUpper();
        const QModelIndex hit = model->find_by_uuid(text);
        if (!target) {
            QVERIFY(!hit.isValid());
            return;
        }
        QVERIFY(hit.isValid());
        QCOMPARE(element_at(hit), target.get());
    }

    void find_by_key_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("found_name");  // empty: no row
        QTest::newRow("top-level file") << "notes.txt" << "notes.txt";
        QTest::newRow("file in a folder") << "docs/b.py" << "b.py";
        QTest::newRow("folder") << "docs/" << "docs";
        QTest::newRow("other letter case") << "DOCS/B.PY" << "b.py";
        // Matches the end of the key x##run.sh, and even the row's name, but a key has to be
        // matched whole.
        QTest::newRow("part of a key") << "run.sh" << "";
        QTest::newRow("key with separators") << "x##run.sh" << "run.sh";
        // The placeholder under data/ is the one element with an empty key here. An empty search
        // therefore is not a miss.
        QTest::newRow("empty key finds the placeholder") << "" << "Loading...";
        QTest::newRow("unknown key") << "nothing/here" << "";
    }
    void find_by_key()
    {
        QFETCH(QString, key);
        QFETCH(QString, found_name);
        const QModelIndex hit = model->find_by_key(key);
        QCOMPARE(hit.isValid(), !found_name.isEmpty());
        if (hit.isValid()) {
            QCOMPARE(element_at(hit)->name, found_name);
            QCOMPARE(hit.column(), 0);
        }
    }

    void exact_key_wins_over_another_letter_case()
    {
        // In depth-first order the keys are Sub/, Sub/Data.csv and sub/data.csv, so the nested
        // file comes before the top-level one that differs from it in case alone.
        auto twins = VTLDirectoryTreeModel::create(
            {folder("Sub", "Sub/", {file("Data.csv", "Sub/Data.csv")}, true), file("data.csv", "sub/data.csv")});
        // A miss is turned into a name no element has, so a failed comparison prints readable text
        // instead of following a null pointer.
        const auto found = [&twins](const QString &key) {
            const VTLDirectoryTreeElement *e = element_at(twins->find_by_key(key));
            return e ? e->name : QStringLiteral("(none)");
        };
        // The nested Sub/Data.csv is met first and matches without regard to case, but the exact
        // key further on wins.
        QCOMPARE(found("sub/data.csv"), QString("data.csv"));
        QCOMPARE(found("Sub/Data.csv"), QString("Data.csv"));
        // Neither is exact: the first in depth-first order.
        QCOMPARE(found("SUB/DATA.CSV"), QString("Data.csv"));
    }

    void look_ups_on_an_empty_model_miss()
    {
        auto empty = VTLDirectoryTreeModel::create({});
        QAbstractItemModelTester check(empty.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(empty->rowCount(), 0);
        // A genuine uuid, but of an element in the other model: look-ups must stay within their
        // own rows.
        QVERIFY(!empty->find_by_uuid(listing[0]->uuid).isValid());
        QVERIFY(!empty->find_by_key("docs/").isValid());
        // The titles belong to the model, not to its rows, and are there without any.
        QCOMPARE(empty->headerData(3, Qt::Horizontal).toString(), QString("Total Rows"));
    }

    void reset_data_repaints_everything_once()
    {
        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
        // Changed behind the model's back, as no signal follows from writing to an element. The
        // views learn of it through reset_data().
        listing[2]->total_rows = 523;
        model->reset_data();
        QCOMPARE(changed.count(), 1);
        // A single range from the first cell to the last, row 3 and column 3, covers all top-level
        // rows. Such a range spans the rows of one parent, so the children of docs lie outside it.
        QCOMPARE(changed[0][0].value<QModelIndex>(), model->index(0, 0));
        QCOMPARE(changed[0][1].value<QModelIndex>(), model->index(3, 3));
        QCOMPARE(model->data(model->index(2, 3)).toString(), QString("523"));
    }
};

// The tree view used above is a widget and needs the application object this macro creates.
QTEST_MAIN(TestTreeModel)
#include "tst_tree_model.moc"
