/*
 * Supplies the pieces panels are built from: font and style helpers, a top-level window and a set
 * of hand-painted controls. Labels, style sheets and the window's palette resolve their colours
 * once for a given dark flag, so they have to be renewed when the theme changes, while the buttons
 * look theirs up at paint time. Window joins the two: when its appearance changes it renews its
 * own palette, then calls onRestyle so that its owner can renew the rest.
 */
#include "stage/PanelKit.h"

#include "platform/RunLoop.h"
#include "stage/AppIcons.h"
#include "stage/PanelBackground.h"
#include "stage/PanelTheme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <cmath>

namespace PanelKit {

// Sizes are whole pixels, with halves rounded up, so 12.5 gives 13. A size under 0.5 would round
// to 0, which Qt does not accept as a pixel size.
QFont font(double size, QFont::Weight weight, bool italic) {
    QFont f;
    f.setPixelSize(int(std::lround(size)));
    f.setWeight(weight);
    f.setItalic(italic);
    return f;
}

// Red, green and blue are written from 0 to 255 but alpha as a fraction, so opaque black becomes
// "rgba(0, 0, 0, 1)".
QString css(const QColor& c) {
    return QString("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alphaF());
}

QLabel* label(const QString& text, double size, QFont::Weight weight, const DynamicColor& color,
              bool dark, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // Without this QLabel guesses the format, and text that looks like markup would be rendered
    // instead of shown as written.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font(size, weight));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color.resolve(dark));
    l->setPalette(p);
    return l;
}

// Fixes the height to what the wrapped text needs at this width; an empty label takes no height at
// all. Call it again after the text or font changes, since a fixed height does not follow.
void fitWrapped(QLabel* label, int width) {
    label->setWordWrap(true);
    label->setFixedWidth(width);
    label->setFixedHeight(label->text().isEmpty() ? 0 : label->heightForWidth(width));
}

// Empties a layout for refilling. takeAt hands over the item, but the widget in it belongs to its
// parent widget and has to be deleted separately. That is put off to the event loop, so a widget
// may cause its own removal from a signal; hiding it first keeps it from showing until then.
void clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        // A nested layout is its own item, so it is emptied first and then freed by the delete
        // below.
        if (QLayout* inner = item->layout()) clear(inner);
        delete item;
    }
}

// A bar 10 wide with margins of 2 leaves a handle 6 wide, and the radius of 3 rounds its ends
// fully.
QString scrollBarStyle(bool dark) {
    QColor handle = Palette::muted().resolve(dark);
    handle.setAlphaF(0.45f);
    return QString(
               "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
               "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: "
               "24px; }"
               "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
        .arg(css(handle));
}

// An edge with alpha under 60 is replaced by white at 60. The dark line colour, white at 0.1 or
// about 26 of 255, is raised this way, while the opaque light one is used as it is.
QString fieldStyle(bool dark, const QString& selector, const QString& padding) {
    const QColor line = Palette::line().resolve(dark);
    return QString(
               "%1 { background: %2; color: %3; border: 1px solid %4; border-radius: 6px;"
               " padding: %5; selection-background-color: %6; }")
        .arg(selector, css(dark ? QColor(30, 22, 38) : QColor(255, 255, 255)),
             css(Palette::ink().resolve(dark)),
             css(line.alpha() < 60 ? QColor(255, 255, 255, 60) : line), padding,
             css(Palette::accent().resolve(dark)));
}

// The scroll bar rules are part of the same sheet because setStyleSheet replaces whatever the
// field had before.
void styleField(QWidget* field, bool dark) {
    field->setFont(font(13));
    field->setStyleSheet(fieldStyle(dark, "QLineEdit, QPlainTextEdit", "5px 7px") +
                         scrollBarStyle(dark));
}

// Moves the window to the middle of the primary screen's free area, or leaves it where it is when
// there is no screen. For a top-level window, move() places the corner of the frame, hence the
// frame's size is used.
void centre(QWidget* window) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // A window shown before has its frame around it.
    const QSize frame = window->frameGeometry().size();
    const QSize size = frame.isEmpty() ? window->size() : frame;
    window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

void showCentred(QWidget* window) {
    // The size has to be settled first, because centring is worked out from it.
    window->adjustSize();
    centre(window);
    window->show();
    window->raise();
    window->activateWindow();
}

Window::Window(const QString& title) : Window(title, PanelThemes::isDark(PanelThemes::current())) {}

Window::Window(const QString& title, bool dark)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      dark_(dark) {
    setWindowTitle(title);
    // Qt deletes the window once a close is accepted, so it must be created with new, and a plain
    // pointer to it is dangling afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    // dark_ already holds this value, so a property change raised here finds no difference in
    // event(); that is why the palette is applied explicitly below.
    PanelThemes::setAppearance(this, dark ? PanelAppearance::dark : PanelAppearance::light);
    applyPalette();
}

void Window::applyPalette() {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Palette::ink().resolve(dark_));
    p.setColor(QPalette::Text, Palette::ink().resolve(dark_));
    p.setColor(QPalette::ButtonText, Palette::ink().resolve(dark_));
    p.setColor(QPalette::PlaceholderText, Palette::muted().resolve(dark_));
    p.setColor(QPalette::Link, Palette::accent().resolve(dark_));
    p.setColor(QPalette::Highlight, Palette::accent().resolve(dark_));
    // Check boxes and radio buttons draw their insides in these.
    p.setColor(QPalette::Base, dark_ ? QColor(30, 22, 38) : QColor(Qt::white));
    p.setColor(QPalette::Button, dark_ ? QColor(45, 34, 56) : QColor(250, 245, 246));
    setPalette(p);
}

// Setting any dynamic property on the window arrives here, so the appearance is compared with
// dark_ and unrelated properties change nothing. The palette is renewed before onRestyle runs, so
// the callback already works with the new dark_ and colours.
bool Window::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::DynamicPropertyChange) {
        const bool dark = PanelThemes::appearanceOf(this) == PanelAppearance::dark;
        if (dark != dark_) {
            dark_ = dark;
            applyPalette();
            if (onRestyle) onRestyle();
            update();
        }
    }
    return handled;
}

void Window::centre() {
    PanelKit::centre(this);
}

void Window::bringForward() {
    show();
    raise();
    activateWindow();
}

void Window::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PanelBackground::paint(p, QRectF(rect()), dark_);
}

void Window::closeEvent(QCloseEvent* event) {
    if (onClose) {
        // The callback is taken out of the member before it runs, so closing again from inside it
        // cannot call it twice. The member is set to null because a moved-from std::function may
        // hold anything.
        auto close = std::move(onClose);
        onClose = nullptr;
        close();
    }
    QWidget::closeEvent(event);
}

// Return and the keypad's Enter count as the same key. A key with a callback set stops here;
// without one it goes on to QWidget.
void Window::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && onReturn) {
        onReturn();
        return;
    }
    if (event->key() == Qt::Key_Escape && onEscape) {
        onEscape();
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace {

void drawCard(QPainter& p, const QRectF& r, double radius, const QColor& fill, const QColor& edge) {
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps a one-pixel outline inside the rectangle: for a width of 320 the
    // path runs from 0.5 to 319.5 and its stroke covers 0 to 320.
    path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.fillPath(path, fill);
    if (edge.alpha() > 0) {
        p.setPen(QPen(edge, 1));
        p.drawPath(path);
    }
}

// A factor of 112 divides the colour's brightness by 1.12, a slight darkening while the button is
// held down.
QColor pressedTint(const QColor& c, bool down) {
    return down ? c.darker(112) : c;
}

}  // namespace

BigButton::BigButton(QString icon, const QString& title, bool filled, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), filled_(filled) {
    setText(title);
    setFixedSize(320, 46);
    setCursor(Qt::PointingHandCursor);
    setFont(PanelKit::font(15, QFont::DemiBold));
}

void BigButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!isEnabled()) p.setOpacity(0.45);
    const QColor fill = filled_ ? Palette::accent().on(this) : Palette::card().on(this);
    const QColor edge = filled_ ? QColor(Qt::transparent) : Palette::line().on(this);
    drawCard(p, QRectF(rect()), 14, pressedTint(fill, isDown()), edge);
    const QColor ink = filled_ ? QColor(Qt::white) : Palette::ink().on(this);

    const QFontMetricsF m(font());
    // A name the icon set lacks takes no room, so the title stays centred.
    const bool drawn = AppIcons::hasIcon(icon_) || AppIcons::hasSymbol(icon_);
    const double iconSide = drawn ? 26 : 0, gap = drawn ? 10 : 0;
    const double width = iconSide + gap + m.horizontalAdvance(text());
    // Icon, gap and title are centred as one group. A title 100 wide with an icon makes 136, so
    // the group starts at 92 and the text at 128. A group too wide for the button starts at the
    // left edge and loses its right end.
    const double x = (width < this->width() ? (this->width() - width) / 2 : 0);
    const QRectF square(x, (height() - iconSide) / 2, iconSide, iconSide);
    if (drawn) AppIcons::paint(p, square, icon_, ink, ink);
    p.setPen(ink);
    p.setFont(font());
    p.drawText(QRectF(x + iconSide + gap, 0, this->width() - x - iconSide - gap, height()),
               Qt::AlignVCenter | Qt::AlignLeft, text());
}

CapsuleButton::CapsuleButton(const QString& title, bool filled, QWidget* parent)
    : QAbstractButton(parent), filled_(filled) {
    setText(title);
    setFont(PanelKit::font(13, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CapsuleButton::sizeHint() const {
    return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 28, 32};
}

void CapsuleButton::setTitle(const QString& title) {
    setText(title);
    // The fixed size policy ties the button to its size hint, so the layout must be told to ask
    // for it again.
    updateGeometry();
    update();
}

void CapsuleButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!isEnabled()) p.setOpacity(0.45);
    const QColor fill = filled_ ? Palette::accent().on(this) : Palette::card().on(this);
    const QColor edge = filled_ ? QColor(Qt::transparent) : Palette::line().on(this);
    // Half the height as the radius turns both ends into half circles.
    drawCard(p, QRectF(rect()), height() / 2.0, pressedTint(fill, isDown()), edge);
    p.setPen(filled_ ? QColor(Qt::white) : Palette::ink().on(this));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

TextButton::TextButton(const QString& title, double size, const DynamicColor& color,
                       QWidget* parent)
    : QAbstractButton(parent), size_(size), color_(color) {
    setText(title);
    setFont(PanelKit::font(size_));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TextButton::sizeHint() const {
    const QFontMetricsF m(font());
    return {int(std::ceil(m.horizontalAdvance(text()))) + 4, int(std::ceil(m.height())) + 6};
}

void TextButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor c = color_.on(this);
    if (isDown() || underMouse()) c = Palette::ink().on(this);
    if (!isEnabled()) p.setOpacity(0.45);
    p.setPen(c);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

// Keeps the address of the colour, not a copy, so the card follows the theme. The colour must
// outlive the card, as the palette's statics do; a temporary would not.
Card::Card(double radius, const DynamicColor& color, QWidget* parent)
    : QWidget(parent), radius_(radius), dynamic_(&color) {}

Card::Card(double radius, const QColor& color, QWidget* parent)
    : QWidget(parent), radius_(radius), color_(color) {}

void Card::paintEvent(QPaintEvent*) {
    QPainter p(this);
    drawCard(p, QRectF(rect()), radius_, dynamic_ ? dynamic_->on(this) : color_,
             QColor(Qt::transparent));
}

StepBadge::StepBadge(int number, QWidget* parent) : QWidget(parent), number_(number) {
    setFixedSize(18, 18);
}

void StepBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::accent().on(this));
    p.drawEllipse(QRectF(rect()));
    p.setPen(Qt::white);
    p.setFont(PanelKit::font(11, QFont::Bold));
    p.drawText(rect(), Qt::AlignCenter, QString::number(number_));
}

Dot::Dot(QColor color, QWidget* parent) : QWidget(parent), color_(std::move(color)) {
    setFixedSize(8, 8);
}

void Dot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawEllipse(QRectF(rect()));
}

// The spinner turns only while it is shown.
struct Spinner::Ticker {
    Timer timer;
};

Spinner::Spinner(QWidget* parent) : QWidget(parent), ticker_(new Ticker) {
    setFixedSize(16, 16);
}

// Ticker is defined in this file alone, so the delete has to be here, where the type is complete.
Spinner::~Spinner() {
    delete ticker_;
}

void Spinner::showEvent(QShowEvent*) {
    // Twelve degrees thirty times a second make one turn a second, and fmod keeps the angle below
    // 360.
    ticker_->timer.start(1.0 / 30, [this] {
        angle_ = std::fmod(angle_ + 12, 360);
        update();
    });
}

void Spinner::hideEvent(QHideEvent*) {
    ticker_->timer.stop();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    QColor track = Palette::muted().on(this);
    track.setAlphaF(0.25f);
    p.setPen(QPen(track, 2));
    p.drawEllipse(r);
    p.setPen(QPen(Palette::muted().on(this), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated start
    // makes the 100-degree arc turn clockwise.
    p.drawArc(r, int(-angle_ * 16), 100 * 16);
}

SymbolButton::SymbolButton(QString symbol, const QString& title, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)) {
    setText(title);
    setFont(PanelKit::font(13));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The 44 holds the icon's 14, the gap of 5 and 25 of margin shared by both sides; the 14 and 5
// must match paintEvent.
QSize SymbolButton::sizeHint() const {
    return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 44, 32};
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!isEnabled()) p.setOpacity(0.45);
    // The card is drawn 2 short at top and bottom, so a button 32 high shows a card 28 high.
    drawCard(p, QRectF(rect()).adjusted(0, 2, 0, -2), 7,
             pressedTint(Palette::card().on(this), isDown()), Palette::line().on(this));
    const QColor ink = Palette::ink().on(this);
    const QFontMetricsF m(font());
    const double icon = 14, gap = 5;
    const double width = icon + gap + m.horizontalAdvance(text());
    // When the title does not fit, the group starts at the left edge, so the icon stays visible
    // and the text is cut on the right.
    const double x = std::max(0.0, (this->width() - width) / 2);
    AppIcons::paint(p, QRectF(x, (height() - icon) / 2 - 1, icon, icon), symbol_, ink, ink);
    p.setPen(ink);
    p.setFont(font());
    p.drawText(QRectF(x + icon + gap, 0, this->width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
}

}  // namespace PanelKit
