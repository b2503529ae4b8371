/*
 * Starts the window program with "/" as the boot volume's root.
 */
#include "app/Startup.h"
#include "core/FolderItem.h"

int main(int argc, char** argv)
{
    framework::setBootVolumeRoot(QStringLiteral("/"));
    return startup::entryPoint(argc, argv);
}
