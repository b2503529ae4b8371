#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <variant>

namespace framework {

// Scripts that travel with the application, called with integer and string parameters;
// each returns a text. The caller that knows a script hands it in: there is no table of
// scripts by number to look it up in.
using ScriptParameter = std::variant<qint64, QString>;
using Script = std::function<QString(const QList<ScriptParameter>& parameters)>;

// A call of a script with parameters, assembled one parameter at a time.
class ScriptCall
{
public:
    explicit ScriptCall(Script script);

    void addInteger(qint64 value);
    void addString(const QString& value);
    // Runs the script with the parameters added so far and returns its result.
    QString complete();

private:
    Script m_script;
    QList<ScriptParameter> m_parameters;
};

// Runs a script without parameters.
QString runScript(const Script& script);

} // namespace framework
