#pragma once

#include <QList>
#include <QString>

#include <optional>

// The tabs of the keepsake box; raw values are their Turkish titles.
enum class BoxTab { list, drawer, letters, stamps };

namespace BoxTabs {

// In tab-bar order.
const QList<BoxTab>& all();
QString rawValue(BoxTab tab);
// None for any text but the four Turkish titles.
std::optional<BoxTab> fromRaw(const QString& raw);

}  // namespace BoxTabs
