// The event-loop yield: every yield counts, and events still come through while yields
// are sparse, as they must during a long installation run.

#include "core/EventLoop.h"
#include "core/TestApi.h"
#include "support/TestMain.h"

#include <QDeadlineTimer>
#include <QTimer>

#include <optional>

class TestEventLoop : public QObject
{
    Q_OBJECT

private slots:
    void sparseYieldsCountEveryYieldAndStillHandleEvents_data()
    {
        QTest::addColumn<bool>("sparse");
        QTest::newRow("plain") << false;
        QTest::newRow("sparse") << true;
    }

    void sparseYieldsCountEveryYieldAndStillHandleEvents()
    {
        QFETCH(bool, sparse);
        std::optional<framework::SparseYields> guard;
        if (sparse)
            guard.emplace();
        bool handled = false;
        QTimer::singleShot(0, this, [&handled] { handled = true; });
        const long before = framework::test::yieldCount();
        long made = 0;
        const QDeadlineTimer deadline(5000);
        while (!handled && !deadline.hasExpired()) {
            framework::yieldToEventLoop();
            ++made;
        }
        QVERIFY(handled);
        QCOMPARE(framework::test::yieldCount() - before, made);
    }

    // Sparse yields end with the run: afterwards each yield handles what is pending.
    void afterASparseRunEachYieldHandlesEventsAgain()
    {
        {
            const framework::SparseYields run;
            framework::yieldToEventLoop();
        }
        bool handled = false;
        QTimer::singleShot(0, this, [&handled] { handled = true; });
        framework::yieldToEventLoop();
        QVERIFY(handled);
    }
};

PPD_TEST_MAIN(TestEventLoop)
#include "tst_eventloop.moc"
