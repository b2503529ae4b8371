#include "installer/debugRoutines.h"

#include "core/NilObjectException.h"
#include "gui/Controls.h"
#include "installer/Window1.h"

using framework::nonNil;

namespace debugRoutines {
namespace {

// The installer window's log field, or nothing while there is no window: a line logged
// then goes nowhere, rather than opening a window for it.
framework::EditField* logField()
{
    Window1* window = framework::Window::find<Window1>();
    if (!window)
        return nullptr;
    return nonNil(
        qobject_cast<framework::EditField*>(window->control(QStringLiteral("EditFieldLog"))));
}

} // namespace

void outputDebugString(const QByteArray& text)
{
    // Log text is UTF-8; bytes that carry no encoding (the copy tool's output) are taken
    // as they are, without conversion.
    framework::EditField* field = logField();
    if (!field)
        return;
    field->AppendText(text);
    field->ScrollToEndWhenLaidOut();
    field->Refresh(false);
}

void outputDebugString(const QString& text)
{
    outputDebugString(text.toUtf8());
}

void outputDebugLine(const QByteArray& text)
{
    outputDebugString(text + '\r');
}

void outputDebugLine(const QString& text)
{
    outputDebugLine(text.toUtf8());
}

} // namespace debugRoutines

void Window1::reportAnyErrorCode(const QString& context, const framework::FolderItem& item)
{
    const int code = item.LastError();
    if (code == 0)
        return;
    debugRoutines::outputDebugLine(
        QStringLiteral("error %1 %2 %3").arg(code).arg(context, item.AbsolutePath()));
}
