#pragma once

// Seams for the tests of the core: they replace what a person would see (message boxes)
// and count what the program does (event-loop yields).

#include <QString>
#include <QStringList>

#include <functional>

namespace framework::test {

// Message boxes go to the handler instead of opening; an empty handler restores the box.
using MessageBoxHandler = std::function<void(const QString&)>;
void setMessageBoxHandler(MessageBoxHandler handler);
// Questions go to the handler, which gives the index of the button it presses.
using QuestionHandler = std::function<int(const QString&, const QStringList&)>;
void setQuestionHandler(QuestionHandler handler);

// How many event-loop yields the program has made since it started.
long yieldCount();

// Forgets an earlier quit request, for tests that quit more than once.
void resetQuitRequest();
// Forgets what earlier tests left in the framework: a quit request and the exit status.
void resetState();

} // namespace framework::test
