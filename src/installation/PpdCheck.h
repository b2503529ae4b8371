#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <sys/types.h>

namespace installation {

// libcups's PPD reader, run for the program in a checker process of its own
// (ppd-installer-checker, beside the program's executable) with limits of processor time
// and memory. A file that exceeds them, or that ends the checker, fails alone: the next
// check starts another checker. One checker serves one thread at a time.
class PpdChecker
{
public:
    // A check under way ends when `cancelled` becomes true, and its answer is not to be used.
    explicit PpdChecker(const std::atomic<bool>* cancelled = nullptr) : m_cancelled(cancelled) {}
    ~PpdChecker();
    PpdChecker(const PpdChecker&) = delete;
    PpdChecker& operator=(const PpdChecker&) = delete;

    // Why CUPS could not list the driver or print with it, or empty when it can: the
    // content (as CUPS reads it, decompressed) is read by libcups's own PPD reader at
    // CUPS's default conformance, and must have a *NickName or *ModelName, a PageSize
    // option with a default choice, and an ImageableArea. Nothing stricter: CUPS tolerates
    // much that stricter checks refuse.
    // `settled`, when given, says whether the answer is about the content at all: false
    // when this process ran short of memory or descriptors, or could not start a checker,
    // and the same content may well pass another time.
    QString problem(const QByteArray& content, bool* settled = nullptr);

private:
    bool start();
    // Hands the file to the checker, starting one when none runs and replacing it once when
    // it has ended; false when no checker took it.
    bool send(int fd);
    // Ends the checker (killed first when asked) and gives its wait status.
    int stop(bool kill);

    const std::atomic<bool>* m_cancelled;
    int m_socket = -1;
    pid_t m_pid = -1;
};

} // namespace installation
