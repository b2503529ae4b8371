#include "installation/ChecksAhead.h"

#include "core/EventLoop.h"
#include "installation/PpdCheck.h"
#include "installation/PpdContent.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace installation {
namespace {

// How far ahead of the run the threads may go, in files and in bytes held.
constexpr size_t Window = 64;
constexpr qint64 Budget = qint64(16) << 20;
constexpr unsigned MostThreads = 8;
// How often a run waiting for a check handles events.
constexpr std::chrono::milliseconds EventInterval(20);

// The whole of a file the caller has seen to be a regular one, within MaxContent, or
// nothing. Like the run's own reading, nothing else is ever opened, so a pipe or a device
// cannot hold it up. A file that changes while it is read is left to the run.
std::optional<QByteArray> readRegular(const QByteArray& path)
{
    struct stat status;
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > MaxContent) {
        ::close(fd);
        return std::nullopt;
    }
    // One byte more than its size tells a file that grew.
    QByteArray content(qsizetype(status.st_size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    ssize_t count = 0;
    while (got < content.size()) {
        count = ::read(fd, content.data() + got, size_t(content.size() - got));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        got += count;
    }
    ::close(fd);
    if (count < 0 || got > status.st_size)
        return std::nullopt;
    content.resize(got);
    return content;
}

// Whether the run will probably copy the file: nothing installed under its name, or an
// installed copy of another size. Same-sized copies are most often the same file (a
// compressed one too: gzip's header has the same size whatever its time stamp), and are
// left to the run.
bool likelyCopied(const ChecksAhead::File& file, qint64 sourceSize)
{
    struct stat installed;
    if (::lstat(file.installed.constData(), &installed) != 0)
        return errno == ENOENT;
    return installed.st_size != sourceSize;
}

} // namespace

ChecksAhead::ChecksAhead(std::vector<File> files)
    : m_files(std::move(files)), m_slots(m_files.size())
{
}

void ChecksAhead::start()
{
    m_started = true;
    // Every processor checks: the checkers run at a lower priority, so the copy and the
    // helper still get one when they need it.
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, MostThreads);
    // Without threads (the system has none to give) the run checks every file itself.
    try {
        for (unsigned i = 0; i < count && i < m_files.size(); ++i)
            m_threads.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
    }
}

ChecksAhead::~ChecksAhead()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_cancelled = true;
    m_work.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

std::optional<size_t> ChecksAhead::nextLocked()
{
    // What the run waits for comes first.
    if (m_current < m_slots.size() && m_slots[m_current].state == State::Asked)
        return m_current;
    if (m_held >= Budget)
        return std::nullopt;
    const size_t end = std::min(m_slots.size(), m_current + Window);
    for (size_t index = m_current; index < end; ++index) {
        if (m_slots[index].state == State::Waiting)
            return index;
    }
    return std::nullopt;
}

void ChecksAhead::release(Slot& slot)
{
    if (slot.state == State::Done)
        m_held -= slot.content.size();
    slot.content = QByteArray();
}

void ChecksAhead::work()
{
    PpdChecker checker(&m_cancelled);
    for (;;) {
        size_t index = 0;
        bool asked = false;
        {
            std::unique_lock lock(m_mutex);
            std::optional<size_t> next;
            ++m_idle;
            m_work.wait(lock, [&] { return m_stopping || (next = nextLocked()); });
            --m_idle;
            if (m_stopping)
                return;
            index = *next;
            asked = m_slots[index].state == State::Asked;
            m_slots[index].state = asked ? State::Checking : State::Taken;
        }
        if (asked)
            answer(index, checker);
        else
            check(index, checker);
    }
}

void ChecksAhead::answer(size_t index, PpdChecker& checker)
{
    QString problem;
    try {
        // The run keeps the content, and waits for the answer.
        problem = checker.problem(m_slots[index].content);
    } catch (const std::bad_alloc&) {
        problem = QStringLiteral("cannot be read: out of memory");
    }
    {
        const std::lock_guard lock(m_mutex);
        m_slots[index].problem = problem;
        m_slots[index].state = State::Answered;
    }
    m_checked.notify_all();
}

void ChecksAhead::check(size_t index, PpdChecker& checker)
{
    const File& file = m_files[index];
    std::optional<QByteArray> content;
    QString problem;
    // Memory or descriptors running short here leave the file to the run, which meets it
    // in its own way; so does a file too large to hold ahead.
    try {
        struct stat source;
        if (::stat(file.source.constData(), &source) == 0 && S_ISREG(source.st_mode) &&
            source.st_size <= Budget && likelyCopied(file, source.st_size))
            content = readRegular(file.source);
        if (content && file.compressed) {
            PpdContent plain = gunzip(*content);
            content = plain.problem.isEmpty() ? std::optional(plain.bytes) : std::nullopt;
        }
        bool settled = true;
        if (content)
            problem = checker.problem(*content, &settled);
        if (!settled)
            content.reset();
    } catch (const std::bad_alloc&) {
        content.reset();
    }
    {
        const std::lock_guard lock(m_mutex);
        Slot& slot = m_slots[index];
        if (content && index >= m_current) {
            slot.state = State::Done;
            slot.content = *content;
            slot.problem = problem;
            m_held += slot.content.size();
        } else {
            slot.state = State::Skipped;
        }
    }
    m_checked.notify_all();
}

void ChecksAhead::reached(size_t index)
{
    bool wake = false;
    {
        const std::lock_guard lock(m_mutex);
        for (; m_current < index && m_current < m_slots.size(); ++m_current)
            release(m_slots[m_current]);
        // Idle threads are woken a few files at a time: waking them for each file the run
        // passes cost more than the checks of a run with nothing to copy.
        if (m_idle > 0 && m_current >= m_wakeAt) {
            m_wakeAt = m_current + Window / 4;
            wake = true;
        }
    }
    if (wake)
        m_work.notify_all();
}

void ChecksAhead::waitWhile(std::unique_lock<std::mutex>& lock, const Slot& slot, State state)
{
    // A check may take seconds: the window answers meanwhile.
    while (!m_checked.wait_for(lock, EventInterval, [&] { return slot.state != state; })) {
        lock.unlock();
        framework::yieldToEventLoop();
        lock.lock();
    }
}

QString ChecksAhead::problem(size_t index, const QByteArray& content)
{
    if (!m_started)
        start();
    reached(index);
    // With no thread, the run checks each file itself, through one checker for the run.
    if (m_threads.empty()) {
        if (!m_ownChecker)
            m_ownChecker.emplace();
        return m_ownChecker->problem(content);
    }
    std::unique_lock lock(m_mutex);
    Slot& slot = m_slots[index];
    waitWhile(lock, slot, State::Taken);
    if (slot.state == State::Done && slot.content == content) {
        const QString problem = slot.problem;
        release(slot);
        slot.state = State::Skipped;
        return problem;
    }
    release(slot);
    slot.content = content;
    slot.state = State::Asked;
    m_work.notify_all();
    waitWhile(lock, slot, State::Asked);
    waitWhile(lock, slot, State::Checking);
    slot.content = QByteArray();
    slot.state = State::Skipped;
    return slot.problem;
}

} // namespace installation
