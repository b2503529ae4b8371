#pragma once

#include <QByteArray>
#include <QString>

namespace installation {

// Why CUPS could not list the driver or print with it, or empty when it can: the content
// (as CUPS reads it, decompressed) is read by libcups's own PPD reader at CUPS's default
// conformance, and must have a *NickName or *ModelName, a PageSize option with a default
// choice, and an ImageableArea. Nothing stricter: CUPS tolerates much that stricter
// checks refuse.
// `settled`, when given, says whether the answer is about the content at all: false when
// memory or descriptors ran short, and the same content may well pass another time.
QString ppdProblem(const QByteArray& content, bool* settled = nullptr);

} // namespace installation
