#pragma once

#include <QString>
#include <QTest>

namespace testsupport {

// The rows of a table test of which clouds a region list offers: a cloud whose name begins
// with "local", in any letter case, is left out; "local" elsewhere in the name does not count.
// Columns: the cloud's name ("cloud") and whether its regions are listed ("listed").
inline void add_local_cloud_rows()
{
    QTest::addColumn<QString>("cloud");
    QTest::addColumn<bool>("listed");
    QTest::newRow("aws") << "AWS" << true;
    QTest::newRow("upper case") << "LOCAL" << false;
    QTest::newRow("lower case") << "local" << false;
    QTest::newRow("mixed case") << "LoCaL" << false;
    QTest::newRow("begins with it") << "Local-dev" << false;
    QTest::newRow("local later in the name") << "aws-local" << true;
    QTest::newRow("almost local") << "loca" << true;
    QTest::newRow("no cloud name") << "" << true;
}

}  // namespace testsupport
