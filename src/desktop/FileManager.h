#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace framework {

// The desktop's file manager, as the program asks it to show folders: the freedesktop
// FileManager1 service on the session bus when there is one and it takes the request, the
// desktop's default handler for folders otherwise. A test puts another in use.
class FileManager
{
public:
    virtual ~FileManager() = default;
    // Waits for the file manager's answer, yielding to the event loop. Returns an error
    // text naming a folder when nothing could show it, or empty when the request went out.
    virtual QString showFolders(const QList<QUrl>& folders);
};

// Makes the given file manager the one asked (nullptr: the desktop's again) and returns the
// one in use before.
FileManager* useFileManager(FileManager* fileManager);

// Asks the file manager in use to show one folder; what showFolders returns.
QString showFolder(const QString& nativePath);

} // namespace framework
