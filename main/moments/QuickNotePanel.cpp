#include "moments/QuickNotePanel.h"

void QuickNotePanel::show(const QString&, const QString&, const QString&,
                          std::function<void(const QString&)>) {}
