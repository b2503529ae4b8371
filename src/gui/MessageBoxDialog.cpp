/*
 * Shows the framework's message boxes as modal dialogs over the active window, titled with the
 * application name; useMessageBoxDialogs installs one stateless presenter unless another is
 * already set.
 */
#include "gui/MessageBoxDialog.h"

#include "core/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace framework {
namespace {

class DialogPresenter : public Presenter
{
public:
    void messageBox(const QString& text) override
    {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(QCoreApplication::applicationName());
        box.setText(text);
        box.setIcon(QMessageBox::NoIcon);
        box.setStandardButtons(QMessageBox::Ok);
        box.setAccessibleName(text);
        box.exec();
    }

    int question(const QString& text, const QStringList& buttons) override
    {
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
        // Index in the names list of the button pressed, e.g. 1 for the second name; indexOf gives
        // -1 when the clicked button is none of the added ones.
        return int(pressable.indexOf(box.clickedButton()));
    }
};

} // namespace

void useMessageBoxDialogs()
{
    // Holds no state, so one serves the whole process.
    static DialogPresenter dialogs;
    // A presenter set earlier, such as a test's, is kept.
    if (!presenter())
        setPresenter(&dialogs);
}

} // namespace framework
