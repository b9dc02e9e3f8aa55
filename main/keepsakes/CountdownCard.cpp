/*
 * Shows the store's countdown as a clickable card and keeps no copy of it. The store's signal runs
 * refresh(), which sets both lines and asks for a new layout and a repaint; the symbol and the
 * highlight are read from the store while painting. A click opens the editor, which changes the
 * store and so comes back here through the same signal.
 */
#include "keepsakes/CountdownCard.h"

#include "keepsakes/CountdownPanel.h"
#include "keepsakes/CountdownStore.h"
#include "keepsakes/KeepsakeLook.h"
#include "platform/Lang.h"
#include "stage/AppIcons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace KeepsakeLook;

CountdownCard::CountdownCard(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    // The right margin is 40: 16 to the edge, 12 for the symbol and 12 between it and the text.
    row->setContentsMargins(16, 12, 16 + 12 + 12, 12);  // room for the symbol on the right
    row->setSpacing(12);
    auto* calendar = new Text("📅", 22, QFont::Normal, Palette::ink(), this);
    calendar->setSingleLine(true);
    row->addWidget(calendar);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    first_ = new Text({}, 14, QFont::DemiBold, Palette::ink(), this);
    first_->setMaxLines(1);
    second_ = new Text({}, 12, QFont::Normal, Palette::muted(), this);
    second_->setMaxLines(2);
    lines->addWidget(first_);
    lines->addWidget(second_);
    row->addLayout(lines, 1);
    // Lets presses on the texts reach the button beneath. It must come after the texts are made,
    // as it covers only children that exist by now.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    connect(this, &QAbstractButton::clicked, this, [] { CountdownPanel::show(); });
    connect(&CountdownStore::shared(), &CountdownStore::changed, this, &CountdownCard::refresh);
    refresh();
}

QString CountdownCard::firstLine() const {
    // The store gives no label once the day has passed, so this heading stands for a past
    // countdown too, while secondLine() goes on showing its date.
    return CountdownStore::shared().label().value_or(T("Buluşmaya geri sayım"));
}

QString CountdownCard::secondLine() const {
    const auto& countdown = CountdownStore::shared().countdown();
    if (!countdown) return T("Bir sonraki görüşmenizin tarihini ekle; ikinizde de görünür.");
    return longDay(countdown->date.toLocalTime().date());
}

QString CountdownCard::symbol() const {
    return CountdownStore::shared().countdown() ? "chevron.right" : "plus";
}

bool CountdownCard::highlighted() const {
    // Without a day count the optional is empty and does not equal 0, so only the meeting day
    // itself matches.
    return CountdownStore::shared().daysLeft() == 0;
}

QSize CountdownCard::sizeHint() const {
    return {340, layout()->heightForWidth(340) > 0 ? layout()->heightForWidth(340)
                                                   : layout()->sizeHint().height()};
}

void CountdownCard::refresh() {
    first_->setText(firstLine());
    second_->setText(secondLine());
    updateGeometry();
    update();
}

void CountdownCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown()) p.setOpacity(0.85);
    const bool today = highlighted();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(shape, (today ? Palette::accentSoft() : Palette::card()).on(this));
    p.setPen(QPen((today ? Palette::accent() : Palette::line()).on(this), 1));
    p.drawPath(shape);
    // The symbol's square is 15 wide but stays centred on its 12-wide slot: in a card 340 wide the
    // slot starts at 312 and the square at 310.5.
    const double side = 12 / 0.8;
    const QRectF square(width() - 16 - 12 + (12 - side) / 2, (height() - side) / 2, side, side);
    const QColor muted = Palette::muted().on(this);
    AppIcons::paint(p, square, symbol(), muted, muted);
}
