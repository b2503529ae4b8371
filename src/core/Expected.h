#pragma once

#include <utility>
#include <variant>

namespace framework {

// The error of an Expected, kept apart so that a value and an error of one type still
// read differently where they are made.
template <typename E> struct Unexpected
{
    E error;
};

template <typename E> Unexpected<E> unexpected(E error)
{
    return {std::move(error)};
}

// A result or the reason there is none, as a value: what a routine below the window
// returns where it cannot go on, for the window and the command line to say each their
// own way.
template <typename T, typename E> class Expected
{
public:
    Expected(T value) : m_held(std::in_place_index<0>, std::move(value)) {}
    Expected(Unexpected<E> error) : m_held(std::in_place_index<1>, std::move(error.error)) {}

    bool has_value() const { return m_held.index() == 0; }
    explicit operator bool() const { return has_value(); }

    const T& value() const { return std::get<0>(m_held); }
    const T& operator*() const { return value(); }
    const T* operator->() const { return &value(); }
    const E& error() const { return std::get<1>(m_held); }

private:
    std::variant<T, E> m_held;
};

} // namespace framework
