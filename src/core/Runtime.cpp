/*
 * Keeps the process arguments and exit status in process-wide state: initialise resets the status,
 * runEventLoop and unhandledException can raise it, and exitRoutine reports it.
 */
#include "core/Runtime.h"

#include "core/MessageBox.h"
#include "core/TestApi.h"

#include <QCoreApplication>

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace framework {
namespace {
int s_argc = 0;
char** s_argv = nullptr;
int s_exitStatus = 0;
} // namespace

void initialise(int& argc, char** argv)
{
    s_argc = argc;
    s_argv = argv;
    s_exitStatus = 0;
}

int& argumentCount()
{
    return s_argc;
}

char** argumentValues()
{
    return s_argv;
}

void runEventLoop()
{
    // A zero result leaves the status as it was, so a status of 1 already set is not overwritten.
    const int status = QCoreApplication::exec();
    if (status != 0)
        s_exitStatus = status;
}

QString exceptionClassName(const std::exception* exception)
{
    if (!exception)
        return QStringLiteral("an unknown exception");
    int status = 0;
    // The demangled name is allocated with malloc, hence free as the deleter; if demangling fails,
    // the raw type name is used.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(*exception).name(), nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : typeid(*exception).name());
}

void unhandledException(const std::exception* exception)
{
    s_exitStatus = 1;
    QString text = QStringLiteral("An exception of class %1 was not handled. "
                                  "The application must shut down.")
                       .arg(exceptionClassName(exception));
    // what() is added only when it says more than the class name; a NilObjectException's what()
    // equals its name, so it is not repeated.
    if (exception && exceptionClassName(exception) != QString::fromLatin1(exception->what()))
        text += QStringLiteral("\n\n") + QString::fromLocal8Bit(exception->what());
    messageBox(text);
    if (QCoreApplication::instance())
        QCoreApplication::exit(s_exitStatus);
}

int exitRoutine()
{
    return s_exitStatus;
}

namespace test {
void resetState()
{
    resetQuitRequest();
    s_exitStatus = 0;
}
} // namespace test

} // namespace framework
