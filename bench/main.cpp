// The benchmarks: each figure is the program against an obvious alternative (or against
// itself at another size), measured side by side in one run, as a ratio with its target.
//
//   ppd-bench                 runs every benchmark in a scratch folder under /tmp
//   ppd-bench --keep          the same, and leaves the scratch folder in place
//   ppd-bench --only NAME     only that benchmark (listing, install, large, real, waiting,
//                             log, memory)
//
// The program is driven through its own libraries on the offscreen platform: in this
// process for the installation runs, the wait and the log, and in child processes of this
// same executable where a whole process is measured (the start-up, the peak memory).

#include "Fixtures.h"
#include "Measure.h"
#include "app/Startup.h"
#include "core/EventLoop.h"
#include "core/FolderItem.h"
#include "core/MessageBox.h"
#include "core/Runtime.h"
#include "gui/Controls.h"
#include "installer/Window1.h"
#include "installer/debugRoutines.h"
#include "platform/ToolRoads.h"
#include "privileged/Authorized.h"
#include "privileged/Hooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {

const QString SystemFolder = QStringLiteral("volume/usr/share/cups/model");
constexpr qint64 MB = qint64(1) << 20;
// Repetitions of each timed run, taken in turn with the alternative; the median counts.
constexpr int Rounds = 5;
// The same for the real collection, whose runs take seconds each.
constexpr int RealRounds = 3;

QString s_self; // this executable, for the child runs

// ---- Child runs: one process from its start to the end of what is measured.

class ErrorOutputBoxes : public framework::Presenter
{
    void messageBox(const QString& text) override
    {
        std::fprintf(stderr, "message box: %s\n", qPrintable(text));
    }
    int question(const QString&, const QStringList&) override { return -1; }
};

// Brings the program up as its start-up does, on the given folder, and opens the window
// (which writes the introduction); no event loop follows.
void startFramework(char** argv)
{
    static int count = 1;
    framework::initialise(count, argv);
    startup::InitPluginEntrypoints();
    // A message box would wait for a person; its text goes to the error output instead.
    static ErrorOutputBoxes boxes;
    framework::setPresenter(&boxes);
    startup::NewAppInstance();
}

double s_windowAsked = 0; // when start-up asked for the window

void startProgram(const QString& folder, char** argv)
{
    framework::setApplicationFolder(folder);
    framework::setBootVolumeRoot(folder + QStringLiteral("/volume"));
    startFramework(argv);
    s_windowAsked = measure::now();
    startup::MakeDefaultView();
}

QByteArray logText()
{
    return qobject_cast<framework::EditField*>(
               Window1::accessor()->control(QStringLiteral("EditFieldLog")))
        ->Text();
}

// Prints the time at the end of the introduction and the number of log lines, then ends
// at once: tearing the window down is not part of the figure.
[[noreturn]] void childIntroduction(const QString& folder, char** argv)
{
    startProgram(folder, argv);
    const double ended = measure::now();
    std::printf("%.9f %.9f %lld\n", ended, s_windowAsked,
                static_cast<long long>(logText().count('\r')));
    std::fflush(stdout);
    ::_exit(0);
}

// Opens the window on the folder and compares the named PPD with its installed copy.
[[noreturn]] void childMatch(const QString& folder, const QString& name, char** argv)
{
    startProgram(folder, argv);
    const bool same = Window1::accessor()->match(name);
    std::printf("%s\n", same ? "same" : "different");
    std::fflush(stdout);
    ::_exit(0);
}

// ---- The figures

struct Figure
{
    QString name;
    double ratio = 0;
    double target = 0;
    QString detail;
    QString unit = QStringLiteral("x");
    bool met() const { return ratio <= target; }
};

// A figure that could not be taken here, and why.
struct Skipped
{
    QString name;
    double target = 0;
    QString why;
};

std::vector<Figure> s_figures;
std::vector<Skipped> s_skipped;

void report(Figure figure)
{
    figure.detail.replace(QStringLiteral("%R"), QString::number(Rounds));
    s_figures.push_back(figure);
    std::printf("  %-24s %7.3g%s  (target at most %g%s: %s)\n      %s\n", qPrintable(figure.name),
                figure.ratio, qPrintable(figure.unit), figure.target, qPrintable(figure.unit),
                figure.met() ? "met" : "NOT MET", qPrintable(figure.detail));
    std::fflush(stdout);
}

[[noreturn]] void fail(const QString& why)
{
    std::fprintf(stderr, "benchmark failed: %s\n", qPrintable(why));
    std::exit(2);
}

QString ms(double seconds)
{
    return QString::number(seconds * 1000, 'f', 1) + QStringLiteral(" ms");
}

// The median of the runs, and their range.
QString spread(const std::vector<double>& runs)
{
    const auto [least, most] = std::minmax_element(runs.begin(), runs.end());
    return QStringLiteral("%1 (%2 to %3)").arg(ms(measure::median(runs)), ms(*least), ms(*most));
}

// ---- Listing growth

void makeListingFolder(const QString& folder, int files)
{
    QDir().mkpath(folder + QStringLiteral("/volume"));
    for (int i = 0; i < files; ++i) {
        const QString name =
            QStringLiteral("%1/PPDs/Printer %2.ppd").arg(folder).arg(i, 5, 10, QChar('0'));
        fixtures::writeFile(name, fixtures::ppdText(uint64_t(i), 600 + (i * 37) % 1400));
    }
}

struct Introduction
{
    double fromStart = 0;  // from the start of the process
    double fromWindow = 0; // from the moment start-up asks for the window
};

Introduction introduction(const QString& folder, int files)
{
    // Each folder's entries and files are fresh in the caches when its run starts.
    measure::warm(folder + QStringLiteral("/PPDs"));
    const measure::ChildRun run =
        measure::run(s_self, {QStringLiteral("--child-introduction"), folder});
    const QList<QByteArray> fields = run.output.trimmed().split(' ');
    if (!run.exitedCleanly || fields.size() != 3)
        fail(QStringLiteral("the introduction of %1 files did not run").arg(files));
    if (fields[2].toLongLong() != files + 7)
        fail(QStringLiteral("the introduction of %1 files wrote %2 lines")
                 .arg(files)
                 .arg(QString::fromLatin1(fields[2])));
    return {fields[0].toDouble() - run.startedAt, fields[0].toDouble() - fields[1].toDouble()};
}

void listingGrowth(const QString& scratch)
{
    const QString small = scratch + QStringLiteral("/listing-5000");
    const QString large = scratch + QStringLiteral("/listing-20000");
    makeListingFolder(small, 5000);
    makeListingFolder(large, 20000);
    std::vector<double> smallRuns;
    std::vector<double> largeRuns;
    std::vector<double> smallWindow;
    std::vector<double> largeWindow;
    // One run of each first, untimed, fills the caches of both folders alike.
    introduction(small, 5000);
    introduction(large, 20000);
    for (int round = 0; round < Rounds; ++round) {
        const Introduction a = introduction(small, 5000);
        const Introduction b = introduction(large, 20000);
        smallRuns.push_back(a.fromStart);
        largeRuns.push_back(b.fromStart);
        smallWindow.push_back(a.fromWindow);
        largeWindow.push_back(b.fromWindow);
    }
    const double a = measure::median(smallRuns);
    const double b = measure::median(largeRuns);
    report({QStringLiteral("listing growth"), b / a, 4.5,
            QStringLiteral("start to end of introduction, median of %R: 20,000 PPDs %1, 5,000 "
                           "PPDs %2 (of which the window and its introduction %3 and %4)")
                .arg(ms(b), ms(a), ms(measure::median(largeWindow)),
                     ms(measure::median(smallWindow)))});
}

// ---- Installation runs

struct InstallFolders
{
    QString root;
    QString source;
    QString system;
    int files = 0;
    QString label;       // how the figures name the set
    int installable = 0; // the files libcups accepts, which a run installs
};

InstallFolders makeInstallFolders(const QString& root, int files, qint64 total,
                                  const QString& label)
{
    InstallFolders folders{
        root, root + QStringLiteral("/PPDs"), root + QLatin1Char('/') + SystemFolder, files, label,
        files};
    QDir().mkpath(folders.system);
    const std::vector<qint64> sizes = fixtures::realSizes(files, 10 * 1000, 600 * 1000, total);
    for (size_t i = 0; i < sizes.size(); ++i) {
        const QString name = QStringLiteral("%1/Vendor Model %2.ppd")
                                 .arg(folders.source)
                                 .arg(int(i), 5, 10, QChar('0'));
        fixtures::writeFile(name, fixtures::ppdText(1000 + i, sizes[i]));
    }
    return folders;
}

void useFolders(const InstallFolders& folders)
{
    framework::setApplicationFolder(folders.root);
    framework::setBootVolumeRoot(folders.root + QStringLiteral("/volume"));
    delete framework::Window::find<Window1>();
    Window1::accessor();
}

// The system folder holds that many files, each with the bytes of its source.
bool installedAll(const InstallFolders& folders, int count)
{
    const QStringList names = QDir(folders.system).entryList(QDir::Files);
    for (const QString& name : names) {
        QFile source(folders.source + QLatin1Char('/') + name);
        QFile installed(folders.system + QLatin1Char('/') + name);
        if (!source.open(QIODevice::ReadOnly) || !installed.open(QIODevice::ReadOnly) ||
            source.readAll() != installed.readAll())
            return false;
    }
    return names.size() == count;
}

// One press of "Install PPDs"; returns its time, and checks the report it wrote.
double programInstall(const QByteArray& expectedReportStart)
{
    const qsizetype before = logText().size();
    const double started = measure::now();
    Window1::accessor()->install();
    const double seconds = measure::now() - started;
    const QByteArray written = logText().mid(before);
    if (!written.startsWith(expectedReportStart))
        fail(
            QStringLiteral("the installation wrote: %1").arg(QString::fromUtf8(written.left(200))));
    return seconds;
}

double bashSeconds(const QString& script, const QStringList& arguments)
{
    const measure::ChildRun run = measure::runBash(script, arguments);
    if (!run.exitedCleanly && !script.contains(QStringLiteral("cmp")))
        fail(QStringLiteral("bash: %1 failed").arg(script));
    return run.seconds;
}

const QString CopyLoop =
    QStringLiteral("for f in \"$1\"/*; do /bin/cp -fp \"$f\" \"$2/${f##*/}\"; done");
const QString CompareLoop =
    QStringLiteral("for f in \"$1\"/*; do cmp -s \"$f\" \"$2/${f##*/}\"; done");

// Before a run of all new files: an empty system folder, nothing left to write back, the
// sources in the page cache.
void emptySystem(const InstallFolders& folders)
{
    measure::emptyFolder(folders.system);
    measure::settle();
    measure::warm(folders.source);
}

// Before a run of all identical files: both sides in the page cache.
void warmBoth(const InstallFolders& folders)
{
    measure::settle();
    measure::warm(folders.source);
    measure::warm(folders.system);
}

const QString RsyncCompare = QStringLiteral("rsync -rtcn \"$1\"/ \"$2\"/");
const QByteArray AllIdenticalReport = "No PPDs were added.\rNo PPDs were replaced.\r"
                                      "These PPDs match the versions on the CD";

// One press installing every file anew into an empty system folder.
double programInstallAllNew(const InstallFolders& folders)
{
    emptySystem(folders);
    const double seconds = programInstall("These PPDs were added:\r");
    if (!installedAll(folders, folders.installable))
        fail(QStringLiteral("the program did not install every file"));
    return seconds;
}

// What the sync of each new copy costs on this disk: the same files written under a
// hidden name and renamed into an empty folder, without and with a sync of each.
QString syncCost(const InstallFolders& folders)
{
    std::vector<double> plain;
    std::vector<double> synced;
    for (int round = 0; round < Rounds; ++round) {
        for (const bool sync : {false, true}) {
            emptySystem(folders);
            (sync ? synced : plain)
                .push_back(measure::writeAndRename(folders.source, folders.system, sync));
        }
    }
    const double a = measure::median(plain);
    const double b = measure::median(synced);
    return QStringLiteral("; the syncs: the same files written and renamed take %1, %2 with a "
                          "sync each (%3 of syncs)")
        .arg(ms(a), ms(b), ms(b - a));
}

void installAllNew(const InstallFolders& folders, bool withSyncCost)
{
    std::vector<double> program;
    std::vector<double> copyLoop;
    for (int round = 0; round < Rounds; ++round) {
        program.push_back(programInstallAllNew(folders));
        emptySystem(folders);
        copyLoop.push_back(bashSeconds(CopyLoop, {folders.source, folders.system}));
    }
    if (!installedAll(folders, folders.files))
        fail(QStringLiteral("the copy loop did not install every file"));
    const double a = measure::median(program);
    const double b = measure::median(copyLoop);
    // A durable copy's syncs alone cost about half the loop, which neither syncs nor checks.
    report({QStringLiteral("install, all new"), a / b, 0.8,
            QStringLiteral("%1 new PPDs, median of %R: the window's run %2, bash loop of "
                           "/bin/cp -fp %3%4")
                .arg(folders.label, spread(program), spread(copyLoop),
                     withSyncCost ? syncCost(folders) : QString())});
}

// The copy as an ordinary user makes it: through the helper, which takes the user's rights
// to open each source. The helper is started directly as root in place of pkexec (polkit
// cannot be asked without a person), on the same channel; it is told that the user
// "nobody" asked, as pkexec would tell it.
void installThroughHelper(const InstallFolders& folders, const QString& scratch)
{
    const QString standIn = scratch + QStringLiteral("/pkexec-stand-in");
    fixtures::writeFile(standIn, "#!/bin/sh\nPKEXEC_UID=65534 exec \"$@\"\n");
    QFile::setPermissions(standIn, QFile::ReadOwner | QFile::ExeOwner);
    // The user the helper acts for must be able to read the sources.
    QFile::setPermissions(scratch, QFile::permissions(scratch) | QFile::ReadOther |
                                       QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    // One set of roads switched between root's and the helper's, so that the helper, once
    // started, serves the later rounds as it serves a run's later copies.
    platform::ToolRoads roads;
    roads.pkexec = QFile::encodeName(standIn).toStdString();
    roads.helper = PPD_HELPER_PATH;
    const Authorized::UseHooks inUse({{}, {}, &roads});
    std::vector<double> root;
    std::vector<double> helper;
    for (int round = 0; round < Rounds; ++round) {
        roads.road = platform::ToolRoads::Road::ByUser;
        root.push_back(programInstallAllNew(folders));
        roads.road = platform::ToolRoads::Road::ThroughHelper;
        helper.push_back(programInstallAllNew(folders));
    }
    const double a = measure::median(helper);
    const double b = measure::median(root);
    report({QStringLiteral("install through helper"), a / b, 1.1,
            QStringLiteral("%1 new PPDs, median of %R: through the helper (started without "
                           "pkexec) %2, as root in the program %3")
                .arg(folders.label, spread(helper), spread(root))});
}

void installAllIdentical(const InstallFolders& folders, bool againstCmp)
{
    // The installed copies are those the last copy loop made: the same bytes and times.
    std::vector<double> program;
    std::vector<double> rsync;
    std::vector<double> compareLoop;
    for (int round = 0; round < Rounds; ++round) {
        warmBoth(folders);
        program.push_back(programInstall(AllIdenticalReport));
        warmBoth(folders);
        rsync.push_back(bashSeconds(RsyncCompare, {folders.source, folders.system}));
        if (againstCmp) {
            warmBoth(folders);
            compareLoop.push_back(bashSeconds(CompareLoop, {folders.source, folders.system}));
        }
    }
    const double a = measure::median(program);
    const double r = measure::median(rsync);
    report({QStringLiteral("install, all identical"), a / r, 1.0,
            QStringLiteral("the same %1 unchanged, median of %R: the window's run %2, rsync "
                           "-rtcn %3")
                .arg(folders.label, spread(program), spread(rsync))});
    if (!againstCmp)
        return;
    const double c = measure::median(compareLoop);
    report({QStringLiteral("install, all identical"), a / c, 0.1,
            QStringLiteral("the same %1 unchanged, median of %R: the window's run %2, bash "
                           "loop of cmp -s %3")
                .arg(folders.label, spread(program), spread(compareLoop))});
}

void installation(const QString& scratch)
{
    const InstallFolders folders = makeInstallFolders(scratch + QStringLiteral("/install"), 1000,
                                                      90 * MB, QStringLiteral("1,000 (90 MB)"));
    useFolders(folders);
    installAllNew(folders, true);
    installThroughHelper(folders, scratch);
    installAllNew(folders, false);
    installAllIdentical(folders, true);
}

// A vendor's whole range: the window's introduction, then a run of new files, then one
// of unchanged ones.
void largeSet(const QString& scratch)
{
    constexpr int Files = 6000;
    const InstallFolders folders = makeInstallFolders(scratch + QStringLiteral("/large"), Files,
                                                      240 * MB, QStringLiteral("6,000 (240 MB)"));
    introduction(folders.root, Files);
    std::vector<double> runs;
    for (int round = 0; round < Rounds; ++round)
        runs.push_back(introduction(folders.root, Files).fromStart);
    const double seconds = measure::median(runs);
    report({QStringLiteral("large set, introduction"), seconds, 1.0,
            QStringLiteral("seconds from the start of the process to the end of the "
                           "introduction of 6,000 PPDs, median of %R: %1")
                .arg(ms(seconds)),
            QStringLiteral(" s")});
    useFolders(folders);
    installAllNew(folders, false);
    installAllIdentical(folders, false);
}

// ---- A real driver collection

// The window's program as a command: a copy of the sandbox's command-line installer in the
// folder, so that it finds "PPDs" and "volume" beside it, with the PPD checker it starts
// from beside itself (without it every file is refused and nothing is copied).
QString placeCommandLine(const InstallFolders& folders)
{
    const QString program = QStringLiteral(PPD_CLI_PATH);
    const QString checker = QStringLiteral("ppd-installer-checker");
    const QString copy = folders.root + QStringLiteral("/ppd-installer-cli-sandbox");
    const QString checkerCopy = folders.root + QLatin1Char('/') + checker;
    QFile::remove(copy);
    QFile::remove(checkerCopy);
    if (!QFile::copy(program, copy) ||
        !QFile::copy(QFileInfo(program).dir().filePath(checker), checkerCopy))
        fail(QStringLiteral("cannot copy the command-line installer and its checker to %1")
                 .arg(folders.root));
    return copy;
}

// One run of the command-line installer; returns its time, and checks what it wrote.
double commandLineRun(const QString& program, const QString& option,
                      const QByteArray& expectedReportPart)
{
    const measure::ChildRun run = measure::run(program, {option});
    if (!run.exitedCleanly || !run.output.contains(expectedReportPart))
        fail(QStringLiteral("ppd-installer-cli %1 wrote: %2")
                 .arg(option, QString::fromUtf8(run.output.right(300))));
    return run.seconds;
}

// What one side of a comparison ran, and how long each round took.
struct Side
{
    QString figure;
    double target = 0;
    QString how;
    std::vector<double> runs;
};

// The figures of the real collection's runs against their common peer.
void reportAgainst(const InstallFolders& folders, const QString& what, const QString& peer,
                   const std::vector<double>& peerRuns, const std::vector<Side>& ours)
{
    for (const Side& side : ours)
        report({side.figure, measure::median(side.runs) / measure::median(peerRuns), side.target,
                QStringLiteral("%1, %2, median of %3: %4 %5, %6 %7")
                    .arg(folders.label, what, QString::number(RealRounds), side.how,
                         spread(side.runs), peer, spread(peerRuns))});
}

void reportRealSkipped(const QString& why)
{
    for (const auto& [name, target] : {std::pair{"real, all new", 1.5},
                                       {"real, all new, cli", 1.5},
                                       {"real, identical, cli", 0.7},
                                       {"real, identical", 1.0}}) {
        s_skipped.push_back({QLatin1String(name), target, why});
        std::printf("  %-24s skipped: %s\n", name, qPrintable(why));
    }
    std::fflush(stdout);
}

// Debian's openprinting-ppds, unpacked into the scratch folder by scripts/real-ppds.sh: the
// window's run and the command line against rsync doing the same with the same guarantee,
// all new (each copy durable before the next) and all identical (every byte compared).
void realCollection(const QString& scratch)
{
    // The command line is a process of its own, which would ask pkexec at every run.
    if (::geteuid() != 0) {
        reportRealSkipped(QStringLiteral("taken as root only"));
        return;
    }
    const QString root = scratch + QStringLiteral("/real");
    InstallFolders folders{
        root, root + QStringLiteral("/PPDs"), root + QLatin1Char('/') + SystemFolder, 0, {}, 0};
    QDir().mkpath(folders.system);
    const measure::ChildRun unpacked =
        measure::runBash(QStringLiteral("\"$1\" \"$2\" 2>&1"),
                         {QStringLiteral(PPD_REAL_PPDS_SCRIPT), folders.source});
    if (!unpacked.exitedCleanly) {
        const QString said = QString::fromUtf8(unpacked.output).trimmed();
        reportRealSkipped(said.isEmpty() ? QStringLiteral("scripts/real-ppds.sh failed")
                                         : said.section(QLatin1Char('\n'), -1));
        return;
    }
    folders.files = int(QDir(folders.source).entryList(QDir::Files).size());
    folders.label = QStringLiteral("%1 real PPDs (%2)")
                        .arg(folders.files)
                        .arg(QString::fromUtf8(unpacked.output).trimmed().section(' ', 2));
    std::printf("  %s unpacked from openprinting-ppds\n", qPrintable(folders.label));
    const QString commandLine = placeCommandLine(folders);
    useFolders(folders);

    const QString durableCopy = QStringLiteral("rsync -rt --fsync \"$1\"/ \"$2\"/");
    // A check first, untimed, learns which files libcups refuses and fills the caches.
    emptySystem(folders);
    const QJsonObject checked =
        QJsonDocument::fromJson(
            measure::run(commandLine, {QStringLiteral("--check"), QStringLiteral("--json")}).output)
            .object();
    if (!checked.contains(QStringLiteral("added")))
        fail(QStringLiteral("ppd-installer-cli --check --json did not run"));
    const int refused = int(checked.value(QStringLiteral("failed")).toArray().size());
    // A run that refuses everything measures nothing.
    if (refused == folders.files)
        fail(QStringLiteral("ppd-installer-cli --check refused every file: %1")
                 .arg(QString::fromUtf8(QJsonDocument(checked).toJson(QJsonDocument::Compact))
                          .left(300)));
    folders.installable = folders.files - refused;
    if (refused > 0)
        std::printf("  libcups refuses %d of them; the runs leave those out\n", refused);

    std::vector<double> window;
    std::vector<double> cli;
    std::vector<double> rsync;
    for (int round = 0; round < RealRounds; ++round) {
        window.push_back(programInstallAllNew(folders));
        emptySystem(folders);
        cli.push_back(
            commandLineRun(commandLine, QStringLiteral("--install"), "These PPDs were added:\n"));
        if (!installedAll(folders, folders.installable))
            fail(QStringLiteral("ppd-installer-cli --install did not install every file"));
        emptySystem(folders);
        rsync.push_back(bashSeconds(durableCopy, {folders.source, folders.system}));
    }
    if (!installedAll(folders, folders.files))
        fail(QStringLiteral("rsync did not copy every file"));
    reportAgainst(
        folders, QStringLiteral("all new"), QStringLiteral("rsync -rt --fsync"), rsync,
        {{QStringLiteral("real, all new"), 1.5, QStringLiteral("the window's run"), window},
         {QStringLiteral("real, all new, cli"), 1.5, QStringLiteral("ppd-installer-cli --install"),
          cli}});

    // The installed copies are rsync's: every file, the refused ones too.
    window.clear();
    cli.clear();
    rsync.clear();
    for (int round = 0; round < RealRounds; ++round) {
        warmBoth(folders);
        window.push_back(programInstall(AllIdenticalReport));
        warmBoth(folders);
        cli.push_back(commandLineRun(commandLine, QStringLiteral("--check"),
                                     "No PPDs were added.\nNo PPDs were replaced.\n"));
        warmBoth(folders);
        rsync.push_back(bashSeconds(RsyncCompare, {folders.source, folders.system}));
    }
    reportAgainst(
        folders, QStringLiteral("all identical"), QStringLiteral("rsync -rtcn"), rsync,
        {{QStringLiteral("real, identical, cli"), 0.7, QStringLiteral("ppd-installer-cli --check"),
          cli},
         {QStringLiteral("real, identical"), 1.0, QStringLiteral("the window's run"), window}});
}

// ---- Waiting

std::vector<pid_t> s_sleepers;

void waiting()
{
    // The root road carries out only the installation's copy; the sleep is started the
    // way the tests start their tools, and waited for by the program as any tool is.
    platform::ToolRoads plainChildren;
    plainChildren.runner = [](int toolEnd, const char* path, char* const* arguments) {
        pid_t pid = -1;
        const OSStatus status = platform::spawnTool(toolEnd, path, arguments, &pid);
        s_sleepers.push_back(pid);
        return status;
    };
    std::optional<Authorized::UseHooks> roads(std::in_place,
                                              Authorized::Hooks{{}, {}, &plainChildren});
    std::vector<double> shares;
    double cpu = 0;
    double wall = 0;
    for (int round = 0; round < Rounds; ++round) {
        const double processorBefore = measure::processorSeconds();
        const double started = measure::now();
        Authorized::execPrivileged(QStringLiteral("/bin/sleep"), {QStringLiteral("2")});
        wall = measure::now() - started;
        cpu = measure::processorSeconds() - processorBefore;
        if (wall < 1.9)
            fail(QStringLiteral("the privileged sleep took %1").arg(ms(wall)));
        shares.push_back(cpu / wall);
    }
    roads.reset();
    for (const pid_t pid : s_sleepers)
        ::waitpid(pid, nullptr, 0);
    const double share = measure::median(shares);
    report({QStringLiteral("waiting"), share, 0.05,
            QStringLiteral("processor time during one privileged /bin/sleep 2, median of %R: "
                           "%1 over %2 (%3 %)")
                .arg(ms(share * wall), ms(wall), QString::number(share * 100, 'f', 3))});
}

// ---- Log growth

void logGrowth(const QString& scratch)
{
    const QString folder = scratch + QStringLiteral("/log");
    fixtures::writeFile(folder + QStringLiteral("/PPDs/One.ppd"), fixtures::ppdText(7, 2000));
    framework::setApplicationFolder(folder);
    framework::setBootVolumeRoot(folder + QStringLiteral("/volume"));
    delete framework::Window::find<Window1>();
    Window1::accessor();

    constexpr int Lines = 100000;
    constexpr int Block = 10000;
    std::vector<double> blocks;
    double started = measure::now();
    for (int i = 0; i < Lines; ++i) {
        // As the program logs: one line, then one event-loop yield.
        debugRoutines::outputDebugLine(
            QStringLiteral("    Vendor Model %1.ppd").arg(i, 6, 10, QChar('0')));
        framework::yieldToEventLoop();
        if ((i + 1) % Block == 0) {
            const double ended = measure::now();
            blocks.push_back(ended - started);
            started = ended;
        }
    }
    if (logText().count('\r') != Lines + 7 + 1)
        fail(QStringLiteral("the log does not hold every line"));
    report({QStringLiteral("log growth"), blocks.back() / blocks.front(), 1.5,
            QStringLiteral("100,000 lines appended: lines 90,001 to 100,000 %1, lines 1 to "
                           "10,000 %2")
                .arg(ms(blocks.back()), ms(blocks.front()))});
}

// ---- Memory

void memory(const QString& scratch)
{
    const auto peak = [&](const QString& folder, qint64 size) {
        fixtures::writeLargeFile(folder + QStringLiteral("/PPDs/Big.ppd"), 99, size);
        fixtures::writeLargeFile(
            folder + QLatin1Char('/') + SystemFolder + QStringLiteral("/Big.ppd"), 99, size);
        measure::settle();
        measure::warm(folder + QStringLiteral("/PPDs"));
        measure::warm(folder + QLatin1Char('/') + SystemFolder);
        const measure::ChildRun run = measure::run(
            s_self, {QStringLiteral("--child-match"), folder, QStringLiteral("Big.ppd")});
        if (!run.exitedCleanly || run.output.trimmed() != "same")
            fail(QStringLiteral("the comparison of two %1-byte files did not run").arg(size));
        return double(run.peakKilobytes) / 1024.0;
    };
    const double baseline = peak(scratch + QStringLiteral("/memory-small"), 10 * 1000);
    // The largest copies a comparison reads: anything over 64 MiB is refused unread.
    const double large = peak(scratch + QStringLiteral("/memory"), 64 * MB);
    report({QStringLiteral("memory"), large / 64.0, 3.0,
            QStringLiteral("peak resident memory of the program comparing two 64 MiB copies: "
                           "%1 MB (%2 MB when they are 10 KB each)")
                .arg(large, 0, 'f', 1)
                .arg(baseline, 0, 'f', 1)});
}

void printTable()
{
    std::printf("\n| figure | measured | target | met |\n|---|---|---|---|\n");
    int missed = 0;
    for (const Figure& figure : s_figures) {
        std::printf("| %s | %.3g%s | at most %g%s | %s |\n", qPrintable(figure.name), figure.ratio,
                    qPrintable(figure.unit), figure.target, qPrintable(figure.unit),
                    figure.met() ? "yes" : "NO");
        missed += figure.met() ? 0 : 1;
    }
    for (const Skipped& figure : s_skipped)
        std::printf("| %s | skipped: %s | at most %gx | |\n", qPrintable(figure.name),
                    qPrintable(figure.why), figure.target);
    std::printf("\n%s\n", missed              ? "Some targets were missed."
                          : s_skipped.empty() ? "Every target was met."
                                              : "Every target measured was met; some figures "
                                                "were skipped.");
}

// The benchmarks, by the name that --only takes, in the order they run.
struct Benchmark
{
    const char* name;
    const char* title;
    void (*run)(const QString& scratch);
};

const Benchmark Benchmarks[] = {
    {"listing", "Listing growth", listingGrowth},
    {"install", "Installation runs", installation},
    {"large", "A large set", largeSet},
    {"real", "A real driver collection", realCollection},
    {"waiting", "Waiting for a privileged tool", [](const QString&) { waiting(); }},
    {"log", "Log growth", logGrowth},
    {"memory", "Memory", memory},
};

struct Options
{
    bool keep = false;
    QStringList only; // empty: all of them
};

Options optionsOf(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--keep") == 0) {
            options.keep = true;
        } else if (qstrcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            options.only.append(QString::fromLatin1(argv[++i]));
        } else {
            QStringList names;
            for (const Benchmark& benchmark : Benchmarks)
                names.append(QLatin1String(benchmark.name));
            std::fprintf(stderr, "usage: %s [--keep] [--only %s]...\n", argv[0],
                         qPrintable(names.join(QLatin1Char('|'))));
            std::exit(2);
        }
    }
    return options;
}

QString makeScratch()
{
    QByteArray scratchTemplate = "/tmp/ppd-bench-XXXXXX";
    if (!::mkdtemp(scratchTemplate.data()))
        fail(QStringLiteral("cannot make a scratch folder under /tmp"));
    const QString scratch = QFile::decodeName(scratchTemplate);
    std::printf("Scratch folder: %s\n", qPrintable(scratch));
    return scratch;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Each line as it is written, also into a file: a run takes minutes.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 3 && qstrcmp(argv[1], "--child-introduction") == 0)
        childIntroduction(QFile::decodeName(argv[2]), argv);
    if (argc == 4 && qstrcmp(argv[1], "--child-match") == 0)
        childMatch(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]), argv);
    const Options options = optionsOf(argc, argv);
    platform::ToolRoads helperFromTheBuild;
    helperFromTheBuild.helper = PPD_HELPER_PATH;
    std::optional<Authorized::UseHooks> roads;
    if (::geteuid() != 0) {
        std::printf("Not root: the copies go through the helper and pkexec, which asks for a "
                    "password once. The figures are meant to be taken as root.\n");
        roads.emplace(Authorized::Hooks{{}, {}, &helperFromTheBuild});
    }
    char* self = ::realpath("/proc/self/exe", nullptr);
    s_self = QFile::decodeName(self);
    std::free(self);
    const QString scratch = makeScratch();
    startFramework(argv);

    for (const Benchmark& benchmark : Benchmarks) {
        if (!options.only.isEmpty() && !options.only.contains(QLatin1String(benchmark.name)))
            continue;
        std::printf("%s...\n", benchmark.title);
        std::fflush(stdout);
        benchmark.run(scratch);
    }

    printTable();
    if (!options.keep)
        QDir(scratch).removeRecursively();
    int missed = 0;
    for (const Figure& figure : s_figures)
        missed += figure.met() ? 0 : 1;
    std::fflush(stdout);
    ::_exit(missed ? 1 : 0);
}
