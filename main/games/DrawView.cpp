/*
 * Shows quick draw as a topic above four panels, of which refresh makes exactly one visible
 * according to the round's phase. The buttons and the pad act on the DrawRound, and signals from
 * both the round and the store lead to the same refresh. Lines flow from the pad into the round;
 * the way back is used only to empty the pad after a new start. LabeledSketch is the captioned
 * drawing that the submitted and revealed panels share.
 */
#include "games/DrawView.h"

#include "games/GameColors.h"
#include "games/GameLabel.h"
#include "games/GamePill.h"
#include "games/NoteInk.h"
#include "games/SketchPad.h"
#include "games/SketchView.h"
#include "platform/Lang.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The pad's proportions at 0.875: 210 × 148.75.
constexpr int kShownWidth = 210, kShownHeight = 149;
// The countdown turns to the accent below this many seconds.
constexpr double kHurry = 1.5;

// Constructing the layout with the widget also installs it there, so callers only have to add
// children.
QVBoxLayout* column(QWidget* widget, int spacing) {
    auto* box = new QVBoxLayout(widget);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(spacing);
    return box;
}

}  // namespace

LabeledSketch::LabeledSketch(QWidget* parent) : QWidget(parent) {
    auto* box = column(this, 6);
    caption_ = new GameLabel(12, QFont::DemiBold, Palette::ink(), this);
    caption_->setCentred(true);
    box->addWidget(caption_);
    sketch_ = new SketchView(this);
    sketch_->setFixedSize(kShownWidth, kShownHeight);
    sketch_->setInk(NoteInk::color());
    box->addWidget(sketch_, 0, Qt::AlignHCenter);
    // Fixed both ways, so that a roomy parent layout cannot pull the caption and the drawing
    // apart.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The colour applies to the caption alone; the drawing keeps the ink chosen in the constructor.
void LabeledSketch::set(const QString& caption, const QList<GameLine>& lines,
                        const DynamicColor& color) {
    caption_->setText(caption);
    caption_->setColor(color);
    sketch_->setLines(lines);
}

// The round is a member without a QObject parent, so it lives as long as the view, and every view
// has its own countdown and unsent lines.
DrawView::DrawView(Side side, GameStore& store, QWidget* parent)
    : QWidget(parent), side_(side), store_(store), round_(side, store) {
    auto* box = column(this, 14);
    topic_ = new GameLabel(20, QFont::Bold, Palette::ink(), this);
    topic_->setCentred(true);
    topic_->setWordWrap(true);
    box->addWidget(topic_);

    revealed_ = new QWidget(this);
    auto* revealedBox = column(revealed_, 14);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(14);
    own_ = new LabeledSketch(revealed_);
    other_ = new LabeledSketch(revealed_);
    // Equal stretches on both sides keep the two drawings together in the middle.
    pair->addStretch(1);
    pair->addWidget(own_);
    pair->addWidget(other_);
    pair->addStretch(1);
    revealedBox->addLayout(pair);
    newRound_ = new GamePill(T("Yeni tur"), true, revealed_);
    connect(newRound_, &QAbstractButton::clicked, this, [this] { round_.next(); });
    revealedBox->addWidget(newRound_, 0, Qt::AlignHCenter);
    box->addWidget(revealed_);

    submitted_ = new QWidget(this);
    auto* submittedBox = column(submitted_, 14);
    // A sketch of its own, since own_ sits inside the revealed panel and is hidden along with it.
    sealed_ = new LabeledSketch(submitted_);
    submittedBox->addWidget(sealed_, 0, Qt::AlignHCenter);
    lock_ = new GameLabel(13, QFont::Normal, Palette::muted(), submitted_);
    lock_->setSymbol("lock.fill");
    lock_->setCentred(true);
    lock_->setWordWrap(true);
    submittedBox->addWidget(lock_);
    box->addWidget(submitted_);

    idle_ = new QWidget(this);
    auto* idleBox = column(idle_, 14);
    drew_ = new GameLabel(13, QFont::DemiBold, Palette::accent(), idle_);
    drew_->setCentred(true);
    drew_->setWordWrap(true);
    idleBox->addWidget(drew_);
    instruction_ = new GameLabel(13, QFont::Normal, Palette::muted(), idle_);
    instruction_->setText(T("Başla'ya basınca 5 saniyen var. Fareyle ya da trackpad'le çiz."));
    instruction_->setCentred(true);
    instruction_->setWordWrap(true);
    idleBox->addWidget(instruction_);
    start_ = new GamePill(T("Başla"), true, idle_);
    connect(start_, &QAbstractButton::clicked, this, [this] { round_.start(); });
    idleBox->addWidget(start_, 0, Qt::AlignHCenter);
    box->addWidget(idle_);

    running_ = new QWidget(this);
    auto* runningBox = column(running_, 14);
    countdown_ = new GameLabel(15, QFont::Bold, Palette::ink(), running_);
    countdown_->setCentred(true);
    runningBox->addWidget(countdown_);
    pad_ = new SketchPad(running_);
    pad_->setInk(NoteInk::color());
    // The round is kept up to date while drawing, so that it has the latest lines when the
    // deadline ends the turn without a click. setLines emits nothing, so a stroke does not cause a
    // refresh.
    connect(pad_, &SketchPad::linesChanged, this,
            [this](const QList<GameLine>& lines) { round_.setLines(lines); });
    runningBox->addWidget(pad_, 0, Qt::AlignHCenter);
    done_ = new GamePill(T("Bitti"), false, running_);
    connect(done_, &QAbstractButton::clicked, this, [this] { round_.finish(); });
    runningBox->addWidget(done_, 0, Qt::AlignHCenter);
    box->addWidget(running_);

    connect(&store_, &GameStore::changed, this, &DrawView::refresh);
    // Starting and ticking leave the store untouched, so the round needs a connection of its own;
    // the store's signal covers changes that do not come from this round, such as the other side's
    // drawing. One action may run refresh twice, which does no harm because it only sets widgets
    // from the current state.
    connect(&round_, &DrawRound::changed, this, &DrawView::refresh);
    refresh();
}

void DrawView::refresh() {
    const DrawGame& draw = store_.state().draw;
    const Side other = Sides::other(side_);
    const QString otherName = GameStore::name(other, side_);
    // The topic is translated by itself first and then placed in the translated sentence, because
    // DrawGame returns the source text.
    topic_->setText(T("Konu: %@", T(draw.prompt())));

    const DrawRound::Phase phase = round_.phase();
    revealed_->setVisible(phase == DrawRound::Phase::revealed);
    submitted_->setVisible(phase == DrawRound::Phase::submitted);
    idle_->setVisible(phase == DrawRound::Phase::idle);
    running_->setVisible(phase == DrawRound::Phase::running);
    switch (phase) {
        case DrawRound::Phase::revealed:
            // Both drawings are present in this phase, so the empty fallback lists are not used; a
            // side that submitted nothing drawn gets a blank sketch.
            own_->set(GameStore::name(side_, side_),
                      draw.drawing(side_).value_or(QList<GameLine>{}), GameColors::of(side_));
            other_->set(otherName, draw.drawing(other).value_or(QList<GameLine>{}),
                        GameColors::of(other));
            break;
        case DrawRound::Phase::submitted:
            sealed_->set(T("Senin çizimin"), draw.drawing(side_).value_or(QList<GameLine>{}),
                         GameColors::of(side_));
            lock_->setText(T("%@ çizince ikisi yan yana açılır", otherName));
            break;
        case DrawRound::Phase::idle:
            drew_->setText(T("%@ çizdi, sıra sende", otherName));
            // The line appears only if the other side drew first; otherwise the panel starts with
            // the instruction.
            drew_->setVisible(draw.drawing(other).has_value());
            break;
        case DrawRound::Phase::running:
            countdown_->setText(round_.timeText());
            // The comparison is strict: at 1.5 seconds left the text is still in ink, at 1.4 it
            // has the accent.
            countdown_->setColor(round_.timeLeft() < kHurry ? Palette::accent() : Palette::ink());
            // A new start hands the pad an empty drawing.
            if (round_.lines().isEmpty() && !pad_->lines().isEmpty()) pad_->setLines({});
            break;
    }
}
