/*
 * Reads one value with a marker text as the default, so that a missing value and a stored empty
 * text stay apart; only the marker leads to the prompt.
 */
#include "player/settings/RegistryQuery.h"

#include "player/settings/Registry.h"

QString RegistryQuery(const QString &sValue, const std::optional<QString> &vPrompt,
                      const RegistryStore &store, const RegistryPromptFunction &ask)
{
    try {
        const QString stored =
            ReadRegistryValue(store, kRegistryKeyPath, sValue, kRegistryEmpty).toString();
        if (stored.compare(kRegistryEmpty, Qt::CaseInsensitive) != 0)
            return stored;
        if (!vPrompt)
            return QString();
        const QString answer = ask(*vPrompt, kRegistryPromptTitle);
        // Once an empty answer is stored, the next lookup returns it without asking again.
        WriteRegistryValue(store, kRegistryKeyPath, sValue, answer, REG_SZ);
        return answer;
    } catch (const std::exception &error) {
        throw RegistryError(std::string("RegistryQuery ") + error.what());
    }
}
