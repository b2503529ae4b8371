#include "cli/CommandLine.h"

#include "cli/PrinterUpdate.h"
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

int exitStatus(const installation::RunResult& result, installation::Mode mode,
               const PrinterResults& printers)
{
    if (!result || !result->failed.isEmpty() || printers.failed)
        return Failed;
    const bool work = !result->added.isEmpty() || !result->replaced.isEmpty() || printers.work;
    return mode == installation::Mode::Check && work ? WorkToDo : NothingToDo;
}

struct Options
{
    installation::Mode mode;
    bool json;
    bool updatePrinters;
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
    const QCommandLineOption updatePrinters(
        QStringLiteral("update-printers"),
        QStringLiteral("Move the CUPS queues that use a replaced PPD to the new version "
                       "(with --check: list them; they count as work)."));
    parser.addOptions({check, install, json, updatePrinters});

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
                   parser.isSet(json), parser.isSet(updatePrinters)};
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
    const std::optional<printers::Before> before =
        options->updatePrinters ? std::make_optional(printers::lookBeforeRun()) : std::nullopt;
    const installation::RunView view = viewFor(*options);
    const installation::RunResult result = installation::run(options->mode, view);
    if (!result && !result.error().reason.isEmpty())
        writeError(result.error().reason);
    PrinterResults moved;
    if (before)
        moved = cli::updatePrinters(*before, result, options->mode == installation::Mode::Check,
                                    view.logLine);
    if (options->json) {
        const QString folder = OSXFileToolsBasic::unixPath(installation::PPDfolder());
        QJsonObject object = jsonOf(result, folder);
        for (auto it = moved.json.constBegin(); it != moved.json.constEnd(); ++it)
            object.insert(it.key(), it.value());
        writeOut(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
    }
    return exitStatus(result, options->mode, moved);
}

} // namespace cli
