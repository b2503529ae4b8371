#pragma once

#include <QString>

#include <functional>

namespace framework {

// A modal box showing one text; returns when the user has dismissed it. Without a
// window system (the command line) the text goes to standard error.
void messageBox(const QString& text);

// How a message box is shown: the GUI installs its dialog here.
using MessageBoxPresenter = std::function<void(const QString&)>;
void setMessageBoxPresenter(MessageBoxPresenter presenter);

} // namespace framework
