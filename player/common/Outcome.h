#pragma once
// The one form in which a subsystem tells its caller that something failed: a value, or the message
// for the user. Exceptions may be used inside a parser or a writer, but the function a subsystem
// offers catches them and returns an Outcome; nothing thrown crosses from one subsystem into
// another.
//
//     common::Outcome<QString> path = desktop::ResolveName(name, folder);
//     if (!path)
//         report(path.message());
//     else
//         use(*path);
#include <QString>

#include <utility>
#include <variant>

namespace common {

// A failure, as the user is told it.
struct Failure
{
    QString message;
};

template <typename T = void>
class [[nodiscard]] Outcome
{
public:
    Outcome(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Outcome(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // The value; only when ok().
    const T &value() const & { return std::get<0>(state_); }
    T &value() & { return std::get<0>(state_); }
    T &&value() && { return std::get<0>(std::move(state_)); }
    const T &operator*() const & { return value(); }
    T &&operator*() && { return std::move(*this).value(); }
    const T *operator->() const { return &value(); }

    // The message; empty when ok().
    QString message() const { return ok() ? QString() : std::get<1>(state_).message; }

private:
    std::variant<T, Failure> state_;
};

template <>
class [[nodiscard]] Outcome<void>
{
public:
    Outcome() = default;
    Outcome(Failure failure) : message_(std::move(failure.message)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    QString message() const { return message_; }

private:
    QString message_;
    bool failed_ = false;
};

// "Outcome<> f() { ...; return common::Done; }" reads better than "return {};".
inline const Outcome<> Done{};

} // namespace common
