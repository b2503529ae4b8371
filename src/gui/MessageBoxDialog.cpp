#include "gui/MessageBoxDialog.h"

#include "core/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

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
    setQuestionPresenter([](const QString& text, const QStringList& buttons) {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(QCoreApplication::applicationName());
        box.setText(text);
        box.setIcon(QMessageBox::Question);
        box.setAccessibleName(text);
        QList<QAbstractButton*> pressable;
        for (const QString& name : buttons)
            pressable.append(box.addButton(name, QMessageBox::ActionRole));
        if (!pressable.isEmpty())
            box.setDefaultButton(qobject_cast<QPushButton*>(pressable.constFirst()));
        box.exec();
        return int(pressable.indexOf(box.clickedButton()));
    });
}

} // namespace framework
