#include "cli/CommandLine.h"
#include "core/FolderItem.h"

// The same program, installing into the folder "volume" beside it instead of "/".
int main(int argc, char** argv)
{
    framework::setBootVolumeRoot(framework::applicationFolderPath() + QStringLiteral("/volume"));
    return cli::entryPoint(argc, argv);
}
