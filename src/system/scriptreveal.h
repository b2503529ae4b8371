#pragma once

#include "core/Scripts.h"
#include "core/Variant.h"

#include <QList>
#include <QString>

// Runs the reveal script, which shows a folder in the file manager.
namespace scriptreveal {

// Script 168: shows the folder named by its one parameter, a colon path, in the file
// manager. Empty on success, an error text otherwise.
QString script168(const QList<framework::ScriptParameter>& parameters);

// Integers travel to the script as integers, every other value as its string form. Tests
// hand in a script of their own.
QString scriptreveal(const QList<framework::Variant>& parameters,
                     const framework::Script& script = script168);

} // namespace scriptreveal
