#include "gui/MessageBoxDialog.h"

#include "core/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace framework {

void useMessageBoxDialogs()
{
    setMessageBoxPresenter([](const QString& text) {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(QCoreApplication::applicationName());
        box.setText(text);
        box.setIcon(QMessageBox::NoIcon);
        box.setStandardButtons(QMessageBox::Ok);
        box.setAccessibleName(text);
        box.exec();
    });
}

} // namespace framework
