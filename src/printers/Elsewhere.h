#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// A request to CUPS on a thread of its own, so that the caller can wait with yields and
// drop it at any time. libcups blocks while it waits for an answer, and a scheduler that
// accepts a connection and never answers keeps it waiting for its own long timeouts.
namespace printers {

template <typename T> class Elsewhere
{
public:
    explicit Elsewhere(std::function<T()> work) : m_state(std::make_shared<State>())
    {
        // The thread owns a share of the state: a request dropped early ends on its own,
        // within libcups's bounds, and nobody waits for it.
        std::thread([state = m_state, work = std::move(work)] {
            T value = work();
            const std::lock_guard<std::mutex> hold(state->lock);
            state->value = std::move(value);
            state->done = true;
        }).detach();
    }

    bool finished() const { return m_state->done.load(); }

    T result() const
    {
        const std::lock_guard<std::mutex> hold(m_state->lock);
        return m_state->value;
    }

private:
    struct State
    {
        std::atomic<bool> done{false};
        std::mutex lock;
        T value;
    };
    std::shared_ptr<State> m_state;
};

} // namespace printers
