#pragma once

#include <QByteArray>
#include <QString>

namespace printers {

// The quoted value of a main keyword of a PPD's content (*NickName, *ModelName, ...), the
// first one given; empty when the file has none.
QString mainKeyword(const QByteArray& content, const QByteArray& keyword);

} // namespace printers
