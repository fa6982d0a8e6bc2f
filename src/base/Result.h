#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace lumarel {

// The error half of a Result, to build a failure of any value type: `return fail(tr("…"));`.
template <typename E> struct Failure
{
    E error;
};

template <typename E> Failure<std::decay_t<E>> fail(E&& error)
{
    return Failure<std::decay_t<E>> {std::forward<E>(error)};
}

template <typename T, typename E> class Result;

namespace detail {
template <typename A, typename B>
concept Same = std::is_same_v<std::remove_cvref_t<A>, B>;
// What builds the value of a Result<T, E>: anything T is made from, except an E (that takes fail()).
template <typename U, typename T, typename E>
concept ValueSource = std::is_constructible_v<T, U&&> && !Same<U, E> && !Same<U, Result<T, E>>;
template <typename G, typename E>
concept ErrorSource = std::is_constructible_v<E, G&&>;
// An error that cannot be taken for a value converts on its own.
template <typename T, typename E>
concept DistinctError = !std::is_constructible_v<T, const E&>;
} // namespace detail

// A value, or the error that prevented it. Text errors are read by the user as written.
template <typename T, typename E = QString> class Result
{
public:
    template <detail::ValueSource<T, E> U = T>
    Result(U&& value)
        : m_state(std::in_place_index<0>, std::forward<U>(value))
    { }
    Result(E error) requires detail::DistinctError<T, E> : m_state(std::in_place_index<1>, std::move(error))
    { }
    // The value of a Result whose value and error have one type (a Result<QString> with its text).
    Result(T value) requires std::is_same_v<T, E> : m_state(std::in_place_index<0>, std::move(value)) { }
    template <detail::ErrorSource<E> G>
    Result(Failure<G> failure)
        : m_state(std::in_place_index<1>, std::move(failure.error))
    { }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const&
    {
        Q_ASSERT(ok());
        return *std::get_if<0>(&m_state);
    }
    T& value() &
    {
        Q_ASSERT(ok());
        return *std::get_if<0>(&m_state);
    }
    T&& value() &&
    {
        Q_ASSERT(ok());
        return std::move(*std::get_if<0>(&m_state));
    }
    const T& operator*() const& { return value(); }
    T& operator*() & { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }

    const E& error() const
    {
        Q_ASSERT(!ok());
        return *std::get_if<1>(&m_state);
    }
    // The value, or nothing: for callers that go on without it.
    std::optional<T> toOptional() const& { return ok() ? std::optional<T>(value()) : std::nullopt; }
    std::optional<T> toOptional() &&
    {
        return ok() ? std::optional<T>(std::move(*this).value()) : std::nullopt;
    }

private:
    std::variant<T, E> m_state;
};

template <typename E> class Result<void, E>
{
public:
    Result() = default;
    // No value to mistake it for: an error converts on its own.
    Result(E error)
        : m_error(std::move(error))
    { }
    template <detail::ErrorSource<E> G>
    Result(Failure<G> failure)
        : m_error(std::in_place, std::move(failure.error))
    { }

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }

    const E& error() const
    {
        Q_ASSERT(!ok());
        return *m_error;
    }

private:
    std::optional<E> m_error;
};

} // namespace lumarel
