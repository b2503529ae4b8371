#include "core/MessageBox.h"

#include "core/TestApi.h"

#include <cstdio>

namespace framework {
namespace {
MessageBoxPresenter s_presenter;
test::MessageBoxHandler s_handler;
QuestionPresenter s_questionPresenter;
test::QuestionHandler s_questionHandler;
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

int question(const QString& text, const QStringList& buttons)
{
    if (s_questionHandler)
        return s_questionHandler(text, buttons);
    if (s_questionPresenter)
        return s_questionPresenter(text, buttons);
    return -1;
}

void setQuestionPresenter(QuestionPresenter presenter)
{
    s_questionPresenter = std::move(presenter);
}

namespace test {
void setMessageBoxHandler(MessageBoxHandler handler)
{
    s_handler = std::move(handler);
}

void setQuestionHandler(QuestionHandler handler)
{
    s_questionHandler = std::move(handler);
}
} // namespace test

} // namespace framework
