// Bringing the program back to the front, with the front process played by the test.

#include "core/MemoryBlock.h"
#include "core/NilObjectException.h"
#include "core/TestApi.h"
#include "gui/Application.h"
#include "support/PlayedFront.h"
#include "support/TestMain.h"
#include "system/ProcessManager.h"

#include <QGuiApplication>
#include <QWindow>

#include <unistd.h>

namespace {

// How many bytes our serial number (0, pid) shares with another process's (0, 0) before
// the first difference, in this machine's byte order.
int bytesSharedWithAnother()
{
    // Counts the bytes from the low end of our pid that are zero, up to eight: the first four
    // always match, because both high longs are 0. For example, pid 0x1200 has a zero low byte, so
    // shared becomes 5; the next byte, 0x12, stops the loop.
    int shared = 4;
    for (auto pid = static_cast<uint32_t>(::getpid()); (pid & 0xff) == 0 && shared < 8; pid >>= 8)
        ++shared;
    return shared;
}

} // namespace

// Every test gets a fresh played front process from init(), and cleanup() drops it, so no
// brought-forward counts carry from one test to the next.
class TestProcessManager : public QObject
{
    Q_OBJECT

    std::optional<testsupport::PlayedFront> m_front;

private slots:
    void init() { m_front.emplace(); }
    void cleanup() { m_front.reset(); }

    void bringMeToFront_data()
    {
        QTest::addColumn<bool>("ourselvesInFront");
        QTest::addColumn<int>("setFrontCalls");
        QTest::addColumn<int>("yields");
        // The second row's yield count depends on the pid, so it is computed at run time rather
        // than fixed.
        QTest::newRow("already in front: nothing changes, one yield per byte") << true << 0 << 8;
        QTest::newRow("another in front: one call with our own number")
            << false << 1 << bytesSharedWithAnother();
    }

    void bringMeToFront()
    {
        QFETCH(bool, ourselvesInFront);
        QFETCH(int, setFrontCalls);
        QFETCH(int, yields);
        m_front->setActive(ourselvesInFront);
        // Seeded with a nonzero value so the final check proves BringMeToFront itself set oserr to
        // 0.
        ProcessManager::oserr = 12345;

        // The yield counter is cumulative, so only the difference across the call is compared.
        const long yieldsBefore = framework::test::yieldCount();
        ProcessManager::BringMeToFront();

        QCOMPARE(framework::test::yieldCount() - yieldsBefore, long(yields));
        // Brought forward only when it asked with its own serial number.
        QCOMPARE(m_front->broughtForward(), setFrontCalls);
        QCOMPARE(ProcessManager::oserr, 0);
    }

    void afterBringingItBackTheProgramStaysInFront()
    {
        m_front->setActive(false);
        ProcessManager::BringMeToFront();
        // The first call puts the program in front, so the second finds it there and brings
        // nothing forward.
        ProcessManager::BringMeToFront();
        QCOMPARE(m_front->broughtForward(), 1);
    }

    void serialNumbersAreZeroThenProcessId()
    {
        const framework::MemoryBlock current = ProcessManager::GetCurrentProcess();
        QCOMPARE(current.Size(), 8);
        QCOMPARE(current.Long(0), 0);
        QCOMPARE(current.Long(4), qint32(::getpid()));
    }

    void oserrHoldsTheLastCallsStatus()
    {
        // Another process cannot be brought forward from here.
        framework::MemoryBlock foreign(8);
        // pid + 1 names a process other than this one, which the call must refuse.
        foreign.setLong(4, qint32(::getpid()) + 1);
        ProcessManager::SetFrontProcess(foreign);
        QCOMPARE(ProcessManager::oserr, int(procNotFound));
        // A successful call overwrites the earlier error, so oserr reflects only the last call.
        ProcessManager::GetFrontProcess();
        QCOMPARE(ProcessManager::oserr, 0);
    }

    void setFrontProcessOfNilRaises()
    {
        QVERIFY_THROWS_EXCEPTION(NilObjectException,
                                 ProcessManager::SetFrontProcess(framework::MemoryBlock()));
    }

    void anActiveApplicationIsInFront()
    {
        QWindow window;
        window.resize(50, 50);
        window.show();
        // QTRY_COMPARE polls until the window makes the application active, since showing it does
        // not do so at once.
        QTRY_COMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
        const framework::MemoryBlock front = ProcessManager::GetFrontProcess();
        QCOMPARE(front.Long(4), qint32(::getpid()));
        ProcessManager::BringMeToFront();
        QCOMPARE(m_front->broughtForward(), 0);
    }
};

PPD_TEST_MAIN_WITH(TestProcessManager, framework::Application application)
#include "tst_processmanager.moc"
