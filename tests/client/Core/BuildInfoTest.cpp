/*
 * Checks the shape of the build identity, not its values: a version of three dotted numbers, a
 * dashed numeric date and a non-empty revision.
 */
#include <QRegularExpression>
#include <QTest>

#include "BuildInfo.h"

class BuildInfoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void identityIsWellFormed()
    {
        QVERIFY(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(BuildInfo::Version()).hasMatch());
        QVERIFY(QRegularExpression("^\\d{4}-\\d{2}-\\d{2}$").match(BuildInfo::Date()).hasMatch());
        QVERIFY(!BuildInfo::Revision().isEmpty());
    }
};

QTEST_GUILESS_MAIN(BuildInfoTest)
#include "BuildInfoTest.moc"
