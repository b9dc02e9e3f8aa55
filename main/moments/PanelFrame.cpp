#include "moments/PanelFrame.h"

#include "stage/AppIcons.h"
#include "stage/PanelBackground.h"
#include "stage/PanelTheme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <cmath>

PanelFrame::PanelFrame(const QString& title, bool dark, bool background)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      dark_(dark),
      background_(background) {
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
    PanelThemes::setAppearance(this, dark ? PanelAppearance::dark : PanelAppearance::light);
    applyPalette();
    setAutoFillBackground(!background);
}

void PanelFrame::applyPalette() {
    const bool dark = dark_;
    QPalette p = palette();
    const QColor ink = Palette::ink().resolve(dark);
    p.setColor(QPalette::Window, dark ? QColor(36, 28, 44) : QColor(246, 242, 244));
    p.setColor(QPalette::WindowText, ink);
    p.setColor(QPalette::Text, ink);
    p.setColor(QPalette::ButtonText, ink);
    p.setColor(QPalette::PlaceholderText, Palette::muted().resolve(dark));
    p.setColor(QPalette::Highlight, Palette::accent().resolve(dark));
    p.setColor(QPalette::Base, dark ? QColor(30, 22, 38) : QColor(Qt::white));
    p.setColor(QPalette::Button, dark ? QColor(45, 34, 56) : QColor(250, 245, 246));
    setPalette(p);
}

bool PanelFrame::event(QEvent* event) {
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

QFont PanelFrame::font(double size, QFont::Weight weight) {
    QFont f;
    f.setPixelSize(int(std::lround(size)));
    f.setWeight(weight);
    return f;
}

QLabel* PanelFrame::label(const QString& text, double size, QFont::Weight weight,
                          const QColor& color, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font(size, weight));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

void PanelFrame::centre() {
    adjustSize();
    setFixedSize(size());
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void PanelFrame::bringForward() {
    show();
    raise();
    activateWindow();
}

void PanelFrame::paintEvent(QPaintEvent* event) {
    if (!background_) return QWidget::paintEvent(event);
    QPainter p(this);
    PanelBackground::paint(p, QRectF(rect()), dark_);
}

void PanelFrame::closeEvent(QCloseEvent* event) {
    if (auto close = std::exchange(onClose, nullptr)) close();
    QWidget::closeEvent(event);
}

void PanelFrame::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && onEscape) {
        onEscape();
        return;
    }
    QWidget::keyPressEvent(event);
}

PanelButton::PanelButton(const QString& title, Style style, QWidget* parent)
    : QAbstractButton(parent), style_(style) {
    setText(title);
    setFont(PanelFrame::font(13));
    setCursor(Qt::PointingHandCursor);
}

void PanelButton::setTint(const QColor& tint) {
    tint_ = tint;
    update();
}

void PanelButton::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    update();
}

void PanelButton::setTitle(const QString& title) {
    setText(title);
    update();
}

QSize PanelButton::sizeHint() const {
    const QFontMetricsF m(font());
    const double symbol = symbol_.isEmpty() ? 0 : m.height() + 6;
    return {int(std::ceil(m.horizontalAdvance(text()) + symbol)) + 24,
            int(std::ceil(m.height())) + 12};
}

void PanelButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.45);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, radius_, radius_);
    QColor text;
    if (style_ == Style::filled) {
        QColor fill = tint_.isValid() ? tint_ : Palette::accent().on(this);
        if (isDown()) fill = fill.darker(112);
        p.fillPath(path, fill);
        text = Qt::white;
    } else {
        QColor fill = Palette::card().on(this);
        QColor edge = Palette::line().on(this);
        text = Palette::ink().on(this);
        if (tint_.isValid()) {
            fill = tint_;
            fill.setAlphaF(0.18f);
            edge = tint_;
            text =
                tint_.darker(PanelThemes::appearanceOf(this) == PanelAppearance::dark ? 70 : 125);
        }
        if (isDown()) fill = fill.darker(110);
        p.fillPath(path, fill);
        p.setPen(QPen(edge, 1));
        p.drawPath(path);
    }
    p.setFont(font());
    const QFontMetricsF m(font());
    if (symbol_.isEmpty()) {
        p.setPen(text);
        p.drawText(rect(), Qt::AlignCenter, this->text());
        return;
    }
    const double side = std::round(m.height());
    const double total = side + 6 + m.horizontalAdvance(this->text());
    const double x = (width() - total) / 2;
    const QImage icon = AppIcons::symbol(symbol_, int(side * devicePixelRatioF()), text);
    p.drawImage(QRectF(x, (height() - side) / 2, side, side), icon);
    p.setPen(text);
    p.drawText(QRectF(x + side + 6, 0, width() - x - side - 6, height()),
               Qt::AlignLeft | Qt::AlignVCenter, this->text());
}
