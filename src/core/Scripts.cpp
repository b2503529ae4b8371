/*
 * Collects parameters in the order they are added and passes them to the held script; runScript
 * passes an empty list.
 */
#include "core/Scripts.h"

#include <utility>

namespace framework {

ScriptCall::ScriptCall(Script script) : m_script(std::move(script)) {}

void ScriptCall::addInteger(qint64 value)
{
    m_parameters.append(value);
}

void ScriptCall::addString(const QString& value)
{
    m_parameters.append(value);
}

QString ScriptCall::complete()
{
    return m_script(m_parameters);
}

QString runScript(const Script& script)
{
    return script({});
}

} // namespace framework
