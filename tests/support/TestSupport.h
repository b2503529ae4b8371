#pragma once

#include "core/MessageBox.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// While it lives, the presenter in use: it records the texts of message boxes and of
// questions instead of showing them, and answers questions as it was told (-1, dismissed,
// when it was told nothing).
class MessageBoxRecorder : public framework::Presenter
{
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder() override;
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    QStringList texts() const { return m_texts; }
    void clear() { m_texts.clear(); }
    // The button the next unanswered question gets pressed, by index.
    void setNextAnswer(int button) { m_answers.append(button); }

    void messageBox(const QString& text) override;
    int question(const QString& text, const QStringList& buttons) override;

private:
    framework::Presenter* m_before;
    QStringList m_texts;
    QList<int> m_answers;
};

// Makes the folder the program's home: "PPDs" beside the application and "volume" as the
// boot volume, as for the sandbox build.
void useSandbox(const QString& folder);

// A scratch folder that is the program's world while a test uses it: "app" holds the
// application (so "app/PPDs" is its source folder) and "volume" is the boot volume.
// activate() points the program at it; clear() empties it and points the program back at
// the real system, as the destructor does.
class Sandbox
{
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    QString path(const QString& relative = QString()) const;
    void activate();
    void clear();

private:
    static void useTheSystem();

    QTemporaryDir m_dir;
};

// Special files a medium can hold, made where a test needs them (QVERIFY on failure).
void makeFifo(const QString& path);
void makeSocket(const QString& path);

// Writes a file, creating the folders on its path.
void writeFile(const QString& path, const QByteArray& content);

// The ways a source folder can hold no PPD, as rows of a `setup` column, and the folder at
// `ppds` made that way: "empty", "missing", "others" (only files and folders that are not
// PPDs) or "file" (a file where the folder belongs).
void addNoPpdRows();
void makeNoPpdFolder(const QString& ppds, const QString& setup);

// A small but complete PPD of that model, as CUPS needs it to list the driver and print
// with it; `extra` goes in before its last line.
QByteArray ppd(const QByteArray& model, const QByteArray& extra = {});

// Gzip data of the content, whose header's time stamp is `stamp`, as a driver compressed
// on another day has.
QByteArray gzip(const QByteArray& content, char stamp = 0);

} // namespace testsupport
