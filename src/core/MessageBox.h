#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace framework {

// A modal box showing one text; returns when the user has dismissed it. Without a
// window system (the command line) the text goes to standard error.
void messageBox(const QString& text);

// How a message box is shown: the GUI installs its dialog here.
using MessageBoxPresenter = std::function<void(const QString&)>;
void setMessageBoxPresenter(MessageBoxPresenter presenter);

// A modal question with buttons of its own, named in order; returns the index of the button
// pressed, or -1 when the question was dismissed. Without a window system it is never
// asked: the answer is -1.
int question(const QString& text, const QStringList& buttons);

using QuestionPresenter = std::function<int(const QString&, const QStringList&)>;
void setQuestionPresenter(QuestionPresenter presenter);

} // namespace framework
