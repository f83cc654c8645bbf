#pragma once
// The install-folder lookup: reads one value under "SoftWare\Quenlo" and, when no value is stored,
// asks the user once and stores the answer.
#include "player/common/Outcome.h"
#include "player/settings/RegistryStore.h"

#include <QString>

#include <functional>
#include <optional>

// Asks `question` in a box titled `title`; returns the answer, or empty text when cancelled; a
// failure, saying why, when the question ended without an answer (the player was asked to end).
// The window's is ShowRegistryPrompt (widgets/RegistryPrompt.h).
using RegistryPromptFunction = std::function<common::Outcome<QString>(const QString &question, const QString &title)>;

// The key every lookup uses, the read default that means "nothing stored", and the prompt's title.
inline const QString kRegistryKeyPath = QStringLiteral("SoftWare\\Quenlo");
inline const QString kRegistryEmpty = QStringLiteral("$$EMPTY$$");
inline const QString kRegistryPromptTitle = QStringLiteral("Brindle");

// The stored text (a stored number as its decimal text). When nothing usable is stored (or the
// stored text is "$$EMPTY$$" in any letter case): without vPrompt, empty text, nothing shown or
// written; with it, the user's answer from `ask` (empty when cancelled, or without `ask`), stored as a string even
// when empty. Any other error, and a question that ended without an answer, is a failure whose
// message is "RegistryQuery " and what went wrong.
common::Outcome<QString> RegistryQuery(const QString &sValue,
                                       const std::optional<QString> &vPrompt = std::nullopt,
                                       const RegistryStore &store = RegistryStore(),
                                       const RegistryPromptFunction &ask = {});
