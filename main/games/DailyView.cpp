/*
 * Builds the daily-question widgets for all three phases once, then only changes their texts and
 * visibility. The buttons and the field pass user actions to the store, and the store's changed
 * signal leads back to refresh, which works out the phase anew and shows the widgets that belong
 * to it. The view therefore holds no answers of its own except the unsent draft in the field.
 */
#include "games/DailyView.h"

#include "games/AnswerBubble.h"
#include "games/AnswerField.h"
#include "games/GameCardBox.h"
#include "games/GameColors.h"
#include "games/GameLabel.h"
#include "games/GameLinkButton.h"
#include "games/GamePill.h"
#include "platform/Lang.h"
#include "stage/Palette.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

DailyView::DailyView(Side side, GameStore& store, QWidget* parent)
    : QWidget(parent), side_(side), store_(store) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* card = new GameCardBox(this);
    auto* inCard = new QVBoxLayout(card);
    const QMargins shadow = card->contentsMargins();
    // GameCardBox has already set its margins to the shadow's, so the padding is added to them.
    // Setting 16 alone would count from the widget's edge and not from the card's.
    card->setContentsMargins(shadow + QMargins(16, 16, 16, 16));
    inCard->setContentsMargins(0, 0, 0, 0);
    question_ = new GameLabel(18, QFont::DemiBold, Palette::ink(), card);
    question_->setWordWrap(true);
    inCard->addWidget(question_);
    column->addWidget(card);

    // Both bubbles start empty; the refresh at the end of the constructor fills them.
    own_ = new AnswerBubble({}, {}, GameColors::of(side), this);
    column->addWidget(own_);
    other_ = new AnswerBubble({}, {}, GameColors::of(Sides::other(side)), this);
    column->addWidget(other_);

    lock_ = new GameLabel(13, QFont::Normal, Palette::muted(), this);
    lock_->setSymbol("lock.fill");
    lock_->setWordWrap(true);
    column->addWidget(lock_);
    answered_ = new GameLabel(13, QFont::Normal, Palette::accent(), this);
    answered_->setSymbol("envelope.badge");
    answered_->setWordWrap(true);
    column->addWidget(answered_);

    field_ = new AnswerField(T("Cevabın…"), this);
    connect(field_, &AnswerField::submitted, this, &DailyView::sendDraft);
    column->addWidget(field_);

    sendRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(sendRow_);
    row->setContentsMargins(0, 0, 0, 0);
    send_ = new GamePill(T("Gönder"), true, sendRow_);
    connect(send_, &QAbstractButton::clicked, this, &DailyView::sendDraft);
    row->addWidget(send_);
    row->addStretch(1);
    skip_ = new GameLinkButton(T("Başka soru"), 12, Palette::muted(), sendRow_);
    connect(skip_, &QAbstractButton::clicked, this, [this] { store_.nextDaily(); });
    row->addWidget(skip_);
    column->addWidget(sendRow_);

    // Kept outside sendRow_, because that row is hidden in the revealed phase, the one in which
    // this button shows.
    another_ = new GamePill(T("Başka soru"), false, this);
    connect(another_, &QAbstractButton::clicked, this, [this] { store_.nextDaily(); });
    column->addWidget(another_, 0, Qt::AlignLeft);

    connect(&store_, &GameStore::changed, this, &DailyView::refresh);
    // The signal reports only later changes, so the present state has to be put in by hand.
    refresh();
}

DailyView::Phase DailyView::phase() const {
    const DailyQuestion& daily = store_.state().daily;
    // Tested first because this side has its answer by then too; the other order would stay at
    // waiting.
    if (daily.revealed()) return Phase::revealed;
    return daily.answer(side_) ? Phase::waiting : Phase::answering;
}

void DailyView::sendDraft() {
    // The text is read before the field is cleared, and the field is cleared before the store is
    // called, so a refresh set off by the store finds it already empty.
    const QString draft = field_->text();
    field_->clear();
    store_.answerDaily(draft, side_);
}

void DailyView::refresh() {
    const DailyQuestion& daily = store_.state().daily;
    const Side other = Sides::other(side_);
    const QString otherName = GameStore::name(other, side_);
    question_->setText(T(daily.question()));

    const Phase now = phase();
    own_->set(GameStore::name(side_, side_), daily.answer(side_).value_or(QString()),
              GameColors::of(side_));
    own_->setVisible(now != Phase::answering);
    // Until the reveal the bubble gets an empty text, so the other answer is not even held in the
    // hidden widget.
    other_->set(otherName, now == Phase::revealed ? daily.answer(other).value_or(QString()) : "",
                GameColors::of(other));
    other_->setVisible(now == Phase::revealed);
    another_->setVisible(now == Phase::revealed);

    lock_->setText(T("%@ cevaplayınca ikisi birlikte açılır", otherName));
    lock_->setVisible(now == Phase::waiting);

    answered_->setText(T("%@ cevapladı. Seninki gelince ikisi birlikte açılır.", otherName));
    // Shown when the other side was first: with their answer in and ours missing, the phase is
    // answering and the line appears above the field.
    answered_->setVisible(now == Phase::answering && daily.answer(other));
    field_->setVisible(now == Phase::answering);
    sendRow_->setVisible(now == Phase::answering);
}
