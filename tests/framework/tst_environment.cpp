#include "gui/Application.h"
#include "support/TestMain.h"

#include <QTest>

using framework::ScopedEnvironment;

class TestEnvironment : public QObject
{
    Q_OBJECT

private slots:
    void changesHoldWhileItLivesAndAreUndoneAfter();
};

// The session's values must come back whole: a program started later (a file manager,
// say) needs them as the session set them, and a name that was not set stays unset.
void TestEnvironment::changesHoldWhileItLivesAndAreUndoneAfter()
{
    qputenv("PPD_TEST_SET", "/session/plugins:/more");
    qputenv("PPD_TEST_EMPTY", "");
    qunsetenv("PPD_TEST_UNSET");
    {
        const ScopedEnvironment scope(
            {{"PPD_TEST_SET", nullptr}, {"PPD_TEST_EMPTY", "1"}, {"PPD_TEST_UNSET", "1"}});
        QVERIFY(!qEnvironmentVariableIsSet("PPD_TEST_SET"));
        QCOMPARE(qgetenv("PPD_TEST_EMPTY"), QByteArray("1"));
        QCOMPARE(qgetenv("PPD_TEST_UNSET"), QByteArray("1"));
    }
    QCOMPARE(qgetenv("PPD_TEST_SET"), QByteArray("/session/plugins:/more"));
    QVERIFY(qEnvironmentVariableIsSet("PPD_TEST_EMPTY"));
    QCOMPARE(qgetenv("PPD_TEST_EMPTY"), QByteArray());
    QVERIFY(!qEnvironmentVariableIsSet("PPD_TEST_UNSET"));
}

PPD_TEST_MAIN(TestEnvironment)
#include "tst_environment.moc"
