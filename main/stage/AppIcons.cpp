/*
 * Draws SVG files from the program's resources in a chosen colour, either as images or straight
 * into a painter. There are two folders: icons, whose names may first be translated by symbols,
 * and system symbols under their own names. image and symbol go through draw, which keeps the
 * finished pictures, while paint renders anew each time and reuses only the SVG text. Both caches
 * and the load counter live in one Drawn, fetched through Services and created by the maker that
 * cache returns.
 */
#include "stage/AppIcons.h"

#include "platform/Services.h"
#include "stage/Palette.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <unordered_map>

namespace {

const QString kIconFolder = ":/Icons/";
const QString kSymbolFolder = ":/Icons/Symbols/";

// Holds everything a finished picture depends on. Anything new that changes the drawing has to be
// added here, or draw would return a stale picture.
struct Key {
    QString path;
    int pixels;
    QRgb color;
    bool operator==(const Key&) const = default;
};
struct KeyHash {
    // Different keys may share a hash; operator== then tells them apart.
    size_t operator()(const Key& k) const { return qHash(k.path) ^ (k.pixels * 31) ^ k.color; }
};

// The texts read and the pictures drawn.
struct Drawn {
    // Counts files opened, not pictures drawn: a text found in the cache does not raise it.
    int loads = 0;
    QHash<QString, QByteArray> texts;
    std::unordered_map<Key, QImage, KeyHash> images;
};

int& loads() {
    return Services::get<Drawn>().loads;
}

// The SVG text of a file, read once; empty for a missing file (not kept, so
// a later call looks again).
QByteArray svgText(const QString& path) {
    QHash<QString, QByteArray>& texts = Services::get<Drawn>().texts;
    if (auto it = texts.constFind(path); it != texts.constEnd()) return *it;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    ++loads();
    QByteArray text = file.readAll();
    // An existing but empty file is kept too, and callers treat its empty text like a missing
    // file.
    texts.insert(path, text);
    return text;
}

// The drawing fitted into `square` with its aspect kept: a wide drawing is
// letter-boxed, never stretched.
void render(QPainter& painter, const QByteArray& svg, const QColor& color, const QRectF& square) {
    QByteArray text = svg;
    // HexRgb carries no alpha, so transparency is applied through the painter's opacity below. A
    // colour at half alpha under a painter at 0.5 is drawn at 0.25.
    text.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(text);
    if (!renderer.isValid()) return;
    QSizeF size = renderer.viewBoxF().size();
    // An SVG without a usable view box falls back to its default size.
    if (size.isEmpty()) size = renderer.defaultSize();
    // A 24 by 12 drawing in a square of 48 becomes 48 by 24 and starts 12 below the top.
    const QSizeF fitted = size.scaled(square.size(), Qt::KeepAspectRatio);
    const QRectF target(square.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    painter.save();
    painter.setOpacity(painter.opacity() * color.alphaF());
    renderer.render(&painter, target);
    painter.restore();
}

QImage draw(const QString& path, int pixels, const QColor& color) {
    std::unordered_map<Key, QImage, KeyHash>& images = Services::get<Drawn>().images;
    // rgba() includes the alpha, so the same colour at two opacities makes two entries.
    const Key key{path, pixels, color.rgba()};
    if (auto it = images.find(key); it != images.end()) return it->second;
    const QByteArray svg = svgText(path);
    // A null image is returned but not stored, so a later call tries again.
    if (svg.isEmpty() || pixels <= 0) return {};
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the drawing need not cover them all.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    render(painter, svg, color, QRectF(0, 0, pixels, pixels));
    // Painting has to be over before the image is shared with the cache. The stored copy and the
    // returned one then use the same pixels until one is changed.
    painter.end();
    images.emplace(key, image);
    return image;
}

}  // namespace

namespace AppIcons {

// Maps system symbol names to icon file names, in that direction only. iconName turns "house" into
// "nav_home" and passes a name not listed here through unchanged.
const QMap<QString, QString>& symbols() {
    static const QMap<QString, QString> table{
        {"house", "nav_home"},
        {"paperplane", "nav_send"},
        {"envelope", "nav_inbox"},
        {"person.2", "nav_together"},
        {"target", "nav_goals"},
        {"photo.on.rectangle", "nav_memories"},
        {"sparkles", "nav_extras"},
        {"gearshape", "nav_settings"},
        {"bell.slash", "nav_mute"},
        {"bell", "state_quiet"},
        {"heart.fill", "send_heart"},
        {"square.and.pencil", "send_note"},
        {"mappin.and.ellipse", "send_onmyway"},
        {"face.smiling", "send_missyou"},
        {"moon.stars", "send_goodnight"},
        {"gift", "send_surprise"},
        {"hand.raised", "send_knock"},
        {"eyes", "send_peek"},
        {"macwindow", "send_window"},
        {"arrow.down.to.line", "share_notch"},
        {"pencil.tip", "share_handwriting"},
        {"doc.on.clipboard", "share_clipboard"},
        {"hand.draw", "share_handoff"},
        {"bolt.fill", "tool_smartbox"},
        {"list.bullet", "tool_list"},
        {"tray.and.arrow.down", "tool_drawer"},
        {"alarm", "tool_reminder"},
        {"list.star", "tool_presets"},
        {"pin", "card_pins"},
        {"sun.max", "card_morning"},
        {"calendar", "card_calendar"},
        {"figure.wave", "card_play"},
        {"envelope.badge", "state_sealed"},
    };
    return table;
}

// iconName does not consult this table, so an emoji has to be looked up here before its icon is
// asked for. Keys match by exact code points: an emoji with a variation selector and one without
// are different keys.
const QMap<QString, QString>& goals() {
    static const QMap<QString, QString> table{
        {QString::fromUtf8("🏖️"), "goal_vacation"},
        {QString::fromUtf8("✈️"), "goal_travel"},
        {QString::fromUtf8("🚗"), "goal_car"},
        {QString::fromUtf8("🏠"), "goal_home"},
        {QString::fromUtf8("💍"), "goal_wedding"},
        {QString::fromUtf8("🎁"), "goal_gift"},
        {QString::fromUtf8("🐶"), "goal_pet"},
        {QString::fromUtf8("🎓"), "goal_education"},
        {QString::fromUtf8("💰"), "goal_savings"},
    };
    return table;
}

QColor defaultColor() {
    // The light variant whatever the appearance, as there is no widget here to ask.
    return Palette::accent().light;
}

QString iconName(const QString& name) {
    return symbols().value(name, name);
}

bool hasIcon(const QString& name) {
    // Looks only for the file, without reading it, so the load count stays as it is.
    return QFile::exists(kIconFolder + iconName(name) + ".svg");
}

bool hasSymbol(const QString& systemName) {
    return QFile::exists(kSymbolFolder + systemName + ".svg");
}

QImage image(const QString& name, int pixels, const QColor& color) {
    return draw(kIconFolder + iconName(name) + ".svg", pixels, color);
}

QImage symbol(const QString& systemName, int pixels, const QColor& color) {
    return draw(kSymbolFolder + systemName + ".svg", pixels, color);
}

// The icon wins over the symbol. The symbol is looked up under the name as given, not the
// translated one. If neither has any text, nothing is painted and the result is false.
bool paint(QPainter& painter, const QRectF& square, const QString& name, const QColor& iconColor,
           const QColor& symbolColor) {
    if (const QByteArray svg = svgText(kIconFolder + iconName(name) + ".svg"); !svg.isEmpty()) {
        render(painter, svg, iconColor, square);
        return true;
    }
    if (const QByteArray svg = svgText(kSymbolFolder + name + ".svg"); !svg.isEmpty()) {
        // A square of 22 gives a symbol box of 17.6, centred with 2.2 free on each side.
        const double side = square.width() * 0.8;
        render(painter, svg, symbolColor,
               QRectF(square.center() - QPointF(side / 2, side / 2), QSizeF(side, side)));
        return true;
    }
    return false;
}

int loadCount() {
    return loads();
}

Services::Maker cache() {
    return Services::maker<Drawn>([] { return new Drawn; });
}

}  // namespace AppIcons
