#pragma once
// Every event handler of the window runs through runGuarded: an error that escapes the handler is
// told to the user (its description) and the event loop goes on, so one failed command never takes
// the program, and the playlist in it, down.
#include <QString>
#include <exception>
#include <functional>

inline void runGuarded(const std::function<void()> &handler,
                       const std::function<void(const QString &)> &report) noexcept
{
    try {
        try {
            handler();
        } catch (const std::exception &error) {
            report(QString::fromUtf8(error.what()));
        } catch (...) {
            report(QStringLiteral("An unexpected error occurred"));
        }
    } catch (...) {
        // Reporting failed too; there is no one left to tell.
    }
}
