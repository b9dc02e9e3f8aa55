#include "moments/QuickNotePanel.h"

// Until the panel is built, what it asks for is sent at once without a note.
void QuickNotePanel::show(const QString&, const QString&, const QString&,
                          std::function<void(const QString&)> onSend) {
    if (onSend) onSend(QString());
}
