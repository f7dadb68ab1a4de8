// QtTest takes every private slot whose name ends in "_data" as the data table of the slot
// without that suffix, and never runs it as a test. This suite reads the test sources and
// fails for a "_data" slot that has no test slot to feed, or whose body is itself a test:
// such a test would otherwise pass silently without ever running.
#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Unicode letters and digits count too, not just ASCII ones.
bool is_ident(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// The source with comments blanked and every string or character literal replaced by "",
// so that braces, labels and slot names inside them are not taken for code.
QString strip_code(const QString &s)
{
    QString out;
    out.reserve(s.size());
    const qsizetype n = s.size();
    qsizetype i = 0;
    // Called with i on the opening quote. A backslash skips the character after it, so an escaped
    // quote does not end the literal. An unterminated literal stops at the line end, and the
    // newline is left for the main loop. After a trailing backslash i may pass n, which the i < n
    // tests allow for.
    const auto skip_quoted = [&](QChar quote) {
        for (++i; i < n && s[i] != quote && s[i] != u'\n'; ++i) {
            if (s[i] == u'\\')
                ++i;
        }
        if (i < n && s[i] == quote)
            ++i;
        out += QStringLiteral("\"\"");
    };
    while (i < n) {
        const QChar c = s[i];
        if (c == u'/' && i + 1 < n && s[i + 1] == u'/') {
            for (; i < n && s[i] != u'\n'; ++i)
                out += u' ';
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            for (const qsizetype stop = end < 0 ? n : end + 2; i < stop; ++i)
                out += s[i] == u'\n' ? u'\n' : u' ';
        } else if (is_ident(c)) {
            // A whole identifier or number, digit separators included.
            const qsizetype start = i;
            // In a number the quote is a digit separator: 1'000 is taken as one word, where the
            // quote would otherwise open a character literal and swallow code up to the next quote
            // or line end.
            const bool number = c.isDigit();
            for (; i < n && (is_ident(s[i]) || (number && (s[i] == u'\'' || s[i] == u'.'))); ++i) {
            }
            const QString word = s.mid(start, i - start);
            static const QStringList raw_prefixes{QStringLiteral("R"), QStringLiteral("u8R"), QStringLiteral("uR"),
                                                  QStringLiteral("UR"), QStringLiteral("LR")};
            // Only a prefix directly before the quote makes a raw string. With another prefix,
            // such as L, the word is copied and the next turn skips the ordinary literal.
            if (i < n && s[i] == u'"' && raw_prefixes.contains(word)) {
                const qsizetype open = s.indexOf(u'(', i);
                // A raw string ends only at its own delimiter, whatever quotes or backslashes it
                // holds. For R"x(} void c_data() { })x" the text between quote and parenthesis is
                // x, so the search is for )x" and the braces inside are dropped.
                const QString closing = u')' + s.mid(i + 1, open - i - 1) + u'"';
                const qsizetype end = open < 0 ? -1 : s.indexOf(closing, open);
                // With no opening parenthesis or no closing delimiter, the rest of the source is
                // dropped.
                i = end < 0 ? n : end + closing.size();
                out += QStringLiteral("\"\"");
            } else {
                out += word;
            }
        } else if (c == u'"' || c == u'\'') {
            skip_quoted(c);
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// The body between the brace at open and its partner.
QString body_from(const QString &code, qsizetype open)
{
    // The brace at open is counted by the loop itself and brings the depth to 1, so open must
    // point at a brace.
    int depth = 0;
    for (qsizetype k = open; k < code.size(); ++k) {
        if (code[k] == u'{')
            ++depth;
        else if (code[k] == u'}' && --depth == 0)
            return code.mid(open + 1, k - open - 1);
    }
    // Reached when the braces do not balance: everything after the opening brace is taken as the
    // body.
    return code.mid(open + 1);
}

// Filled by test_classes and judged by data_slots_that_never_run, which needs the names to find
// the partner slot and the bodies to tell a table from a test.
struct TestClass {
    QString name;
    QStringList slot_names;             // private slots without arguments, in order
    // Keyed by slot name. A slot whose body was not found has no entry and reads as an empty body.
    QHash<QString, QString> bodies;
};

// Every class and struct of the source with its private slots and their bodies, whether
// written in the class or after it.
QList<TestClass> test_classes(const QString &source)
{
    // The offsets below all refer to this stripped text; they do not fit the source, because
    // literals change length.
    const QString code = strip_code(source);
    // Anchored to the end of the text before a brace, so "class T : public QObject" gives T. The
    // excluded parentheses keep out a function head such as "template <class T> void f()".
    static const QRegularExpression class_head(QStringLiteral(R"(\b(?:class|struct)\s+(\w+)[^;{}()]*$)"));
    // The lookahead rejects a double colon, so a qualified name is not taken for a label.
    static const QRegularExpression label(
        QStringLiteral(R"((?:(public|private|protected)\s*(Q_SLOTS|slots)?|Q_SIGNALS|signals)\s*:(?!:))"));
    // Group 2 is the opening brace; it is captured only when the body follows at once and not for
    // a mere declaration.
    static const QRegularExpression slot(QStringLiteral(R"(void\s+(\w+)\s*\(\s*\)\s*(?:const\s*)?(?:override\s*)?(\{)?)"));
    struct Frame {
        int cls = -1;  // index into classes when this brace opens a class body
        // Kept per brace, so a nested class with its own sections does not change the section of
        // the class around it.
        bool private_slots = false;
        QString slot_body_of;  // the slot whose body this brace opens
        qsizetype open = 0;
    };
    QList<TestClass> classes;
    QList<Frame> stack;
    // Hands the slot's name from the place where its head is matched to the next turn, which
    // handles its opening brace.
    QString pending_slot;
    // Start of the text since the last brace, semicolon or section label; for an opening brace
    // that text is the head to examine.
    qsizetype last = 0;
    for (qsizetype i = 0; i < code.size();) {
        const QChar c = code[i];
        if (c == u'{') {
            Frame frame;
            frame.open = i;
            const QString head_text = code.mid(last, i - last);
            // The plain text search spares the regular expression for the many braces that cannot
            // open a class.
            const QRegularExpressionMatch head = head_text.contains(QLatin1String("class")) || head_text.contains(QLatin1String("struct"))
                ? class_head.match(head_text)
                : QRegularExpressionMatch();
            if (!pending_slot.isEmpty()) {
                frame.slot_body_of = pending_slot;
            } else if (head.hasMatch()) {
                // An index and not a pointer, since appending further classes may move the list's
                // elements.
                frame.cls = int(classes.size());
                classes.append(TestClass());
                classes.last().name = head.captured(1);
            }
            pending_slot.clear();
            stack.append(frame);
            last = ++i;
            continue;
        }
        if (c == u'}' || c == u';') {
            if (c == u'}' && !stack.isEmpty()) {
                const Frame frame = stack.takeLast();
                // Each inner brace pair has pushed and popped a frame of its own, so this is the
                // slot's real closing brace. In "void a() { auto f = [] { if (1) { } }; f(); }"
                // the two inner pairs pop frames without a slot name, and only the last brace
                // stores the body of a. After the pop, the top frame is the enclosing class.
                if (!frame.slot_body_of.isEmpty() && !stack.isEmpty() && stack.last().cls >= 0)
                    classes[stack.last().cls].bodies.insert(frame.slot_body_of, code.mid(frame.open + 1, i - frame.open - 1));
            }
            last = ++i;
            continue;
        }
        // Labels and slots are looked for only directly in a class body and at the start of a
        // word, so statements inside function bodies are not matched.
        if (!stack.isEmpty() && stack.last().cls >= 0 && is_ident(c) && (i == 0 || !is_ident(code[i - 1]))) {
            Frame &top = stack.last();
            // The match must begin exactly at i; an ordinary search would jump ahead to a later
            // label.
            const QRegularExpressionMatch l = label.match(code, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (l.hasMatch()) {
                // A plain "private:" has no second group and a signals label has no first, so
                // either one ends a slot section.
                top.private_slots = l.captured(1) == QLatin1String("private") && !l.captured(2).isEmpty();
                last = i = l.capturedEnd();
                continue;
            }
            const QRegularExpressionMatch m = slot.match(code, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch() && top.private_slots) {
                TestClass &cls = classes[top.cls];
                // A name met twice, for instance in two preprocessor branches, is listed once.
                if (!cls.slot_names.contains(m.captured(1)))
                    cls.slot_names.append(m.captured(1));
                if (m.capturedStart(2) >= 0) {
                    pending_slot = m.captured(1);
                    // Moves onto the brace itself, so the next turn pushes the frame that carries
                    // the pending name.
                    i = m.capturedStart(2);
                    continue;
                }
                // Only declared here; its body is looked for after the scan.
                i = m.capturedEnd();
                continue;
            }
        }
        ++i;
    }
    for (TestClass &cls : classes) {
        for (const QString &name : std::as_const(cls.slot_names)) {
            if (cls.bodies.contains(name))
                continue;
            // Finds definitions such as "void T::a_data() {" for the slots that had no body in the
            // class.
            const QRegularExpression outside(QStringLiteral(R"(\bvoid\s+%1\s*::\s*%2\s*\(\s*\)\s*(?:const\s*)?\{)")
                                                 .arg(QRegularExpression::escape(cls.name), QRegularExpression::escape(name)));
            const QRegularExpressionMatch m = outside.match(code);
            // The match ends just after the brace, so one less is the position body_from needs.
            if (m.hasMatch())
                cls.bodies.insert(name, body_from(code, m.capturedEnd() - 1));
        }
    }
    return classes;
}

// "Class::slot: reason" for every "_data" slot that QtTest never runs as the test it is.
QStringList data_slots_that_never_run(const QList<TestClass> &classes)
{
    static const QRegularExpression asserts(QStringLiteral(R"(\b(?:QVERIFY\w*|QCOMPARE\w*|QTRY_\w+|QFAIL|QEXPECT_FAIL)\s*\()"));
    static const QRegularExpression fetches(QStringLiteral(R"(\bQFETCH\s*\()"));
    static const QRegularExpression adds_rows(QStringLiteral(R"(\bQTest\s*::\s*(?:addColumn|newRow|addRow)\b)"));
    QStringList found;
    for (const TestClass &cls : classes) {
        for (const QString &name : cls.slot_names) {
            if (!name.endsWith(QLatin1String("_data")))
                continue;
            // 5 is the length of "_data".
            const QString test = name.chopped(5);
            // When no body was found this is empty, and only the missing test slot can be
            // reported.
            const QString body = cls.bodies.value(name);
            QString why;
            // A partner that itself ends in "_data" is no test either: the_data_data feeds
            // the_data, which QtTest takes as the table of "the". Below, fetching always marks a
            // body as a test, while asserting does so only if no columns or rows are added, so a
            // table may check its own setup.
            if (!cls.slot_names.contains(test) || test.endsWith(QLatin1String("_data")))
                why = QStringLiteral("no test slot %1()").arg(test);
            else if (body.contains(fetches) || (body.contains(asserts) && !body.contains(adds_rows)))
                why = QStringLiteral("its body is a test");
            if (!why.isEmpty())
                found << QStringLiteral("%1::%2: %3").arg(cls.name, name, why);
        }
    }
    return found;
}

}  // namespace

// The first test proves the scanner on small sources with known results; the last one applies it
// to the tree. The sample classes here are string literals, which strip_code blanks, so the tree
// scan does not report them.
class TestTestSlotNames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void finds_data_slots_that_never_run_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("table and test") << "class T : public QObject {\nQ_OBJECT\nprivate Q_SLOTS:\n"
                                           "void a_data() { QTest::addColumn<int>(\"x\"); QTest::newRow(\"r\") << 1; }\n"
                                           "void a() { QFETCH(int, x); QVERIFY(x); }\n};\n"
                                        << QStringList();
        QTest::newRow("test named like a table")
            << "class T : public QObject {\nQ_OBJECT\nprivate Q_SLOTS:\nvoid keeps_the_data() { QVERIFY(true); }\n"
               "void other() {}\n};\n"
            << QStringList{"T::keeps_the_data: no test slot keeps_the()"};
        // Both slots are reported: the table has no runnable partner, and the test it was meant
        // for is itself taken as a table.
        QTest::newRow("table of a test named like a table")
            << "class T : public QObject {\nQ_OBJECT\nprivate Q_SLOTS:\n"
               "void the_data_data() { QTest::addColumn<int>(\"x\"); }\nvoid the_data() { QFETCH(int, x); }\n};\n"
            << QStringList{"T::the_data_data: no test slot the_data()", "T::the_data: no test slot the()"};
        QTest::newRow("table slot that asserts") << "class T : public QObject {\nprivate Q_SLOTS:\n"
                                                    "void a_data() { QCOMPARE(1, 1); }\nvoid a() {}\n};\n"
                                                 << QStringList{"T::a_data: its body is a test"};
        QTest::newRow("table slot that fetches") << "class T : public QObject {\nprivate Q_SLOTS:\n"
                                                    "void a_data() { QTest::addColumn<int>(\"x\"); QFETCH(int, x); }\nvoid a() {}\n};\n"
                                                 << QStringList{"T::a_data: its body is a test"};
        // Covers the second pass: a_data gets its body from the definition after the class, while
        // b_data is reported for its missing partner whatever its body holds.
        QTest::newRow("bodies after the class")
            << "class T : public QObject {\nprivate Q_SLOTS:\nvoid a_data();\nvoid a();\nvoid b_data();\n};\n"
               "void T::a_data() { QVERIFY(ok()); }\nvoid T::a() {}\nvoid T::b_data() { QTest::addColumn<int>(\"x\"); }\n"
            << QStringList{"T::a_data: its body is a test", "T::b_data: no test slot b()"};
        // None of these "_data" functions stands in a private slot section, so none may be
        // reported.
        QTest::newRow("helpers and other sections")
            << "class T : public QObject {\npublic:\nvoid load_data() {}\nprivate:\nvoid make_data() {}\n"
               "Q_SIGNALS:\nvoid got_data();\nprivate Q_SLOTS:\nvoid a() {}\nprotected:\nvoid keep_data() {}\n};\n"
               "struct Helper {\nvoid read_data() {}\n};\n"
            << QStringList();
        // The partner must be in the same class: x of A does not feed x_data of B.
        QTest::newRow("a slot section per class")
            << "class A : public QObject {\nprivate Q_SLOTS:\nvoid x() {}\n};\n"
               "class B : public QObject {\nprivate Q_SLOTS:\nvoid x_data() { QTest::addColumn<int>(\"n\"); }\n};\n"
            << QStringList{"B::x_data: no test slot x()"};
        QTest::newRow("lambdas and nested braces in a body")
            << "class T : public QObject {\nprivate Q_SLOTS:\nvoid a() { auto f = [] { if (1) { } }; f(); }\n"
               "void lost_data() { QVERIFY(1); }\n};\n"
            << QStringList{"T::lost_data: no test slot lost()"};
        // A brace read from a literal would close a() or the class too early. That tail_data is
        // still found, and nothing else, shows that the scan stayed in step.
        QTest::newRow("comments and literals")
            << "class T : public QObject {\nprivate Q_SLOTS:\n// void gone_data() { QVERIFY(1); }\n"
               "/* void gone_data() { } */\nvoid a() { const char *s = \"} void b_data() {\"; char c = '}'; int n = 1'000;"
               " auto r = R\"x(} void c_data() { })x\"; }\nvoid tail_data() { QVERIFY(1); }\n};\n"
            << QStringList{"T::tail_data: no test slot tail()"};
    }
    void finds_data_slots_that_never_run()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, found);
        // The order counts too: classes and their slots come in source order.
        QCOMPARE(data_slots_that_never_run(test_classes(source)), found);
    }

    // Every suite of the tree: each "_data" slot feeds a test slot of its own class.
    void every_data_slot_feeds_a_test()
    {
        const QDir root(QStringLiteral(VANTREL_TESTS_SOURCE_DIR));
        QDirIterator it(root.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        QStringList found;
        // These counts guard against an empty scan: a wrong folder would yield no files, hence no
        // findings, and the test would pass.
        int suites = 0;
        int data_slots = 0;
        while (it.hasNext()) {
            QFile file(it.next());
            // A file that cannot be read fails the test instead of being skipped.
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            const QList<TestClass> classes = test_classes(QString::fromUtf8(file.readAll()));
            for (const TestClass &cls : classes) {
                // Helper classes without private slots are not counted as suites.
                suites += cls.slot_names.isEmpty() ? 0 : 1;
                data_slots += int(std::count_if(cls.slot_names.cbegin(), cls.slot_names.cend(),
                                                [](const QString &s) { return s.endsWith(QLatin1String("_data")); }));
            }
            for (const QString &line : data_slots_that_never_run(classes))
                found << root.relativeFilePath(file.fileName()) + QStringLiteral(": ") + line;
        }
        // The scan read the suites: this one alone has a test slot and its table.
        QVERIFY(suites > 1);
        QVERIFY(data_slots > 1);
        // Findings are collected over the whole tree and shown together, one to a line.
        QVERIFY2(found.isEmpty(), qPrintable(u'\n' + found.join(u'\n')));
    }
};

// The scan handles only files and text, so the suite needs no display.
QTEST_GUILESS_MAIN(TestTestSlotNames)
#include "tst_test_slot_names.moc"
