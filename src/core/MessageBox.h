#pragma once

#include <QString>
#include <QStringList>

namespace framework {

// A modal box showing one text; returns when the user has dismissed it. Without a
// window system (the command line) the text goes to standard error.
void messageBox(const QString& text);

// A modal question with buttons of its own, named in order; returns the index of the button
// pressed, or -1 when the question was dismissed. Without a window system it is never
// asked: the answer is -1.
int question(const QString& text, const QStringList& buttons);

// Who shows the boxes and asks the questions: the GUI's dialogs, or a test's stand-in.
class Presenter
{
public:
    virtual ~Presenter() = default;
    virtual void messageBox(const QString& text) = 0;
    virtual int question(const QString& text, const QStringList& buttons) = 0;
};

// The presenter in use; nullptr while there is none (standard error, no questions).
Presenter* presenter();
// Makes the given presenter the one in use (nullptr for none) and returns the one before.
Presenter* setPresenter(Presenter* presenter);

} // namespace framework
