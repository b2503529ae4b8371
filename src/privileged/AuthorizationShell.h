#pragma once

#include "platform/Authorization.h"
#include "platform/ToolRoads.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <functional>

// Runs one command-line tool with administrator rights and collects what it writes,
// without ever waiting for the tool. A start returns once the tool runs or cannot run;
// after that the owner calls Poll again and again until the output ends. The
// authorization reference is kept from one start to the next, so the rights granted at
// the first start serve the later ones.
//
// One tool at a time: start only while the shell is idle. The start and Poll yield to the
// event loop, and nothing guards against a handler starting, polling or writing to the
// same shell meanwhile.
class AuthorizationShell
{
public:
    // How the program comes back in front after the authentication dialog; may be empty.
    // The roads its reference takes, which must outlive the shell; nullptr: the system's.
    explicit AuthorizationShell(std::function<void()> bringToFront = {},
                                const platform::ToolRoads* roads = nullptr);
    virtual ~AuthorizationShell();
    AuthorizationShell(const AuthorizationShell&) = delete;
    AuthorizationShell& operator=(const AuthorizationShell&) = delete;

    // True when the tool runs and its stream is open. False when nothing runs; ErrorNumber
    // is then 0 for the user's cancel and the failing status otherwise.
    bool AuthorizeAndExecuteArray(const QString& path, const QStringList& args);
    // Reads what output there is now, fires the events and notices the end of the output.
    void Poll();
    // The output collected so far; leaves the buffer empty.
    QByteArray ReadAll();
    // Frees the authorization reference; run when the shell is destroyed.
    void Destructor();
    // Sends bytes to the tool while it is live; does nothing otherwise.
    void Write(const QByteArray& text);
    // Write, then one line feed.
    void WriteLine(const QByteArray& text);
    int32_t ErrorNumber() const { return m_errNum; }

    const QByteArray& buffer() const { return m_buffer; }
    // The tool's stream; meaningful only while IsLive.
    FILE* file() const { return m_file; }
    AuthorizationRef authRef() const { return m_authRef; }
    const platform::ToolRoads* roads() const { return m_roads; }
    bool IsLive() const { return m_isLive; }

protected:
    // Events, fired from inside Poll. The base class handles none.
    // At the end of every Poll while the buffer holds something.
    virtual void DataAvailable() {}
    // Once per run at the end of the output, after the stream has closed and while
    // IsLive still reads true; the stream must not be written to from here.
    virtual void Completed() {}
    // After each read of 1 to 1024 bytes, once the chunk is in the buffer.
    virtual void PartialData(const QByteArray& chunk) { (void)chunk; }

private:
    void bringToFront() const;

    std::function<void()> m_bringToFront;
    const platform::ToolRoads* m_roads;
    QByteArray m_buffer;
    FILE* m_file = nullptr;
    AuthorizationRef m_authRef = nullptr;
    int32_t m_errNum = 0;
    bool m_isLive = false;
};
