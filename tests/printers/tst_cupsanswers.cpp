#include "printers/PrinterAdmin.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A scheduler that is not there, or that takes the connection and never answers: the
// caller gets a problem within the bound and keeps running while it waits.
class TestCupsAnswers : public QObject
{
    Q_OBJECT

private slots:
    void queuesComeWithinTheBound_data();
    void queuesComeWithinTheBound();
};

void TestCupsAnswers::queuesComeWithinTheBound_data()
{
    QTest::addColumn<bool>("listening");
    QTest::addColumn<QString>("problem");
    QTest::newRow("accepts and never answers") << true << "CUPS did not answer within 1.5 seconds";
    QTest::newRow("nobody listens") << false << "CUPS is not running or does not answer on ";
}

void TestCupsAnswers::queuesComeWithinTheBound()
{
    QFETCH(bool, listening);
    QFETCH(QString, problem);
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("cups.sock")));
    // The kernel completes a connection to a listening socket by itself; nothing here ever
    // accepts it or answers.
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(server >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
    if (listening) {
        QCOMPARE(::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        QCOMPARE(::listen(server, 8), 0);
    }
    qputenv("CUPS_SERVER", path);

    int turns = 0;
    QElapsedTimer took;
    took.start();
    const printers::Listed<printers::Queue> queues = printers::queuesWithin(1500, [&turns] {
        ++turns;
        QTest::qSleep(10);
    });
    const qint64 elapsed = took.elapsed();
    ::close(server);
    qunsetenv("CUPS_SERVER");

    QVERIFY2(queues.problem.startsWith(problem), qPrintable(queues.problem));
    QVERIFY(queues.items.isEmpty());
    // libcups alone would wait for its own timeouts, many seconds longer.
    QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));
    if (listening)
        QVERIFY2(turns > 20, "the caller did not get to run while it waited");
}

PPD_TEST_MAIN(TestCupsAnswers)
#include "tst_cupsanswers.moc"
