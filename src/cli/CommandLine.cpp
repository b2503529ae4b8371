#include "cli/CommandLine.h"

#include "core/Expected.h"
#include "fstools/OSXFileToolsBasic.h"
#include "installation/Installation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace cli {
namespace {

// Exit statuses: what a script or a configuration tool reads.
constexpr int NothingToDo = 0; // all identical, or installed
constexpr int Failed = 1;      // a file failed, or the run could not start
constexpr int WorkToDo = 2;    // --check: something would be added or replaced
constexpr int UsageError = 64; // as sysexits.h has it

void writeOut(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Lines come out as they happen, in order with the copy's own output.
    std::fflush(stdout);
}

void writeError(const QString& text)
{
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
}

QJsonObject jsonOf(const installation::RunResult& result, const QString& folder)
{
    QJsonObject object;
    object.insert(QStringLiteral("folder"), folder);
    const InstallationOutcome none;
    const InstallationOutcome& outcome = result ? *result : none;
    object.insert(QStringLiteral("added"), QJsonArray::fromStringList(outcome.added));
    object.insert(QStringLiteral("replaced"), QJsonArray::fromStringList(outcome.replaced));
    object.insert(QStringLiteral("unchanged"), QJsonArray::fromStringList(outcome.unchanged));
    QJsonArray failed;
    for (const QString& name : outcome.failed) {
        failed.append(QJsonObject{{QStringLiteral("name"), name},
                                  {QStringLiteral("reason"), outcome.reasons.value(name)}});
    }
    object.insert(QStringLiteral("failed"), failed);
    // A run that did not start has no lists to show; the reason says why.
    if (!result)
        object.insert(QStringLiteral("error"), result.error().reason);
    return object;
}

int exitStatus(const installation::RunResult& result, installation::Mode mode)
{
    if (!result || !result->failed.isEmpty())
        return Failed;
    const bool work = !result->added.isEmpty() || !result->replaced.isEmpty();
    return mode == installation::Mode::Check && work ? WorkToDo : NothingToDo;
}

struct Options
{
    installation::Mode mode;
    bool json;
};

int usageError(const QString& text)
{
    std::fprintf(stderr, "ppd-installer-cli: %s\n", qUtf8Printable(text));
    return UsageError;
}

// What the arguments ask for, or the exit status of a usage error. Help and version end
// the program here.
framework::Expected<Options, int> parseArguments()
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Installs the PPD files of the folder \"PPDs\" beside this program into "
                       "CUPS's model folder, as the installer window does."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption check(QStringLiteral("check"),
                                   QStringLiteral("Compare only; change nothing. Exit status 2 "
                                                  "when something would be added or replaced."));
    const QCommandLineOption install(QStringLiteral("install"),
                                     QStringLiteral("Install new and changed PPDs."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("Print one JSON object instead of the log."));
    parser.addOptions({check, install, json});

    // parse(), not process(): process() ends the program with status 1 on a usage error.
    if (!parser.parse(QCoreApplication::arguments()))
        return framework::unexpected(usageError(parser.errorText()));
    if (parser.isSet(help))
        parser.showHelp(0);
    if (parser.isSet(version))
        parser.showVersion();
    if (!parser.positionalArguments().isEmpty())
        return framework::unexpected(usageError(QStringLiteral("unexpected argument: ") +
                                                parser.positionalArguments().constFirst()));
    if (parser.isSet(check) == parser.isSet(install))
        return framework::unexpected(
            usageError(QStringLiteral("give either --check or --install (see --help)")));
    return Options{parser.isSet(check) ? installation::Mode::Check : installation::Mode::Install,
                   parser.isSet(json)};
}

// The log's lines on standard output, or nothing when JSON is asked for; what a window would
// show in a message box on standard error.
installation::RunView viewFor(const Options& options)
{
    installation::RunView view;
    view.tell = writeError;
    view.started = [](int) {};
    view.fileDone = [] {};
    if (options.json) {
        view.logLine = [](const QString&) {};
    } else {
        view.logLine = [](const QString& line) { writeOut(line.toUtf8() + '\n'); };
        // The copy's own messages, as it writes them.
        view.toolOutput = writeOut;
    }
    return view;
}

} // namespace

int entryPoint(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ppd-installer-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PPD_INSTALLER_VERSION));
    const framework::Expected<Options, int> options = parseArguments();
    if (!options)
        return options.error();

    // The report's texts are the window's, which speak of what was done.
    if (options->mode == installation::Mode::Check && !options->json)
        writeOut("Checking only: nothing is changed. What the report calls added or replaced "
                 "is what --install would add or replace.\n");
    const installation::RunResult result = installation::run(options->mode, viewFor(*options));
    if (!result && !result.error().reason.isEmpty())
        writeError(result.error().reason);
    if (options->json) {
        const QString folder = OSXFileToolsBasic::unixPath(installation::PPDfolder());
        writeOut(QJsonDocument(jsonOf(result, folder)).toJson(QJsonDocument::Compact) + '\n');
    }
    return exitStatus(result, options->mode);
}

} // namespace cli
