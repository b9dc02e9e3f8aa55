/*
 * Gives the keepsake screens their date texts, layout helpers and hand-painted widgets. Text,
 * Capsule and SymbolButton keep pointers to dynamic colours and resolve them while painting, so a
 * repaint follows the window's appearance; Field and the scroll bars get colours fixed in a style
 * sheet instead. Text measures and paints through the same line breaker, so the height it asks for
 * matches the lines it draws. Setters that alter a widget's size call updateGeometry(), or its
 * layout would keep the old one.
 */
#include "keepsakes/KeepsakeLook.h"

#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "stage/AppIcons.h"
#include "stage/Fit.h"
#include "stage/PanelKit.h"
#include "stage/PanelTheme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>

#include <cmath>

namespace KeepsakeLook {

namespace {

bool isDark(const QWidget* widget) {
    return PanelThemes::appearanceOf(widget) == PanelAppearance::dark;
}

// The locale's long date without weekday and year: the day and the month in full.
QString dayAndMonthFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::LongFormat);
    // At least three letters d are needed for a match, so the day number stays. US English "dddd,
    // MMMM d, yyyy" loses "dddd, " here and ", yyyy" below, leaving "MMMM d".
    static const QRegularExpression weekday(QStringLiteral("d{3,4}[,،]?\\s*"));
    // The quoted 'de' goes with the year: Spanish "d 'de' MMMM 'de' yyyy" becomes "d 'de' MMMM",
    // where the first 'de' stays because no year follows it.
    static const QRegularExpression year(QStringLiteral("(\\s*'de')?[\\s,.]*y+(年|년)?"));
    format.remove(weekday);
    format.remove(year);
    return format.trimmed();
}

QString withoutYear(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression year(QStringLiteral("(\\s*'de')?[\\s,.]*y+(年|년)?"));
    format.remove(year);
    return format.trimmed();
}

// AppIcons draws an icon filling its square but a symbol at 0.8 of it:
// the square that shows either at `size`.
QRectF iconSquare(const QString& name, const QPointF& centre, double size) {
    // A symbol asked for at 16 gets a square of 20, of which it fills 0.8, so it shows at 16
    // again.
    const double side = AppIcons::hasIcon(AppIcons::iconName(name)) ? size : size / 0.8;
    return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

}  // namespace

QColor sideColor(Side side, const QWidget* widget) {
    if (side == Side::me) return Palette::accent().on(widget);
    return QColor::fromRgbF(0.42f, 0.47f, 0.86f);
}

void paintCard(QPainter& p, const QRectF& rect, const QWidget* widget, bool highlight) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Half the pen's width, 1.5 or 1, so the outline stays inside `rect`.
    const double inset = highlight ? 0.75 : 0.5;
    QPainterPath path;
    path.addRoundedRect(rect.adjusted(inset, inset, -inset, -inset), 14, 14);
    // A soft shadow 2 points down.
    QColor shadow = Palette::shadow().on(widget);
    const double alpha = shadow.alphaF();
    // Three passes, each at a quarter of the shadow's alpha and the largest first, add up toward
    // the card. For i = 3 the shape grows 2 to each side and 4 downward; for i = 1 it is `rect`
    // moved down by 2.
    for (int i = 3; i >= 1; --i) {
        QPainterPath blur;
        blur.addRoundedRect(rect.adjusted(-i + 1, 2 - i + 1, i - 1, i + 1), 14 + i, 14 + i);
        shadow.setAlphaF(float(alpha / 4));
        p.fillPath(blur, shadow);
    }
    p.fillPath(path, Palette::card().on(widget));
    p.setPen(highlight ? QPen(Palette::accent().on(widget), 1.5)
                       : QPen(Palette::line().on(widget), 1));
    p.drawPath(path);
    p.restore();
}

QString when(const QDateTime& date) {
    const QLocale locale = Lang::locale();
    // Calendar days in local time are compared, not elapsed hours: a date at 23:50 reads as
    // yesterday at 00:10. A date from tomorrow on takes the last branch, with day and month.
    const QDateTime local = date.toLocalTime();
    const QString clock = locale.toString(local.time(), QLocale::ShortFormat);
    const QDate today = RunLoop::now().toLocalTime().date();
    if (local.date() == today) return T("Bugün %@", clock);
    if (local.date() == today.addDays(-1)) return T("Dün %@", clock);
    return locale.toString(local.date(), dayAndMonthFormat(locale)) + " " + clock;
}

QString longDay(const QDate& day) {
    const QLocale locale = Lang::locale();
    return locale.toString(day, withoutYear(locale));
}

void clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        // deleteLater() leaves the widget alive until the event loop runs, so a button may have
        // its own layout cleared from its click handler.
        if (QWidget* w = item->widget()) w->deleteLater();
        // A nested layout is its own item, so it is emptied first: deleting it below would not
        // delete the widgets it arranges.
        if (QLayout* inner = item->layout()) clear(inner);
        delete item;
    }
}

QScrollArea* scroller(QWidget* content, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setAttribute(Qt::WA_TranslucentBackground);
    // The window colour is made transparent as well because setWidget() turns the content's
    // background filling back on; it then fills with nothing visible.
    for (QWidget* w : {static_cast<QWidget*>(area), area->viewport(), content}) {
        QPalette clear = w->palette();
        clear.setColor(QPalette::Window, Qt::transparent);
        w->setPalette(clear);
        w->setAutoFillBackground(false);
    }
    area->setWidget(content);
    area->verticalScrollBar()->setStyleSheet(PanelKit::scrollBarStyle(isDark(parent)));
    return area;
}

// Text

Text::Text(const QString& text, double size, QFont::Weight weight, const DynamicColor& color,
           QWidget* parent)
    : QWidget(parent), text_(text), color_(&color) {
    setFont(PanelKit::font(size, weight));
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void Text::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void Text::setColor(const DynamicColor& color) {
    // Only the address is kept, as in the constructor, so `color` must outlive this widget.
    color_ = &color;
    update();
}

void Text::setMaxLines(int lines) {
    maxLines_ = lines;
    updateGeometry();
}

void Text::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void Text::setStrikeOut(bool strike) {
    QFont f = font();
    f.setStrikeOut(strike);
    setFont(f);
    update();
}

void Text::setSingleLine(bool single) {
    single_ = single;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(!single);
    if (single) policy.setHorizontalPolicy(QSizePolicy::Fixed);
    setSizePolicy(policy);
    updateGeometry();
}

// The lines of the text at `width`, the last one cut with an ellipsis when
// there are more than `maxLines_`.
QStringList Text::shown(int width) const {
    QTextLayout layout(text_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(width, 1));
        // On the last allowed line all the text still left is elided as one piece, so the ellipsis
        // appears whenever it does not fit. With `maxLines_` at 2 this runs once one line is
        // stored. Line breaks become spaces, since the rest is drawn on a single line.
        if (maxLines_ > 0 && lines.size() + 1 == maxLines_) {
            const QString rest = text_.mid(line.textStart()).replace('\n', ' ');
            const QString shown =
                QFontMetricsF(font()).elidedText(rest, Qt::ElideRight, std::max(width, 1));
            if (shown != rest) Fit::noteElided(text_);
            lines << shown;
            break;
        }
        lines << text_.mid(line.textStart(), line.textLength()).remove('\n');
    }
    layout.endLayout();
    return lines;
}

QSize Text::sizeHint() const {
    const QFontMetricsF m(font());
    double natural = 0;
    for (const QString& line : text_.split('\n'))
        natural = std::max(natural, m.horizontalAdvance(line));
    // One point is added after rounding up: 119.2 becomes 121. Wrapped text asks for 360 at most,
    // so a natural width of 500 gives 360 and the height of the lines it breaks into there.
    const int w = int(std::ceil(natural)) + 1;
    if (single_) return {w, int(std::ceil(m.height()))};
    return {std::min(w, 360), heightForWidth(std::min(w, 360))};
}

QSize Text::minimumSizeHint() const {
    if (single_) return sizeHint();
    return {20, int(std::ceil(QFontMetricsF(font()).height()))};
}

int Text::heightForWidth(int width) const {
    // Empty text takes no height; other text counts as at least one line. Three lines of 16.5 make
    // 49.5, rounded up to 50.
    if (text_.isEmpty()) return 0;
    const qsizetype lines = std::max<qsizetype>(shown(width).size(), 1);
    return int(std::ceil(lines * QFontMetricsF(font()).lineSpacing()));
}

void Text::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(color_->on(this));
    p.setFont(font());
    if (single_) {
        const QString shown = QFontMetricsF(font()).elidedText(text_, Qt::ElideRight, width());
        if (shown != text_) Fit::noteElided(text_);
        p.drawText(rect(), int(alignment_ | Qt::AlignVCenter), shown);
        return;
    }
    const double spacing = QFontMetricsF(font()).lineSpacing();
    const QStringList lines = shown(width());
    double y = 0;
    // Centres the block of lines as a whole: two lines of 16 in a height of 60 start at 14.
    // Without vertical centring the lines start at the top.
    if (alignment_ & Qt::AlignVCenter) y = (height() - lines.size() * spacing) / 2;
    const Qt::Alignment horizontal = alignment_ & Qt::AlignHorizontal_Mask;
    for (const QString& line : lines) {
        p.drawText(QRectF(0, y, width(), spacing), int(horizontal | Qt::AlignVCenter), line);
        y += spacing;
    }
}

// Capsule

Capsule::Capsule(const QString& title, Style style, QWidget* parent)
    : QAbstractButton(parent), style_(std::move(style)) {
    setText(title);
    setFont(PanelKit::font(style_.fontSize, style_.weight));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void Capsule::setTitle(const QString& title) {
    setText(title);
    updateGeometry();
    update();
}

void Capsule::setStyle(const Style& style) {
    style_ = style;
    setFont(PanelKit::font(style_.fontSize, style_.weight));
    updateGeometry();
    update();
}

QSize Capsule::sizeHint() const {
    // The gap counts only between a symbol and a title. A title 40 wide with a symbol of 12, a gap
    // of 4 and insets of 14 gives 40 + 16 + 28 = 84. paintEvent() repeats this sum, so change both
    // together.
    const double symbol =
        style_.symbol.isEmpty() ? 0 : style_.symbolSize + (text().isEmpty() ? 0 : style_.spacing);
    const double w = QFontMetricsF(font()).horizontalAdvance(text()) + symbol + 2 * style_.hInset;
    return {int(std::ceil(w)), int(std::ceil(style_.height))};
}

void Capsule::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.45);
    // Half a point in, so an outline 1 wide is not clipped. A button 30 high leaves 29, and a
    // negative radius then becomes 14.5, a half circle at each end.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = style_.radius < 0 ? r.height() / 2 : style_.radius;
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    QColor fill = style_.fixedFill ? *style_.fixedFill
                  : style_.fill    ? style_.fill->on(this)
                                   : QColor(Qt::transparent);
    if (isDown() && fill.alpha() > 0) fill = fill.darker(112);
    if (fill.alpha() > 0) p.fillPath(path, fill);
    if (style_.outline) {
        p.setPen(QPen(style_.outline->on(this), 1));
        p.drawPath(path);
    }
    const QColor ink = style_.whiteText ? QColor(Qt::white) : style_.text->on(this);
    const QFontMetricsF m(font());
    const double symbol =
        style_.symbol.isEmpty() ? 0 : style_.symbolSize + (text().isEmpty() ? 0 : style_.spacing);
    const double content = m.horizontalAdvance(text()) + symbol;
    // Content of 56 in a width of 100 starts at 22. In a button too narrow for it the start stays
    // at the inset, and the excess runs to the right.
    double x = std::max((width() - content) / 2, style_.hInset);
    if (!style_.symbol.isEmpty()) {
        const QPointF centre(x + style_.symbolSize / 2, height() / 2.0);
        const QColor iconInk =
            style_.whiteText || !style_.symbolColor ? ink : style_.symbolColor->on(this);
        AppIcons::paint(p, iconSquare(style_.symbol, centre, style_.symbolSize), style_.symbol,
                        iconInk, iconInk);
        x += symbol;
    }
    p.setPen(ink);
    p.setFont(font());
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// SymbolButton

SymbolButton::SymbolButton(QString symbol, double symbolSize, double side,
                           const DynamicColor& color, QWidget* parent)
    : QAbstractButton(parent),
      symbol_(std::move(symbol)),
      symbolSize_(symbolSize),
      dynamic_(&color) {
    setFixedSize(int(std::ceil(side)), int(std::ceil(side)));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
}

// A valid `color` replaces the constructor's dynamic colour and no longer follows the appearance;
// an invalid one brings the dynamic colour back.
void SymbolButton::setSymbol(const QString& symbol, const QColor& color) {
    symbol_ = symbol;
    color_ = color;
    update();
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown()) p.setOpacity(0.6);
    const QColor c = color_.isValid() ? color_ : dynamic_->on(this);
    AppIcons::paint(p, iconSquare(symbol_, QRectF(rect()).center(), symbolSize_), symbol_, c, c);
}

// Card

Card::Card(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void Card::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintCard(p, QRectF(rect()), this);
}

// Field

Field::Field(const QString& placeholder, QWidget* parent) : QLineEdit(parent) {
    setPlaceholderText(placeholder);
    setFont(PanelKit::font(13));
    setMinimumHeight(28);
}

void Field::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    // A new parent may sit in a window of the other appearance, so the next show has to style the
    // field again.
    if (event->type() == QEvent::ParentChange) styled_ = false;
}

void Field::showEvent(QShowEvent* event) {
    // Styling waits for the first show, when the field is in its window; later shows repeat it
    // only after a change of appearance or parent.
    if (!styled_ || styledDark_ != isDark(this)) restyle();
    QLineEdit::showEvent(event);
}

void Field::restyle() {
    const bool dark = isDark(this);
    styled_ = true;
    styledDark_ = dark;
    QPalette pal = palette();
    pal.setColor(QPalette::PlaceholderText, Palette::muted().resolve(dark));
    setPalette(pal);
    setStyleSheet(PanelKit::fieldStyle(dark, "QLineEdit", "4px 7px"));
}

}  // namespace KeepsakeLook
