/*
 * Starts the command-line installer with "/" as the boot volume's root.
 */
#include "cli/CommandLine.h"
#include "core/FolderItem.h"

int main(int argc, char** argv)
{
    framework::setBootVolumeRoot(QStringLiteral("/"));
    return cli::entryPoint(argc, argv);
}
