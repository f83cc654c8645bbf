/*
 * Asks for one line of text in a box without a parent; an accepted empty field looks the same as
 * Cancel.
 */
#include "player/settings/widgets/RegistryPrompt.h"

#include <QInputDialog>
#include <QLineEdit>

QString ShowRegistryPrompt(const QString &question, const QString &title)
{
    bool accepted = false;
    const QString answer =
        QInputDialog::getText(nullptr, title, question, QLineEdit::Normal, QString(), &accepted);
    return accepted ? answer : QString();
}
