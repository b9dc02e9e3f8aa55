/*
 * Stacks two labels and paints a faint rounded backdrop behind them. The constructor ends in
 * set(), so first and later contents take the same path, which keeps the name's colour and the
 * backdrop's in step.
 */
#include "games/AnswerBubble.h"

#include "games/GameLabel.h"

#include <QPainter>
#include <QVBoxLayout>

AnswerBubble::AnswerBubble(const QString& name, const QString& text, const DynamicColor& color,
                           QWidget* parent)
    : QWidget(parent), color_(color) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);
    name_ = new GameLabel(12, QFont::DemiBold, color, this);
    text_ = new GameLabel(14, QFont::Normal, Palette::ink(), this);
    text_->setWordWrap(true);
    column->addWidget(name_);
    column->addWidget(text_);
    set(name, text, color);
}

void AnswerBubble::set(const QString& name, const QString& text, const DynamicColor& color) {
    color_ = color;
    name_->setColor(color);
    name_->setText(name);
    text_->setText(text);
    // The backdrop is painted from color_ by this widget, not by the labels, so it needs its own
    // repaint.
    update();
}

QString AnswerBubble::name() const {
    return name_->text();
}

QString AnswerBubble::text() const {
    return text_->text();
}

void AnswerBubble::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = color_.on(this);
    // Scales the colour's own alpha: an opaque colour ends at 0.1, a half transparent one at 0.05.
    tint.setAlphaF(tint.alphaF() * 0.1f);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
}
