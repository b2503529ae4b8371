#pragma once

#include "installation/PpdCheck.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace installation {

// libcups's reading of a PPD costs more than its copy, so during a run the files that are
// likely to be copied are read by libcups on other threads, ahead of the run, each thread
// with a checker process of its own. The threads start when the run first asks for a
// check: a run that copies nothing looks at no file twice. The run still reads each file
// at its own step: an answer found ahead is used only for exactly the bytes the run has
// just read, and anything else is checked afresh by the threads, while the run handles
// events.
class ChecksAhead
{
public:
    struct File
    {
        QByteArray source;    // the file in the source folder
        QByteArray installed; // its name in the system folder
        bool compressed = false;
    };

    explicit ChecksAhead(std::vector<File> files);
    ~ChecksAhead(); // stops the threads, ending the checks under way
    ChecksAhead(const ChecksAhead&) = delete;
    ChecksAhead& operator=(const ChecksAhead&) = delete;

    // The run has come to the index-th file: what lies behind it is let go.
    void reached(size_t index);
    // PpdChecker::problem of this content of the index-th file, found ahead when it can be.
    // Events are handled while it waits for a check. The first call starts the threads,
    // one for each processor.
    QString problem(size_t index, const QByteArray& content);

private:
    enum class State {
        Waiting,  // may be checked ahead
        Taken,    // being checked ahead
        Done,     // checked ahead
        Skipped,  // not to be checked ahead
        Asked,    // the run waits for this content to be checked
        Checking, // the same, being checked
        Answered, // the same, checked
    };
    struct Slot
    {
        State state = State::Waiting;
        QByteArray content; // what was checked, while it is held; what the run asked about
        QString problem;
    };

    void start();
    void work();
    // Checks one file taken from the waiting ones, and keeps the answer.
    void check(size_t index, PpdChecker& checker);
    // Checks what the run asked about.
    void answer(size_t index, PpdChecker& checker);
    // Waits, handling events, until the slot leaves this state; the caller holds the lock.
    void waitWhile(std::unique_lock<std::mutex>& lock, const Slot& slot, State state);
    // The next file to check ahead, or none; the caller holds the lock.
    std::optional<size_t> nextLocked();
    void release(Slot& slot);

    std::vector<File> m_files;
    std::vector<Slot> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_work;    // for the threads: files to check, or stop
    std::condition_variable m_checked; // for the run: a file's check has ended
    size_t m_current = 0;              // the file the run is at
    qint64 m_held = 0;                 // bytes of content held for files the run has not reached
    unsigned m_idle = 0;               // threads waiting for files
    size_t m_wakeAt = 0;               // where the run wakes them next
    bool m_started = false;
    bool m_stopping = false;
    std::atomic<bool> m_cancelled{false}; // checks under way are to end at once
    std::vector<std::thread> m_threads;
    std::optional<PpdChecker> m_ownChecker; // the run's own, when no thread could start
};

} // namespace installation
