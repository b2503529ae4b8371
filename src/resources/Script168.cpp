#include "resources/Script168.h"

#include "core/FolderItem.h"
#include "core/MessageBox.h"
#include "core/Scripts.h"
#include "desktop/FileManager.h"

namespace resources {
namespace {

// Script 168: shows the folder named by its one parameter, a colon path, in the file
// manager. The result is empty on success and an error text otherwise. When no file
// manager can show the folder the script also tells the user, since the button that runs
// it looks at no result, and on a desktop with no file manager it would seem dead.
QString revealFolder(const QList<framework::ScriptParameter>& parameters)
{
    const QString* colonPath =
        parameters.isEmpty() ? nullptr : std::get_if<QString>(&parameters.first());
    if (!colonPath)
        return QStringLiteral("The folder to show is missing.");
    const framework::FolderItem folder = framework::FolderItem::fromAbsolutePath(*colonPath);
    if (!folder || !folder.Directory())
        return QStringLiteral("There is no folder %1").arg(*colonPath);
    const QString failed = framework::showFolder(folder.nativePath());
    if (!failed.isEmpty())
        framework::messageBox(failed);
    return failed;
}

} // namespace

void registerScripts()
{
    framework::registerScript(168, revealFolder);
}

} // namespace resources
