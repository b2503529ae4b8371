#include "support/TestSupport.h"

#include "core/FolderItem.h"
#include "core/TestApi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace testsupport {

MessageBoxRecorder::MessageBoxRecorder()
{
    framework::test::setMessageBoxHandler([this](const QString& text) { m_texts.append(text); });
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    framework::test::setMessageBoxHandler({});
}

void useSandbox(const QString& folder)
{
    framework::setApplicationFolder(folder);
    framework::setBootVolumeRoot(folder + QStringLiteral("/volume"));
}

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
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
    return text + extra + "*% End of " + model + "\n";
}

} // namespace testsupport
