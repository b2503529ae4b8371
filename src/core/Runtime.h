#pragma once

#include <QString>

#include <exception>

namespace framework {

// Keeps the process arguments for the application object, which the toolkit needs.
void initialise(int& argc, char** argv);
int& argumentCount();
char** argumentValues();

// Runs the toolkit's event loop until the application quits.
void runEventLoop();

// Tells the user which exception went unhandled and lets the program end in order,
// with a non-zero exit status.
void unhandledException(const std::exception* exception);

// The process's exit status: 0 after a normal quit, non-zero after an unhandled exception.
int exitRoutine();

// The class name of an exception, as the user is told it.
QString exceptionClassName(const std::exception* exception);

} // namespace framework
