#include "support/TestSupport.h"

#include "core/FolderItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace testsupport {

MessageBoxRecorder::MessageBoxRecorder() : m_before(framework::setPresenter(this)) {}

MessageBoxRecorder::~MessageBoxRecorder()
{
    framework::setPresenter(m_before);
}

void MessageBoxRecorder::messageBox(const QString& text)
{
    m_texts.append(text);
}

int MessageBoxRecorder::question(const QString& text, const QStringList&)
{
    m_texts.append(text);
    // Each question takes the next queued answer in order; once the queue is empty, every question
    // gets -1.
    return m_answers.isEmpty() ? -1 : m_answers.takeFirst();
}

// Unlike Sandbox::activate, this makes no folders and uses the given folder itself as the
// application folder.
void useSandbox(const QString& folder)
{
    framework::setApplicationFolder(folder);
    framework::setBootVolumeRoot(folder + QStringLiteral("/volume"));
}

Sandbox::Sandbox()
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot make a scratch folder");
}

Sandbox::~Sandbox()
{
    useTheSystem();
}

void Sandbox::useTheSystem()
{
    framework::setBootVolumeRoot(QStringLiteral("/"));
    framework::setApplicationFolder(QString());
}

QString Sandbox::path(const QString& relative) const
{
    return relative.isEmpty() ? m_dir.path() : m_dir.path() + QLatin1Char('/') + relative;
}

void Sandbox::activate()
{
    QDir().mkpath(path(QStringLiteral("app")));
    QDir().mkpath(path(QStringLiteral("volume")));
    framework::setApplicationFolder(path(QStringLiteral("app")));
    framework::setBootVolumeRoot(path(QStringLiteral("volume")));
}

void Sandbox::clear()
{
    // Paths are reset before the folder is emptied, then the folder is made again, so path() still
    // names an existing folder and activate can run again.
    useTheSystem();
    QDir(m_dir.path()).removeRecursively();
    QDir().mkpath(m_dir.path());
}

void makeFifo(const QString& path)
{
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0);
}

void makeSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The strict comparison leaves room in sun_path for the terminating NUL that qstrcpy writes.
    QVERIFY(size_t(name.size()) < sizeof address.sun_path);
    qstrcpy(address.sun_path, name.constData());
    // Binding leaves the socket file on disk after the descriptor is closed; the result is checked
    // only after closing, so a failed check does not leave the descriptor open.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    QVERIFY(bound);
}

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as a failure, just as a failed open does.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

void addNoPpdRows()
{
    QTest::addColumn<QString>("setup");
    QTest::newRow("empty") << "empty";
    QTest::newRow("missing") << "missing";
    QTest::newRow("no PPD among the files") << "others";
    QTest::newRow("source is a file") << "file";
}

// For "empty" the folder is only made; every other setup removes it first, so "missing" leaves
// nothing, "others" adds a non-PPD file and a folder named like a PPD, and "file" puts a
// PPD-headed file where the folder was.
void makeNoPpdFolder(const QString& ppds, const QString& setup)
{
    QDir().mkpath(ppds);
    if (setup != "empty" && !QDir(ppds).removeRecursively())
        throw std::runtime_error("cannot remove " + ppds.toStdString());
    if (setup == "others") {
        writeFile(ppds + "/readme.txt", "x");
        QDir().mkpath(ppds + "/folder.ppd");
    } else if (setup == "file") {
        writeFile(ppds, "*PPD-Adobe: \"4.3\"\n");
    }
}

QByteArray ppd(const QByteArray& model, const QByteArray& extra)
{
    QByteArray text = "*PPD-Adobe: \"4.3\"\n"
                      "*FormatVersion: \"4.3\"\n"
                      "*LanguageVersion: English\n"
                      "*LanguageEncoding: ISOLatin1\n"
                      "*Manufacturer: \"Example Printworks\"\n";
    text += "*ModelName: \"" + model + "\"\n*NickName: \"" + model + ", 1.0\"\n";
    text += "*OpenUI *PageSize/Media Size: PickOne\n"
            "*DefaultPageSize: A4\n"
            "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
            "*CloseUI: *PageSize\n"
            "*DefaultImageableArea: A4\n"
            "*ImageableArea A4/A4: \"12 12 583 830\"\n"
            "*DefaultPaperDimension: A4\n"
            "*PaperDimension A4/A4: \"595 842\"\n";
    // The extra text lands after the A4 page size entries, before a closing comment line that
    // names the model.
    return text + extra + "*% End of " + model + "\n";
}

QByteArray gzip(const QByteArray& content, char stamp)
{
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-c")});
    gzip.write(content);
    gzip.closeWriteChannel();
    gzip.waitForFinished();
    QByteArray data = gzip.readAllStandardOutput();
    // The first byte of the header's modification time; no checksum covers it.
    data[4] = stamp;
    return data;
}

} // namespace testsupport
