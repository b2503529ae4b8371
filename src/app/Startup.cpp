#include "app/Startup.h"

#include "app/App.h"
#include "core/NilObjectException.h"
#include "core/Runtime.h"
#include "installer/Window1.h"
#include "resources/MenuBar1.h"

using framework::nonNil;

namespace startup {

int entryPoint(int argc, char** argv)
{
    static int argumentCount = argc; // the toolkit keeps a reference to it
    framework::initialise(argumentCount, argv);
    Main();
    return framework::exitRoutine();
}

void Main()
{
    try {
        InitPluginEntrypoints();
        // The four file types (text, any, disk, folder) are the Mac's Finder codes; nothing
        // on Linux reads them, so none are registered.
        NewAppInstance();
        MakeDefaultView();
        framework::runEventLoop();
    } catch (const std::exception& exception) {
        framework::unhandledException(&exception);
    } catch (...) {
        framework::unhandledException(nullptr);
    }
}

void InitPluginEntrypoints()
{
    // The program has no plug-ins, and on Linux no table of their entry points to make.
}

void NewAppInstance()
{
    App* app = nullptr;
    {
        // The toolkit settles on its plugins while the application is made. A session's
        // plugin folders (KDE sets one) would bring another Qt's plugins, which fail or
        // crash in this one. GTK, which the desktop's theme brings in, would show screen
        // readers a second, empty copy of the program. Programs started later get the
        // session's values back.
        const framework::ScopedEnvironment toolkitStart({{"QT_PLUGIN_PATH", nullptr},
                                                         {"QT_QPA_PLATFORM_PLUGIN_PATH", nullptr},
                                                         {"NO_AT_BRIDGE", "1"}});
        app = nonNil(new App);
    }
    app->setMenuBar(MenuBar1::shared());
    framework::registerApplication(app);
}

void MakeDefaultView()
{
    nonNil(Window1::accessor())->updateNow();
}

} // namespace startup
