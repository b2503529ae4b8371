#include "core/MacErrors.h"

#include <cerrno>

namespace framework {

OSErr macError(int error)
{
    switch (error) {
    case 0:
        return noErr;
    case ENOENT:
    case ELOOP:
        return fnfErr;
    case ENOTDIR:
        return dirNFErr;
    // Refused by the file's permissions, as a Mac reports a denied access.
    case EACCES:
        return afpAccessDenied;
    case EPERM:
        return permErr;
    case EEXIST:
        return dupFNErr;
    case ENAMETOOLONG:
        return bdNamErr;
    case EROFS:
        return vLckdErr;
    case ENOSPC:
    case EDQUOT:
        return dskFulErr;
    case EMFILE:
    case ENFILE:
        return tmfoErr;
    case ENOMEM:
        return memFullErr;
    default:
        return ioErr;
    }
}

} // namespace framework
