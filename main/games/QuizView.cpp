/*
 * Shows the current quiz question with its four options and, once both sides have answered,
 * whether they agreed. Clicks go to the store, and its changed signal runs refresh, which fills
 * all widgets from the stored quiz. The partner's choice stays hidden until both have picked. Each
 * option paints itself, with its text and the tags of those who chose it centred as one block.
 */
#include "games/QuizView.h"

#include "games/Cheer.h"
#include "games/GameColors.h"
#include "games/GameLabel.h"
#include "games/GamePill.h"
#include "games/Tag.h"
#include "platform/Lang.h"
#include "stage/Palette.h"
#include "stage/PanelKit.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kOptionHeight = 64;
constexpr double kTagRow = 16;
constexpr double kTagGap = 4;
constexpr double kPad = 8;

}  // namespace

QuizOption::QuizOption(Side side, QWidget* parent) : QAbstractButton(parent), side_(side) {
    setFont(PanelKit::font(14, QFont::DemiBold));
    setFixedHeight(kOptionHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void QuizOption::set(const QString& text, bool own, bool others, const QString& otherName) {
    QList<Mark> tags;
    if (own) tags << Mark{T("Sen"), side_};
    if (others) tags << Mark{otherName, Sides::other(side_)};
    // Nothing is repainted when nothing visible changes. Comparing the tag texts is enough,
    // because an equal own flag and an equal number of tags already settle which sides the tags
    // belong to.
    if (text == this->text() && own == own_ && tags.size() == tags_.size()) {
        bool same = true;
        for (int i = 0; i < tags.size(); ++i) same = same && tags[i].text == tags_[i].text;
        if (same) return;
    }
    setText(text);
    own_ = own;
    tags_ = tags;
    update();
}

QSize QuizOption::sizeHint() const {
    // The preferred width fits the text on one line with padding on both sides.
    return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()) + 2 * kPad)),
            kOptionHeight};
}

QSize QuizOption::minimumSizeHint() const {
    // A minimum below the preferred width lets the grid narrow the option, and the text then
    // wraps.
    return {80, kOptionHeight};
}

void QuizOption::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor sideColor = GameColors::of(side_).on(this);
    const double edge = own_ ? 1.5 : 1;
    QPainterPath face;
    // The path moves in by half the pen width so that the outline is not cut off at the widget's
    // edge.
    face.addRoundedRect(QRectF(rect()).adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2), 12, 12);
    QColor fill = Palette::card().on(this);
    if (own_) {
        fill = sideColor;
        fill.setAlphaF(0.16f);
    }
    if (isDown()) fill = fill.darker(105);
    p.fillPath(face, fill);
    p.setPen(QPen(own_ ? sideColor : Palette::line().on(this), edge));
    // The painter still has its default empty brush, so this draws the outline and leaves the fill
    // as it is.
    p.drawPath(face);

    // The text (up to two lines) above a 16-point row of tags, centred
    // together; without tags the text alone is centred.
    const QFontMetricsF m(font());
    const QRectF textBox(kPad, 0, width() - 2 * kPad, height());
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    QRectF needed = m.boundingRect(textBox, flags, text());
    // Longer texts count as two lines, which keeps room for the tags. With a line spacing of 18,
    // three lines need 54 but get 36; with 4 and 16 for the tags the block is 56, and it starts at
    // 4 in the height of 64.
    const double textHeight = std::min(needed.height(), 2 * m.lineSpacing());
    const double block = textHeight + (tags_.isEmpty() ? 0 : kTagGap + kTagRow);
    // With a large font the block can be taller than the option; the text then starts 2 below the
    // top edge instead of above it.
    const double top = std::max(2.0, (height() - block) / 2);
    p.setPen(Palette::ink().on(this));
    p.setFont(font());
    p.drawText(QRectF(kPad, top, width() - 2 * kPad, textHeight), flags, text());

    if (tags_.isEmpty()) return;
    // There is one gap fewer than there are tags. Tags 30 and 50 wide make a row of 84, so in an
    // option 200 wide they start at 58 and 92.
    double row = kTagGap * double(tags_.size() - 1);
    for (const Mark& mark : tags_) row += Tag::size(mark.text).width();
    double x = (width() - row) / 2;
    const double y = top + textHeight + kTagGap;
    for (const Mark& mark : tags_) {
        const QSizeF size = Tag::size(mark.text);
        // A tag is centred in the height of its row, then rounded to whole units to stay sharp.
        Tag::paint(p, QPointF(std::round(x), std::round(y + (kTagRow - size.height()) / 2)),
                   mark.text, GameColors::of(mark.side).on(this));
        x += size.width() + kTagGap;
    }
}

QuizView::QuizView(Side side, GameStore& store, QWidget* parent)
    : QWidget(parent), side_(side), store_(store) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    question_ = new GameLabel(18, QFont::DemiBold, Palette::ink(), this);
    question_->setCentred(true);
    question_->setWordWrap(true);
    column->addWidget(question_);

    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    for (int i = 0; i < QuizGame::kOptions; ++i) {
        auto* option = new QuizOption(side, this);
        // The index is captured by value, because it is the number stored as this side's pick.
        connect(option, &QAbstractButton::clicked, this, [this, i] { store_.quiz(i, side_); });
        grid->addWidget(option, i / 2, i % 2);
        options_ << option;
    }
    column->addLayout(grid);

    cheer_ = new Cheer(T("Aynı cevap! 🎉"), this);
    column->addWidget(cheer_, 0, Qt::AlignHCenter);
    differed_ = new GameLabel(15, QFont::DemiBold, Palette::ink(), this);
    differed_->setCentred(true);
    differed_->setText(T("Farklı düşündünüz 🙂"));
    column->addWidget(differed_);
    tally_ = new GameLabel(12, QFont::Normal, Palette::muted(), this);
    tally_->setCentred(true);
    column->addWidget(tally_);
    next_ = new GamePill(T("Sonraki soru"), true, this);
    connect(next_, &QAbstractButton::clicked, this, [this] { store_.nextQuiz(); });
    column->addWidget(next_, 0, Qt::AlignHCenter);

    lock_ = new GameLabel(13, QFont::Normal, Palette::muted(), this);
    lock_->setSymbol("lock.fill");
    lock_->setCentred(true);
    lock_->setWordWrap(true);
    column->addWidget(lock_);
    yourTurn_ = new GameLabel(13, QFont::DemiBold, Palette::accent(), this);
    yourTurn_->setCentred(true);
    yourTurn_->setWordWrap(true);
    column->addWidget(yourTurn_);

    connect(&store_, &GameStore::changed, this, &QuizView::refresh);
    // The texts and the visibility of the widgets depend on the stored quiz, so the first fill
    // cannot wait for a change.
    refresh();
}

void QuizView::refresh() {
    const QuizGame& quiz = store_.state().quiz;
    const Side other = Sides::other(side_);
    const QString otherName = GameStore::name(other, side_);
    const auto mine = quiz.choice(side_);
    const auto theirs = quiz.choice(other);
    const bool revealed = quiz.revealed();

    question_->setText(T(quiz.item().question));
    for (int i = 0; i < options_.size(); ++i) {
        // An item with fewer options than buttons leaves the remaining ones blank instead of
        // reading past its list.
        const QString text = i < quiz.item().options.size() ? T(quiz.item().options[i]) : "";
        // The partner's mark waits for the reveal, so this side cannot see that choice before
        // making its own. A pick not yet made equals no index and marks nothing.
        options_[i]->set(text, mine == i, revealed && theirs == i, otherName);
        // One pick locks all four options, in line with QuizGame::choose, which refuses a second
        // pick.
        options_[i]->setEnabled(!mine);
        options_[i]->setCursor(mine ? Qt::ArrowCursor : Qt::PointingHandCursor);
    }

    cheer_->setVisible(revealed && quiz.matched());
    // Without the test for revealed, this line would also show before both have answered, because
    // matched() is false then too.
    differed_->setVisible(revealed && !quiz.matched());
    tally_->setText(
        T("Aynı cevap: %@ / %@", QString::number(quiz.matches), QString::number(quiz.rounds)));
    tally_->setVisible(revealed);
    next_->setVisible(revealed);
    lock_->setText(T("%@ cevaplayınca açılır", otherName));
    // Of the two waiting lines at most one shows: this one after this side has picked, the next
    // when the partner alone has. With no pick at all both stay hidden.
    lock_->setVisible(!revealed && mine);
    yourTurn_->setText(T("%@ cevapladı, sıra sende", otherName));
    // Tells that the partner has answered without giving away the choice.
    yourTurn_->setVisible(!revealed && !mine && theirs);
}
