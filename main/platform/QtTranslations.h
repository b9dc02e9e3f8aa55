#pragma once

#include <QString>

namespace QtTranslations {

// Installs Qt's own translations (file dialogs, standard buttons, text field
// menus) for the application language, replacing any installed before.
// Returns the file loaded; empty when Qt ships none for the language or there
// is no application instance yet.
QString install();

}  // namespace QtTranslations
