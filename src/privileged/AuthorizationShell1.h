#pragma once

#include "privileged/AuthorizationShell.h"
#include "privileged/Hooks.h"

// The shell the program uses: the tool's output goes to the log as it arrives, and `done`
// tells the owner that the output has ended.
class AuthorizationShell1 : public AuthorizationShell
{
public:
    // Where the output goes and how the program comes back in front.
    explicit AuthorizationShell1(Authorized::Hooks hooks);

    bool done() const { return m_done; }
    // Cleared by the owner before each start.
    void setDone(bool done) { m_done = done; }

protected:
    void PartialData(const QByteArray& chunk) override;
    void Completed() override;

private:
    Authorized::LogSink m_log;
    bool m_done = false;
};
