#include "Timestamps.h"

namespace Timestamps {

QString text(const QDateTime& time) {
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QStringLiteral("+00:00");
}

QDateTime parse(const QString& text) {
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

}  // namespace Timestamps
