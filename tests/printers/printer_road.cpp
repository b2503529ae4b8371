// Drives the printers layer's requests from the command line, for the tests that run it as
// a normal user against cups-pk-helper on a private system bus:
//
//   printer_road rights             which road this process takes, and why
//   printer_road move QUEUE PPD     moves the queue to the PPD; prints "ok" or the reason
//   printer_road add QUEUE URI PPD  makes a queue on the device
//   printer_road devices            one line per device: URI, then the device ID
//   printer_road password           whether listing devices would ask for a password

#include "printers/CupsPkHelper.h"
#include "printers/CupsScheduler.h"
#include "printers/PrinterAdmin.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

int say(const QString& text)
{
    std::printf("%s\n", qUtf8Printable(text));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    printers::setUserRoad(printers::pkhelper::road());
    const printers::Rights rights = printers::rights();
    const QString command = args.value(0);
    if (command == QLatin1String("rights")) {
        static const char* const names[] = {"root", "cups-pk-helper", "manual"};
        return say(QString::fromLatin1(names[int(rights.road)]) + QLatin1Char(' ') + rights.why);
    }
    if (command == QLatin1String("move") && args.size() == 3) {
        // A queue CUPS does not list is moved by its name alone, as one deleted after the
        // list was taken.
        printers::Queue moved{args[1], {}, {}, {}, {}};
        for (const printers::Queue& queue : printers::scheduler::queues().items)
            if (queue.name == args[1])
                moved = queue;
        const QString reason = printers::changeDriver(rights.road, moved, args[2]);
        return say(reason.isEmpty() ? QStringLiteral("ok") : reason);
    }
    if (command == QLatin1String("add") && args.size() == 4) {
        const QString reason = printers::addQueue(rights.road, args[1], args[2], args[3], args[1]);
        return say(reason.isEmpty() ? QStringLiteral("ok") : reason);
    }
    if (command == QLatin1String("password"))
        return say(printers::listingAsksForPassword(rights.road) ? QStringLiteral("asks")
                                                                 : QStringLiteral("does not ask"));
    if (command == QLatin1String("devices")) {
        const printers::DeviceSearch search(rights.road, 5);
        while (!search.finished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const printers::Listed<printers::Device> found = search.result();
        for (const printers::Device& device : found.items)
            say(device.uri + QLatin1Char(' ') + device.id);
        return found.problem.isEmpty() ? 0 : say(QStringLiteral("problem: ") + found.problem);
    }
    std::fprintf(stderr, "usage: printer_road rights | move QUEUE PPD | add QUEUE URI PPD | "
                         "devices | password\n");
    return 64;
}
