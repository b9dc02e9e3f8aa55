/*
 * Shows the board for one side and passes clicks to the store. The view does not change the game
 * itself: a click calls the store, and its changed signal leads to refresh(), which sets the
 * texts, cells and visibility from the stored state. Each cell keeps its own mark and growth
 * value, so refresh() can run often while only cells whose mark differs start to animate.
 */
#include "games/XOXView.h"

#include "games/Cheer.h"
#include "games/GameColors.h"
#include "games/GameLabel.h"
#include "games/GamePill.h"
#include "games/ScoreLine.h"
#include "games/TurnHint.h"
#include "platform/Lang.h"
#include "stage/Palette.h"

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kCell = 84;
constexpr int kCellGap = 8;
constexpr double kMarkSide = 40;
constexpr double kMarkStroke = 4.5;
// Spring of a mark coming in or going.
constexpr double kResponse = 0.3, kDamping = 0.6;

}  // namespace

XOXCell::XOXCell(QWidget* parent) : QAbstractButton(parent), grow_(this) {
    setFixedSize(kCell, kCell);
    setCursor(Qt::PointingHandCursor);
}

void XOXCell::setMark(std::optional<Side> mark, bool onLine, bool animated) {
    // Handled before the mark, because a win also highlights cells whose mark was set earlier and
    // does not change now.
    if (onLine != onLine_) {
        onLine_ = onLine;
        update();
    }
    if (mark == mark_) return;
    mark_ = mark;
    // drawn_ keeps the last mark after mark_ is cleared, so that paintEvent() still has something
    // to draw while it shrinks.
    if (mark) drawn_ = mark;
    if (!animated) {
        grow_.set(mark ? 1 : 0);
        return;
    }
    // A new mark starts from nothing even if the previous one is still shrinking.
    if (mark) grow_.set(0);
    grow_.spring(mark ? 1 : 0, kResponse, kDamping);
}

void XOXCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath face;
    face.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    QColor fill = onLine_ ? Palette::accentSoft().on(this) : Palette::card().on(this);
    if (isDown()) fill = fill.darker(104);
    p.fillPath(face, fill);
    p.setPen(QPen(Palette::line().on(this), 1));
    p.drawPath(face);

    const double g = grow_.value();
    if (!drawn_ || g <= 0.001) return;
    // With the origin at the centre, the mark grows outwards from the middle of the cell.
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(std::max(g, 0.00001), std::max(g, 0.00001));
    // A spring can overshoot 1: the scale may follow it, but opacity must stay within 0 to 1.
    p.setOpacity(std::clamp(g, 0.0, 1.0));
    // Drawn, not taken from the icon set: the marks want a bold stroke.
    p.setPen(QPen(GameColors::of(*drawn_).on(this), kMarkStroke, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // The shape follows the side in the game, not the viewer: Side::me is a cross spanning 2 *
    // 14.4 = 28.8, the partner a circle 32 across.
    if (*drawn_ == Side::me) {
        const double h = kMarkSide * 0.36;
        p.drawLine(QPointF(-h, -h), QPointF(h, h));
        p.drawLine(QPointF(-h, h), QPointF(h, -h));
    } else {
        const double r = kMarkSide * 0.4;
        p.drawEllipse(QPointF(0, 0), r, r);
    }
}

XOXView::XOXView(Side side, GameStore& store, QWidget* parent)
    : QWidget(parent), side_(side), store_(store) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    status_ = new GameLabel(16, QFont::DemiBold, Palette::ink(), this);
    status_->setCentred(true);
    column->addWidget(status_);
    score_ = new ScoreLine(side, this);
    column->addWidget(score_);

    auto* board = new QWidget(this);
    auto* grid = new QGridLayout(board);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(kCellGap);
    for (int i = 0; i < XOXGame::kCells; ++i) {
        auto* cell = new XOXCell(board);
        connect(cell, &QAbstractButton::clicked, this, [this, i] { store_.xox(i, side_); });
        // Cells run row by row, as in the game's board: index 5 lands in row 1, column 2.
        grid->addWidget(cell, i / 3, i % 3);
        cells_ << cell;
    }
    // Three cells and two gaps: 3 * 84 + 2 * 8 = 268 on each side.
    board->setFixedSize(3 * kCell + 2 * kCellGap, 3 * kCell + 2 * kCellGap);
    column->addWidget(board, 0, Qt::AlignHCenter);

    cheer_ = new Cheer(T("Kazandın!"), this);
    column->addWidget(cheer_, 0, Qt::AlignHCenter);
    newGame_ = new GamePill(T("Yeni oyun"), true, this);
    connect(newGame_, &QAbstractButton::clicked, this, [this] { store_.restartXOX(); });
    column->addWidget(newGame_, 0, Qt::AlignHCenter);

    playing_ = new GameLabel(12, QFont::Normal, Palette::muted(), this);
    playing_->setCentred(true);
    playing_->setText(T("Sen %@ ile oynuyorsun", QString::fromUtf8(side == Side::me ? "✕" : "◯")));
    column->addWidget(playing_);
    hint_ = new TurnHint(side, this);
    column->addWidget(hint_);

    connect(&store_, &GameStore::changed, this, [this] { refresh(true); });
    // The first fill must come after all the widgets exist, and without animation, so that marks
    // already on the board appear at once.
    refresh(false);
}

void XOXView::refresh(bool animated) {
    const XOXGame& game = store_.state().xox;
    status_->setText(store_.status(GameKind::xox, side_));
    score_->setScores(game.scoreMe, game.scorePartner);
    const bool finished = game.finished();
    for (int i = 0; i < cells_.size(); ++i) {
        const std::optional<Side> mark = game.board.value(i);
        const bool onLine = game.line && game.line->contains(i);
        cells_[i]->setMark(mark, onLine, animated);
        // Only free cells on this side's turn accept clicks, and none do after the game ends.
        const bool open = !mark && !finished && game.turn == side_;
        cells_[i]->setEnabled(open);
        cells_[i]->setCursor(open ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    // In a draw winner is empty and equals neither side, so no cheer shows.
    cheer_->setVisible(finished && game.winner == side_);
    newGame_->setVisible(finished);
    playing_->setVisible(!finished);
    // The finished test matters after a win: the turn stays with the winner, so the loser's view
    // would otherwise still show the hint.
    hint_->setVisible(!finished && TurnHint::shows(side_, game.turn != side_));
}
