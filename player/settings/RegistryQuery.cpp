#include "player/settings/RegistryQuery.h"

#include "player/settings/Registry.h"

common::Outcome<QString> RegistryQuery(const QString &sValue, const std::optional<QString> &vPrompt,
                                       const RegistryStore &store, const RegistryPromptFunction &ask)
{
    // The store and the prompt are free to throw (a conversion, a box that cannot be shown); the
    // caller gets the lookup's name in front of why.
    try {
        const QString stored =
            ReadRegistryValue(store, kRegistryKeyPath, sValue, kRegistryEmpty).toString();
        if (stored.compare(kRegistryEmpty, Qt::CaseInsensitive) != 0)
            return stored;
        if (!vPrompt)
            return QString();
        const common::Outcome<QString> answer = ask ? ask(*vPrompt, kRegistryPromptTitle) : common::Outcome<QString>(QString());
        if (!answer)
            return common::Failure{QStringLiteral("RegistryQuery ") + answer.message()};
        WriteRegistryValue(store, kRegistryKeyPath, sValue, *answer, REG_SZ);
        return *answer;
    } catch (const std::exception &error) {
        return common::Failure{QStringLiteral("RegistryQuery ") + QString::fromUtf8(error.what())};
    }
}
