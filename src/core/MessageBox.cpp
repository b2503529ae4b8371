/*
 * Routes message boxes and questions to one process-wide presenter, falling back to standard error
 * for messages and to -1 for questions while none is set.
 */
#include "core/MessageBox.h"

#include <cstdio>

namespace framework {
namespace {
Presenter* s_presenter = nullptr;
} // namespace

void messageBox(const QString& text)
{
    if (s_presenter)
        s_presenter->messageBox(text);
    else
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

int question(const QString& text, const QStringList& buttons)
{
    return s_presenter ? s_presenter->question(text, buttons) : -1;
}

Presenter* presenter()
{
    return s_presenter;
}

Presenter* setPresenter(Presenter* presenter)
{
    Presenter* const before = s_presenter;
    s_presenter = presenter;
    return before;
}

} // namespace framework
