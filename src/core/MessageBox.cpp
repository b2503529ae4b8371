#include "core/MessageBox.h"

#include "core/TestApi.h"

#include <cstdio>

namespace framework {
namespace {
MessageBoxPresenter s_presenter;
test::MessageBoxHandler s_handler;
} // namespace

void messageBox(const QString& text)
{
    if (s_handler)
        s_handler(text);
    else if (s_presenter)
        s_presenter(text);
    else
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

void setMessageBoxPresenter(MessageBoxPresenter presenter)
{
    s_presenter = std::move(presenter);
}

namespace test {
void setMessageBoxHandler(MessageBoxHandler handler)
{
    s_handler = std::move(handler);
}
} // namespace test

} // namespace framework
