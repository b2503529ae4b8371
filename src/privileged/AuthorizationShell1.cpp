#include "privileged/AuthorizationShell1.h"

AuthorizationShell1::AuthorizationShell1(Authorized::Hooks hooks)
    : AuthorizationShell(std::move(hooks.front), hooks.roads), m_log(std::move(hooks.log))
{
}

void AuthorizationShell1::PartialData(const QByteArray& chunk)
{
    // Exactly as read: the tool's own line feeds reach the log as they are.
    if (m_log)
        m_log(chunk);
}

void AuthorizationShell1::Completed()
{
    m_done = true;
}
