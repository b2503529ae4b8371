/*
 * Talks to the CUPS scheduler directly over IPP: it lists queues, checks whether a queue exists,
 * changes a queue's driver, adds a queue and asks the backends for devices. Each public call opens
 * its own connection through connect, which turns a failed connection into a problem text. Results
 * come back as a Listed value whose problem stays empty on success, or, for administrative
 * requests, as an empty string. Success is read from cupsLastError after each request, so that
 * check must follow its own request with no other CUPS call in between.
 */
#include "printers/CupsScheduler.h"

#include <cerrno>
#include <cstring>
#include <cups/adminutil.h>
#include <cups/cups.h>
#include <memory>

namespace printers::scheduler {
namespace {

// How long one request may wait for CUPS before it counts as not answering.
constexpr int ConnectMilliseconds = 5000;
// Once connected, this bounds the wait for each answer; devices raises it by the seconds it gives
// the backends.
constexpr double AnswerSeconds = 10.0;

using Connection = std::unique_ptr<http_t, void (*)(http_t*)>;
using Message = std::unique_ptr<ipp_t, void (*)(ipp_t*)>;

// Returns a null connection with *problem naming the server and errno's reason when CUPS cannot be
// reached within ConnectMilliseconds.
Connection connect(QString* problem)
{
    Connection http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                 ConnectMilliseconds, nullptr),
                    httpClose);
    if (!http) {
        *problem =
            QStringLiteral("CUPS is not running or does not answer on %1 (%2)")
                .arg(QString::fromUtf8(cupsServer()), QString::fromUtf8(std::strerror(errno)));
        return http;
    }
    httpSetTimeout(http.get(), AnswerSeconds, nullptr, nullptr);
    return http;
}

QString lastError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

bool failed()
{
    // IPP statuses up to IPP_STATUS_OK_EVENTS_COMPLETE are the successful ones; any higher status
    // is an error or a redirection.
    return cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE;
}

QString text(ipp_attribute_t* attribute)
{
    // Only the attribute's first value is read; the null language pointer means the language is
    // not asked for.
    return QString::fromUtf8(ippGetString(attribute, 0, nullptr));
}

ipp_t* printerRequest(ipp_op_t operation, const QString& queue)
{
    ipp_t* request = ippNewRequest(operation);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", queue.toUtf8().constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    return request;
}

// Sends an administrative request; empty on success, else CUPS's message.
QString administer(ipp_t* request)
{
    QString problem;
    const Connection http = connect(&problem);
    if (!http) {
        // cupsDoRequest frees the request it sends, so on this path, where nothing is sent, the
        // request has to be deleted here.
        ippDelete(request);
        return problem;
    }
    // The answer is held only so that it is deleted; the status itself comes from cupsLastError,
    // which this request sets.
    const Message answer(cupsDoRequest(http.get(), request, "/admin/"), ippDelete);
    return failed() ? lastError() : QString();
}

} // namespace

Listed<Queue> queues()
{
    Listed<Queue> listed;
    const Connection http = connect(&listed.problem);
    if (!http)
        return listed;
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static const char* const wanted[] = {"printer-name", "printer-make-and-model", "device-uri",
                                         "printer-info", "printer-location"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(wanted)), nullptr, wanted);
    const Message answer(cupsDoRequest(http.get(), request, "/"), ippDelete);
    // No queue at all is an answer too: CUPS says "not found".
    if (!answer || (failed() && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)) {
        listed.problem = lastError();
        return listed;
    }
    Queue queue;
    // A queue is kept only once it has a name. Attributes gathered without a printer-name, such as
    // those of the operation group that comes before the first printer, are dropped when the next
    // separator resets the queue.
    const auto flush = [&listed, &queue] {
        if (!queue.name.isEmpty())
            listed.items.append(queue);
        queue = Queue();
    };
    for (ipp_attribute_t* a = ippFirstAttribute(answer.get()); a;
         a = ippNextAttribute(answer.get())) {
        const char* name = ippGetName(a);
        if (!name) { // the end of one printer's group
            flush();
            continue;
        }
        const QByteArray key(name);
        if (key == "printer-name")
            queue.name = text(a);
        else if (key == "printer-make-and-model")
            queue.makeAndModel = text(a);
        else if (key == "device-uri")
            queue.deviceUri = text(a);
        else if (key == "printer-info")
            queue.info = text(a);
        else if (key == "printer-location")
            queue.location = text(a);
    }
    // The last printer's group has no separator after it, so this call keeps it.
    flush();
    return listed;
}

bool queueExists(const QString& name, QString* problem)
{
    const Connection http = connect(problem);
    if (!http)
        return false;
    ipp_t* request = printerRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, name);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-name");
    const Message answer(cupsDoRequest(http.get(), request, "/"), ippDelete);
    // "Not found" is tested before failed(), so a missing queue gives false and leaves *problem
    // unchanged; any other error fills it. On success *problem is not touched.
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
        return false;
    if (failed()) {
        *problem = lastError();
        return false;
    }
    return true;
}

QString changeDriver(const QString& queue, const QString& ppdName)
{
    ipp_t* request = printerRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER, queue);
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_NAME, "ppd-name", nullptr,
                 ppdName.toUtf8().constData());
    return administer(request);
}

QString addQueue(const QString& queue, const QString& deviceUri, const QString& ppdName,
                 const QString& info)
{
    ipp_t* request = printerRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER, queue);
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr,
                 deviceUri.toUtf8().constData());
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_NAME, "ppd-name", nullptr,
                 ppdName.toUtf8().constData());
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-info", nullptr,
                 info.toUtf8().constData());
    ippAddBoolean(request, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
    // The queue is marked idle and accepting jobs in the same request, so it can print as soon as
    // it is added.
    ippAddInteger(request, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    return administer(request);
}

Listed<Device> devices(int seconds)
{
    Listed<Device> listed;
    const Connection http = connect(&listed.problem);
    if (!http)
        return listed;
    // The backends get the time; the connection waits a little longer for CUPS's answer.
    httpSetTimeout(http.get(), seconds + AnswerSeconds, nullptr, nullptr);
    // This lambda captures nothing, so it converts to the plain function pointer cupsGetDevices
    // expects. Its data argument is &listed.items; the device class and location are ignored.
    const auto found = [](const char*, const char* id, const char* info, const char* makeAndModel,
                          const char* uri, const char*, void* data) {
        static_cast<QList<Device>*>(data)->append({QString::fromUtf8(uri), QString::fromUtf8(id),
                                                   QString::fromUtf8(makeAndModel),
                                                   QString::fromUtf8(info)});
    };
// Marked deprecated in CUPS 2.4 with no successor for asking the scheduler's backends.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (cupsGetDevices(http.get(), seconds, CUPS_INCLUDE_ALL, CUPS_EXCLUDE_NONE, found,
                       &listed.items) > IPP_STATUS_OK_EVENTS_COMPLETE)
        listed.problem = lastError();
#pragma GCC diagnostic pop
    // When cupsGetDevices fails partway, the devices already reported stay in items alongside the
    // problem.
    return listed;
}

} // namespace printers::scheduler
