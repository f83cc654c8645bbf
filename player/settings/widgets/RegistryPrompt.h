#pragma once
// The modal install-folder question: a text-input box with the question, the title, an empty field
// and OK and Cancel. Kept apart from the lookup so the lookup stays free of widgets.
#include <QString>

// Shows the box at its default position and returns what the user entered; Cancel gives empty text.
QString ShowRegistryPrompt(const QString &question, const QString &title);
