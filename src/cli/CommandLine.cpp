#include "cli/CommandLine.h"

#include "cli/PrinterUpdate.h"
#include "core/MessageBox.h"
#include "fstools/OSXFileToolsBasic.h"
#include "installation/Installation.h"
#include "privileged/LogSink.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <optional>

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

QJsonObject jsonOf(const std::optional<InstallationOutcome>& outcome, const QString& folder,
                   const QString& error)
{
    QJsonObject object;
    object.insert(QStringLiteral("folder"), folder);
    const InstallationOutcome none;
    const InstallationOutcome& result = outcome ? *outcome : none;
    object.insert(QStringLiteral("added"), QJsonArray::fromStringList(result.added));
    object.insert(QStringLiteral("replaced"), QJsonArray::fromStringList(result.replaced));
    object.insert(QStringLiteral("unchanged"), QJsonArray::fromStringList(result.unchanged));
    QJsonArray failed;
    for (const QString& name : result.failed) {
        failed.append(QJsonObject{{QStringLiteral("name"), name},
                                  {QStringLiteral("reason"), result.reasons.value(name)}});
    }
    object.insert(QStringLiteral("failed"), failed);
    // A run that did not start has no lists to show; the message box's text says why.
    if (!outcome)
        object.insert(QStringLiteral("error"), error);
    return object;
}

int exitStatus(const std::optional<InstallationOutcome>& outcome, installation::Mode mode,
               const PrinterResults& printers)
{
    if (!outcome || !outcome->failed.isEmpty() || printers.failed)
        return Failed;
    const bool work = !outcome->added.isEmpty() || !outcome->replaced.isEmpty() || printers.work;
    return mode == installation::Mode::Check && work ? WorkToDo : NothingToDo;
}

} // namespace

int entryPoint(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ppd-installer-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PPD_INSTALLER_VERSION));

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

    const auto usageError = [](const QString& text) {
        std::fprintf(stderr, "ppd-installer-cli: %s\n", qUtf8Printable(text));
        return UsageError;
    };
    // parse(), not process(): process() ends the program with status 1 on a usage error.
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(help))
        parser.showHelp(0);
    if (parser.isSet(version))
        parser.showVersion();
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("unexpected argument: ") +
                          parser.positionalArguments().constFirst());
    if (parser.isSet(check) == parser.isSet(install))
        return usageError(QStringLiteral("give either --check or --install (see --help)"));

    const bool asJson = parser.isSet(json);
    const installation::Mode mode =
        parser.isSet(check) ? installation::Mode::Check : installation::Mode::Install;

    // Message boxes go to standard error; the last one also says in JSON why a run ended.
    QString lastMessage;
    framework::setMessageBoxPresenter([&lastMessage](const QString& text) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(text));
        lastMessage = text;
    });
    installation::RunView view;
    view.started = [](int) {};
    view.fileDone = [] {};
    if (asJson) {
        view.logLine = [](const QString&) {};
    } else {
        view.logLine = [](const QString& line) { writeOut(line.toUtf8() + '\n'); };
        // The copy's own messages, as it writes them.
        Authorized::setLogSink(writeOut);
    }

    // The report's texts are the window's, which speak of what was done.
    if (mode == installation::Mode::Check && !asJson)
        writeOut("Checking only: nothing is changed. What the report calls added or replaced "
                 "is what --install would add or replace.\n");
    const std::optional<printers::Before> before =
        parser.isSet(updatePrinters) ? std::make_optional(printers::lookBeforeRun()) : std::nullopt;
    const std::optional<InstallationOutcome> outcome = installation::run(mode, view);
    PrinterResults moved;
    if (before)
        moved =
            cli::updatePrinters(*before, outcome, mode == installation::Mode::Check, view.logLine);
    if (asJson) {
        const QString folder = OSXFileToolsBasic::unixPath(installation::PPDfolder());
        QJsonObject object = jsonOf(outcome, folder, lastMessage);
        for (auto it = moved.json.constBegin(); it != moved.json.constEnd(); ++it)
            object.insert(it.key(), it.value());
        writeOut(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
    }
    return exitStatus(outcome, mode, moved);
}

} // namespace cli
