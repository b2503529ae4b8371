// libcups's checks made ahead of a run on other threads: the answer for a file is always
// that of the bytes the run has read, whatever the threads saw, and no kind of file on
// the medium holds them up.

#include "installation/ChecksAhead.h"
#include "installation/PpdCheck.h"
#include "installation/PpdContent.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

using installation::ChecksAhead;
using installation::PpdChecker;
using testsupport::gzip;
using testsupport::ppd;
using testsupport::writeFile;

namespace {

// A PPD libcups reads but CUPS cannot print with: it has no page sizes.
const QByteArray NoPageSize = "*PPD-Adobe: \"4.3\"\n*ModelName: \"Cut\"\n*NickName: \"Cut\"\n";

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sees which files of a folder are opened for reading and closed again: here only the
// checking threads do that, so it shows them at work.
class ReadsWatch
{
public:
    explicit ReadsWatch(const QString& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CLOSE_NOWRITE);
    }
    ~ReadsWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ReadsWatch(const ReadsWatch&) = delete;
    ReadsWatch& operator=(const ReadsWatch&) = delete;

    // Waits until each of the names has been read; false when that has not happened within
    // the limit, by default far beyond what the reads take.
    bool waitFor(QSet<QString> names, qint64 limitMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (m_fd >= 0 && !names.isEmpty()) {
            const qint64 left = limitMs - timer.elapsed();
            if (left <= 0)
                return false;
            pollfd ready{m_fd, POLLIN, 0};
            if (::poll(&ready, 1, int(left)) <= 0)
                continue;
            alignas(inotify_event) char buffer[4096];
            const ssize_t size = ::read(m_fd, buffer, sizeof buffer);
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0)
                    names.remove(QFile::decodeName(event->name));
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return names.isEmpty();
    }

private:
    int m_fd;
};

} // namespace

class TestChecksAhead : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

    QString source(const QString& name) const { return m_folder.filePath("PPDs/" + name); }
    QString installed(const QString& name) const { return m_folder.filePath("model/" + name); }

    std::vector<ChecksAhead::File> files(const QStringList& names) const
    {
        std::vector<ChecksAhead::File> files;
        for (const QString& name : names)
            files.push_back({QFile::encodeName(source(name)), QFile::encodeName(installed(name)),
                             installation::compressedName(name)});
        return files;
    }

private slots:
    void init()
    {
        QDir(m_folder.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_folder.filePath("PPDs")));
        QVERIFY(QDir().mkpath(m_folder.filePath("model")));
    }

    // Every kind of file the list can meet, in one run: the answers are libcups's own, and
    // the special files neither block the threads nor get an answer of their own.
    void answersAreLibcupsOwn()
    {
        writeFile(source("good.ppd"), ppd("Good"));
        writeFile(source("cut.ppd"), NoPageSize);
        writeFile(source("packed.ppd.gz"), gzip(ppd("Packed")));
        writeFile(source("packed cut.ppd.gz"), gzip(NoPageSize));
        writeFile(source("changed.ppd"), ppd("Changed", "*% newer\n"));
        writeFile(installed("changed.ppd"), ppd("Changed"));
        // The same size as its installed copy: left to the run, which checks it itself.
        writeFile(source("same size.ppd"), ppd("Same A"));
        writeFile(installed("same size.ppd"), ppd("Same B"));
        testsupport::makeFifo(source("pipe.ppd"));
        testsupport::makeSocket(source("socket.ppd"));
        const QStringList names = {"pipe.ppd",    "good.ppd",          "socket.ppd",
                                   "cut.ppd",     "packed.ppd.gz",     "missing.ppd",
                                   "changed.ppd", "packed cut.ppd.gz", "same size.ppd"};

        ChecksAhead checks(files(names));
        PpdChecker checker;
        QStringList answers;
        for (size_t index = 0; index < size_t(names.size()); ++index) {
            checks.reached(index);
            const QString name = names[qsizetype(index)];
            if (name.contains("pipe") || name.contains("socket") || name.contains("missing"))
                continue; // the run never reads these
            QByteArray content = contentOf(source(name));
            if (installation::compressedName(name))
                content = installation::gunzip(content).bytes;
            answers.append(checks.problem(index, content));
            QCOMPARE(answers.last(), checker.problem(content));
        }
        QCOMPARE(answers,
                 (QStringList{{}, "no PageSize option", {}, {}, "no PageSize option", {}}));
    }

    // Nothing is read ahead before the run first asks for a check: a run with nothing to
    // copy reads each file once. Once asked, the threads go through the rest.
    void checksStartWithTheFirstQuestion()
    {
        QStringList names;
        for (int i = 0; i < 4; ++i) {
            names.append(QStringLiteral("new %1.ppd").arg(i));
            writeFile(source(names.last()), ppd("New"));
        }
        ReadsWatch reads(m_folder.filePath("PPDs"));
        ChecksAhead checks(files(names));
        checks.reached(1);
        QVERIFY(!reads.waitFor(QSet<QString>(names.begin() + 2, names.end()), 300));
        QCOMPARE(checks.problem(1, contentOf(source(names[1]))), QString());
        QVERIFY(reads.waitFor(QSet<QString>(names.begin() + 2, names.end())));
    }

    // A file checked ahead and then changed is judged by what the run read afterwards, in
    // both directions.
    void aChangedFileIsCheckedAgain()
    {
        QStringList names;
        for (int i = 0; i < 12; ++i) {
            names.append(QStringLiteral("printer %1.ppd").arg(i));
            writeFile(source(names.last()), i % 2 ? NoPageSize : ppd("Printer"));
        }
        ReadsWatch reads(m_folder.filePath("PPDs"));
        ChecksAhead checks(files(names));
        QCOMPARE(checks.problem(0, contentOf(source(names[0]))), QString());
        // The threads go through the rest as they were; threads that do nothing fail here.
        QVERIFY(reads.waitFor(QSet<QString>(names.begin() + 1, names.end())));
        for (int i = 1; i < 12; ++i) {
            writeFile(source(names[i]), i % 2 ? ppd("Printer") : NoPageSize);
            const QString problem = checks.problem(size_t(i), contentOf(source(names[i])));
            QCOMPARE(problem, i % 2 ? QString() : QStringLiteral("no PageSize option"));
        }
    }
};

PPD_TEST_MAIN(TestChecksAhead)
#include "tst_checksahead.moc"
