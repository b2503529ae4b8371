#pragma once

#include <QString>

namespace framework {

// Asks the desktop's file manager to show a folder: the freedesktop FileManager1 service
// on the session bus when there is one and it takes the request, the desktop's default
// handler for folders otherwise. Waits for the file manager's answer, yielding to the
// event loop. Returns an error text naming the folder when neither could show it, or
// empty when the request went out.
QString showFolder(const QString& nativePath);

} // namespace framework
