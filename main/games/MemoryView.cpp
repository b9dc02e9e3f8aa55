/*
 * Shows the memory game as a grid of cards that turn over, with status, score and end-of-game
 * widgets around it. A click goes to the store, and the store's changed signal leads back to
 * refresh, which sets every widget from the stored game. The view keeps no game state of its own,
 * so moves made elsewhere appear in the same way as local ones. Each card remembers what it last
 * showed and starts its motion when it has to turn.
 */
#include "games/MemoryView.h"

#include "games/Cheer.h"
#include "games/GameColors.h"
#include "games/GameLabel.h"
#include "games/GamePill.h"
#include "games/MemoryArt.h"
#include "games/ScoreLine.h"
#include "games/TurnHint.h"
#include "platform/Lang.h"
#include "stage/AppIcons.h"
#include "stage/Palette.h"

#include <QGridLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kCardWidth = 78, kCardHeight = 92;
constexpr int kGap = 10;
constexpr int kColumns = 4;
constexpr double kInset = 6;
constexpr double kTurnSeconds = 0.25;
constexpr double kFaceDownWidth = 0.98;

}  // namespace

MemoryCard::MemoryCard(QWidget* parent) : QAbstractButton(parent), turn_(this) {
    setFixedSize(kCardWidth, kCardHeight);
    setCursor(Qt::PointingHandCursor);
}

void MemoryCard::set(int face, bool faceUp, std::optional<Side> owner, bool animated) {
    // This repaint covers a new picture or owner on a card that does not turn, such as an open
    // card that has just been matched.
    if (face != face_ || owner != owner_) update();
    face_ = face;
    owner_ = owner;
    // refresh calls this for every card on each store change; returning here keeps cards that stay
    // as they are from starting a motion again.
    if (faceUp == faceUp_) return;
    faceUp_ = faceUp;
    if (animated)
        turn_.ease(faceUp ? 1 : 0, kTurnSeconds);
    else
        turn_.set(faceUp ? 1 : 0);
}

void MemoryCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double u = turn_.value();
    // The width grows from 0.98 face down through 0.99 halfway to full width face up.
    const double sx = kFaceDownWidth + (1 - kFaceDownWidth) * u;
    // Moving the origin to the middle and back makes the card narrow evenly from both edges
    // instead of towards the left.
    p.translate(width() / 2.0, 0);
    p.scale(sx, 1);
    p.translate(-width() / 2.0, 0);

    const double edge = outlineWidth();
    // A pen paints half its width on each side of the path. Moving the path in by half, 1.25 for a
    // matched card's 2.5 outline, keeps the whole stroke inside the widget.
    const QRectF r = QRectF(rect()).adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2);
    QPainterPath face;
    face.addRoundedRect(r, 12, 12);
    // The face turns over halfway through the motion.
    if (u >= 0.5) {
        p.fillPath(face, QColor::fromRgbF(1, 0.985f, 0.95f));
        const QImage picture = MemoryArt::image(face_);
        if (!picture.isNull()) {
            const QRectF room = QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset);
            const QSizeF fitted = QSizeF(picture.size()).scaled(room.size(), Qt::KeepAspectRatio);
            const double scale = p.device()->devicePixelRatioF();
            // Smooth scaling is costly to repeat for every frame of a turn, so the result is kept
            // until the face or the screen's pixel ratio changes.
            if (scaledFace_ != face_ || scaled_.devicePixelRatio() != scale) {
                // The room inside a card is 66 by 80. A square picture fits as 66 by 66, which at
                // a pixel ratio of 2 is stored as 132 by 132 pixels and still drawn 66 wide.
                scaled_ = picture.scaled((fitted * scale).toSize(), Qt::KeepAspectRatio,
                                         Qt::SmoothTransformation);
                scaled_.setDevicePixelRatio(scale);
                scaledFace_ = face_;
            }
            const QSizeF shown = QSizeF(scaled_.size()) / scale;
            // The centred position is rounded to whole units so the picture is not smeared by a
            // fractional offset.
            p.drawImage(QPointF(std::round(room.center().x() - shown.width() / 2),
                                std::round(room.center().y() - shown.height() / 2)),
                        scaled_);
        }
    } else {
        QLinearGradient gradient(r.topLeft(), r.bottomRight());
        gradient.setColorAt(0, Palette::accent().on(this));
        gradient.setColorAt(1, QColor::fromRgbF(0.97f, 0.6f, 0.55f));
        p.fillPath(face, gradient);
        QColor white(Qt::white);
        white.setAlphaF(0.9f);
        const double side = 26;
        AppIcons::paint(p, QRectF(r.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                        "heart.fill", white, white);
    }
    if (isDown()) p.fillPath(face, QColor(0, 0, 0, 18));
    // The outline comes after the fill, the picture and the pressed shade, so none of them covers
    // it.
    p.setPen(QPen(owner_ ? GameColors::of(*owner_).on(this) : Palette::line().on(this), edge));
    p.setBrush(Qt::NoBrush);
    p.drawPath(face);
}

MemoryView::MemoryView(Side side, GameStore& store, QWidget* parent)
    : QWidget(parent), side_(side), store_(store) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    status_ = new GameLabel(16, QFont::DemiBold, Palette::ink(), this);
    status_->setCentred(true);
    column->addWidget(status_);
    score_ = new ScoreLine(side, this);
    column->addWidget(score_);

    grid_ = new QWidget(this);
    auto* grid = new QGridLayout(grid_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(kGap);
    column->addWidget(grid_, 0, Qt::AlignHCenter);

    cheer_ = new Cheer(T("Kazandın!"), this);
    column->addWidget(cheer_, 0, Qt::AlignHCenter);
    newGame_ = new GamePill(T("Yeni oyun"), true, this);
    connect(newGame_, &QAbstractButton::clicked, this, [this] { store_.restartMemory(); });
    column->addWidget(newGame_, 0, Qt::AlignHCenter);
    hint_ = new TurnHint(side, this);
    column->addWidget(hint_);

    // Later changes turn the cards with a motion, while the first fill below sets them at once, so
    // a game in progress opens with its cards already turned.
    connect(&store_, &GameStore::changed, this, [this] { refresh(true); });
    refresh(false);
}

void MemoryView::refresh(bool animated) {
    const MemoryGame& game = store_.state().memory;
    status_->setText(store_.status(GameKind::memory, side_));
    score_->setScores(game.scoreMe, game.scorePartner);

    auto* grid = static_cast<QGridLayout*>(grid_->layout());
    // Cards are created to match the length of the stored list, which makes the first refresh
    // build the grid and later ones reuse it. Each click handler keeps its own position by value;
    // position 5 lies in row 1, column 1, counted from 0.
    while (cards_.size() < game.cards.size()) {
        const int position = int(cards_.size());
        auto* card = new MemoryCard(grid_);
        connect(card, &QAbstractButton::clicked, this,
                [this, position] { store_.flip(position, side_); });
        grid->addWidget(card, position / kColumns, position % kColumns);
        cards_ << card;
    }
    while (cards_.size() > game.cards.size()) delete cards_.takeLast();

    // Two open cards are a miss still being shown, so nobody can turn another card until it is
    // settled, even though the turn has not passed yet.
    const bool myTurn = game.turn == side_ && game.open.size() < 2 && !game.finished();
    for (int i = 0; i < cards_.size(); ++i) {
        // value() gives no owner for a position past the end of the list.
        const std::optional<Side> owner = game.owner.value(i);
        const bool faceUp = owner.has_value() || game.open.contains(i);
        cards_[i]->set(game.cards[i], faceUp, owner, animated);
        // A card that is already face up is disabled as well; flip refuses it anyway, but this way
        // it does not react to the press.
        cards_[i]->setEnabled(!faceUp && myTurn);
        cards_[i]->setCursor(!faceUp && myTurn ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

    const bool finished = game.finished();
    // A draw has no winner, which equals neither side, so no cheer appears while the new game
    // button still does.
    cheer_->setVisible(finished && game.winner() == side_);
    newGame_->setVisible(finished);
    hint_->setVisible(!finished && TurnHint::shows(side_, game.turn != side_));
}
