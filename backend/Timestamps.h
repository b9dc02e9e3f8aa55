#pragma once

#include <QDateTime>
#include <QString>

// Times travel as ISO 8601 with milliseconds and an explicit offset, which
// the client's date reader takes and which sort correctly as text.
namespace Timestamps {

QString text(const QDateTime& time);
QDateTime parse(const QString& text);  // invalid when unreadable

}  // namespace Timestamps
