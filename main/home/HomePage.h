#pragma once

#include <QList>
#include <QString>

#include <optional>

// The home window's pages, in sidebar order.
enum class HomePage { home, send, inbox, together, settings };

namespace HomePages {

const QList<HomePage>& all();
// The page's Turkish title, as "--home-page" names it.
QString rawValue(HomePage page);
std::optional<HomePage> fromRaw(const QString& raw);
// The translated title.
QString title(HomePage page);
// The sidebar icon's name.
QString icon(HomePage page);

}  // namespace HomePages
