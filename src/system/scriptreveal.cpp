#include "system/scriptreveal.h"

#include "core/EventLoop.h"
#include "core/FolderItem.h"
#include "core/MessageBox.h"
#include "desktop/FileManager.h"

namespace scriptreveal {

QString script168(const QList<framework::ScriptParameter>& parameters)
{
    const QString* colonPath =
        parameters.isEmpty() ? nullptr : std::get_if<QString>(&parameters.first());
    if (!colonPath)
        return QStringLiteral("The folder to show is missing.");
    const framework::FolderItem folder = framework::FolderItem::fromAbsolutePath(*colonPath);
    if (!folder || !folder.Directory())
        return QStringLiteral("There is no folder %1").arg(*colonPath);
    // The button that runs the script looks at no result, and on a desktop with no file
    // manager it would seem dead: the script tells the user itself.
    const QString failed = framework::showFolder(folder.nativePath());
    if (!failed.isEmpty())
        framework::messageBox(failed);
    return failed;
}

QString scriptreveal(const QList<framework::Variant>& parameters, const framework::Script& script)
{
    if (parameters.size() - 1 < 0)
        return framework::runScript(script);
    framework::ScriptCall call(script);
    for (const framework::Variant& value : parameters) {
        if (value.Type() == framework::Variant::TypeInteger)
            call.addInteger(value.IntegerValue());
        else
            call.addString(value.StringValue());
        framework::yieldToEventLoop();
    }
    return call.complete();
}

} // namespace scriptreveal
