/*
 * Puts one note on screen as a stack of layers in its own window, and turns clicks, drags, the
 * wheel and idle time into a single exit. make() builds the window and start() shows it, starts
 * the handwriting and begins the idle checks. An exit tests finished_ and leaving_, sets leaving_,
 * hands the picture to an overlay, CrumpleAway or Portal, tells actions_ what happened and ends in
 * finish(), which runs the owner's callback once. Reply mode is a side path: it hides the pills,
 * slides the slip out and lays a text panel over it, and either returns to the pills or leaves as
 * an envelope. Delayed steps hold a weak pointer, except the two that must complete an exit and
 * therefore keep the card alive.
 */
#include "notes/ReadingCard.h"

#include "notes/CrumpleAway.h"
#include "notes/Handwriting.h"
#include "notes/PinBoard.h"
#include "notes/Portal.h"
#include "notes/ReplyFieldPanel.h"
#include "platform/ActiveWindow.h"
#include "platform/Lang.h"
#include "platform/LayerClock.h"
#include "platform/Services.h"
#include "stage/Anim.h"
#include "stage/AppIcons.h"
#include "stage/Geo.h"
#include "stage/HandoffSession.h"
#include "stage/Hearts.h"
#include "stage/Sfx.h"
#include "stage/Toast.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLineF>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPillHeight = 38;
constexpr double kPillGap = 10;
constexpr double kFrameTweenSeconds = 0.25;

// The service holds a weak pointer, so registering a card here does not keep it alive. Once its
// last owner lets go, current() returns null without anyone clearing the entry.
std::weak_ptr<ReadingCard>& currentCard() {
    return Services::get<ReadingCard::Current>().card;
}

QFont pillFont() {
    QFont font;
    font.setWeight(QFont::DemiBold);
    font.setPixelSize(15);
    return font;
}

QFont hintFont() {
    QFont font;
    font.setWeight(QFont::Medium);
    font.setPixelSize(11);
    return font;
}

// One row entry before layout. The title stays untranslated here, since buildPills() passes it
// through T() before measuring it.
struct PillSpec {
    QString title;  // source text
    QString icon;
    ReadingCard::Action action;
};

QString swipeHint(Reminder::Kind kind) {
    using K = Reminder::Kind;
    if (kind == K::mine || kind == K::calendar)
        return T("← Sola kaydır: bitti   ·   Sağa kaydır: sonra →");
    return T("← Sola kaydır: kapat   ·   Sağa kaydır: sonra →");
}

// The action decides the exit, not the title: "Tamam" on a calendar note is later and flies to the
// pin board, while "Tamam" on a list note is dismiss and goes to the box. A kind outside the
// switch gets an empty row, which buildPills() and acknowledge() both cope with.
QList<PillSpec> pillSpecs(const Reminder& r) {
    using A = ReadingCard::Action;
    switch (r.kind) {
        case Reminder::Kind::mine:
            return {{"Bitti", "state_done", A::done}, {"Sonra", "state_later", A::later}};
        case Reminder::Kind::partner: {
            QList<PillSpec> list;
            if (r.audioFile) list.append({"Dinle", "play.fill", A::listen});
            list.append({"Sevdim", "state_loved", A::ack});
            // A letter keeps one answer: once given, it shows under the card.
            if (!r.reply) list.append({"Cevapla", "state_reply", A::reply});
            return list;
        }
        case Reminder::Kind::calendar:
            return {{"Tamam", "state_done", A::later}};
        case Reminder::Kind::list:
            return {{"Aldım", "state_done", A::check}, {"Tamam", "", A::dismiss}};
        case Reminder::Kind::morning:
            return {{"Teşekkürler", "card_morning", A::dismiss}};
    }
    return {};
}

LayerPtr textLayer(const QString& text, const QFont& font, double size, const QColor& color,
                   double scaleFactor) {
    LayerPtr l = plain(LayerKind::Text);
    l->setString(text);
    l->setFont(font);
    l->setFontSize(size);
    l->setForegroundColor(color);
    l->setAlignmentMode(Qt::AlignHCenter);
    l->setContentsScale(scaleFactor);
    return l;
}

// The panel is a widget: it goes on a later turn, and never while the
// program shuts down (statics and delays may hold it until then).
std::shared_ptr<ReplyFieldPanel> makePanel(const QRectF& frame) {
    // The deleter withdraws the panel itself because the card can be destroyed in the middle of a
    // reply, without closeReplyPanel() having run.
    return std::shared_ptr<ReplyFieldPanel>(new ReplyFieldPanel(frame), [](ReplyFieldPanel* p) {
        if (!QCoreApplication::instance() || QCoreApplication::closingDown()) return;
        p->withdraw();
        p->deleteLater();
    });
}

}  // namespace

QPointF ReadingCard::readingPoint(const Screen& screen) {
    return Geo::readingPoint(screen, NoteCardView::size(), reach());
}

std::shared_ptr<ReadingCard> ReadingCard::current() {
    return currentCard().lock();
}

std::shared_ptr<ReadingCard> ReadingCard::make(const Reminder& reminder, QPointF center,
                                               const Screen& screen,
                                               std::function<void()> onFinish) {
    // build() is a separate step because it calls weak_from_this(), which gives an empty pointer
    // until a shared_ptr owns the object. Moving that work into the constructor would leave the
    // view's callbacks and the voice delay with nothing to lock.
    std::shared_ptr<ReadingCard> card(
        new ReadingCard(reminder, center, screen, std::move(onFinish)));
    card->build();
    return card;
}

ReadingCard::ReadingCard(const Reminder& reminder, QPointF center, const Screen& screen,
                         std::function<void()> onFinish)
    : actions_(reminder),
      screen_(screen),
      card_(reminder, screen.backingScale),
      tilt_(PinBoard::tilt(reminder.id)),
      cardCenter_(kWidth / 2, kCardTop - NoteCardView::size().height() / 2),
      onFinish_(std::move(onFinish)),
      lastTouch_(RunLoop::uptime()) {
    // Places the window so that the card's centre, not the window's, lands on the given point:
    // with center.x 700 and cardCenter_.x 230 the window starts at x 470. Coordinates run y up, so
    // topLeft() of a window or screen frame means its lower left corner throughout the class.
    window_ = StageWindow::make(
        QRectF(center.x() - cardCenter_.x(), center.y() - cardCenter_.y(), kWidth, kHeight),
        WindowLevel::aboveMenuBar, true);
}

// The window and the panel take themselves down through their owners' deleters.
ReadingCard::~ReadingCard() = default;

// The pill row's centre line, measured down from the card's bottom edge. The answer strip is
// centred 26 below that edge and reaches 40 further, and another 29 puts the row 95 below, leaving
// 10 clear above pills with a half height of 19. Without a strip it is 34, which leaves 15.
double ReadingCard::rowY() const {
    // Under the strip of an earlier answer when there is one.
    const double below = reminder().reply ? 26 + kAnsweredStripHeight / 2 + 29 : 34;
    return cardCenter_.y() - NoteCardView::size().height() / 2 - below;
}

void ReadingCard::build() {
    const double scale = screen_.backingScale;
    const QSizeF cardSize = NoteCardView::size();

    content_ = plain();
    content_->setBounds(QRectF(0, 0, kWidth, kHeight));
    // The anchor sits on the card's centre, and the position below matches it, so the layer still
    // covers the window exactly. When sendReply() scales this layer down, it shrinks towards the
    // card instead of the window's middle.
    content_->setAnchorPoint(QPointF(cardCenter_.x() / kWidth, cardCenter_.y() / kHeight));
    content_->setPosition(cardCenter_);
    window_->root()->addSublayer(content_);

    // Added before the card layer, so it is drawn beneath it. At rest it waits hidden behind the
    // card, and startReply() slides it down into view.
    slip_ = plain();
    slip_->setBackgroundColor(NoteCardView::paper());
    slip_->setBounds(QRectF(0, 0, cardSize.width() - 28, 96));
    slip_->setCornerRadius(6);
    slip_->setShadow(Qt::black, 0.22, 6, QSizeF(0, -3));
    slip_->setPosition(cardCenter_);
    content_->addSublayer(slip_);

    card_.layer()->setPosition(cardCenter_);
    card_.layer()->setTransform(LayerTransform::rotationZ(tilt_));
    content_->addSublayer(card_.layer());

    pillsLayer_ = plain();
    pillsLayer_->setFrame(QRectF(0, 0, kWidth, kHeight));
    content_->addSublayer(pillsLayer_);

    // A dark caption: a rounded plate with the text centred on it.
    hint_ = plain();
    hint_->setShadow(Qt::black, 0.8, 2, QSizeF(0, 0));
    LayerPtr hintText = textLayer({}, hintFont(), 11, Qt::white, scale);
    hint_->addSublayer(hintText);
    content_->addSublayer(hint_);

    if (reminder().reply) showAnswer();
    buildPills();

    if (actions_.voicePath()) {
        const std::weak_ptr<ReadingCard> weak = weak_from_this();
        // The delay counts from build(), not from start(). The note may have been closed within
        // it, hence the check of finished_ as well as the lock.
        wait(kVoiceDelay, [weak] {
            auto self = weak.lock();
            if (self && !self->finished_) self->actions_.playByItself();
        });
    }

    StageView& view = window_->stageView();
    // The card owns the window, and the window's view holds these callbacks. A strong pointer in
    // them would close a cycle and the card would never be destroyed.
    const std::weak_ptr<ReadingCard> weak = weak_from_this();
    view.setHitArea([weak](QPointF p) {
        auto self = weak.lock();
        return self && self->hitTest(p);
    });
    view.onMouseDown = [weak](QPointF p) {
        if (auto self = weak.lock()) self->mouseDown(p);
    };
    view.onMouseDragged = [weak](QPointF p) {
        if (auto self = weak.lock()) self->mouseDragged(p);
    };
    view.onMouseUp = [weak](QPointF p) {
        if (auto self = weak.lock()) self->mouseUp(p);
    };
    view.onScroll = [weak](QPointF, double points) {
        if (auto self = weak.lock()) self->scroll(points);
    };
}

// The strip under the card, as the answer was written; its top hides
// behind the card.
void ReadingCard::showAnswer() {
    const QSizeF cardSize = NoteCardView::size();
    slip_->setBounds(QRectF(0, 0, cardSize.width() - 28, kAnsweredStripHeight));
    // Centred 26 below the card's bottom edge with a height of 80, the strip has its top 14 tucked
    // behind the card. rowY() repeats the 26, so both must change together.
    slip_->setPosition(QPointF(cardCenter_.x(), cardCenter_.y() - cardSize.height() / 2 - 26));
    LayerPtr text = plain(LayerKind::Text);
    text->setString("↳ " + *reminder().reply);
    text->setFont(Handwriting::font(24));
    text->setFontSize(24);
    text->setForegroundColor(NoteCardView::ink());
    text->setWrapped(true);
    text->setContentsScale(screen_.backingScale);
    text->setFrame(slip_->bounds().adjusted(12, 8, -12, -8));
    slip_->addSublayer(text);
}

// Rebuilds the row from nothing, so it can run again after a cancelled reply. It also puts the
// swipe hint back, which startReply() had replaced.
void ReadingCard::buildPills() {
    pillsLayer_->removeAllSublayers();
    pills_.clear();
    const double scale = screen_.backingScale;
    // The widths are measured with this font, while the titles are drawn at weight DemiBold and
    // size 15 further down. The two must stay the same or titles will not fit their pills.
    const QFontMetricsF metrics(pillFont());

    QList<Pill> row;
    for (const PillSpec& spec : pillSpecs(reminder()))
        row.append({QRectF(), spec.action, T(spec.title), spec.icon});
    // Stores each pill's width in its rect and returns the row's total with the gaps. The max()
    // keeps an empty row at 0 instead of minus one gap. The positions are filled in afterwards,
    // once the total is known.
    auto layoutWidth = [&](bool icons) {
        double total = kPillGap * std::max<qsizetype>(0, row.size() - 1);
        for (Pill& pill : row) {
            double width = std::ceil(metrics.horizontalAdvance(pill.title)) + 36;
            if (icons && !pill.icon.isEmpty()) width += 28;
            pill.rect = QRectF(0, 0, width, kPillHeight);
            total += width;
        }
        return total;
    };
    double total = layoutWidth(true);
    // Long titles (three pills in German or Spanish) would run off the
    // window: such a row goes without icons.
    if (total > kWidth - 8) {
        for (Pill& pill : row) pill.icon.clear();
        total = layoutWidth(false);
    }

    double x = cardCenter_.x() - total / 2;
    const double y = rowY();
    for (Pill& pill : row) {
        const double width = pill.rect.width();
        // The rect kept in pills_ is in window coordinates, the same ones hitTest() and mouseUp()
        // compare with. pillsLayer_ starts at the window's origin, so the layer can use the rect
        // unchanged.
        pill.rect = QRectF(x, y - kPillHeight / 2, width, kPillHeight);
        x += width + kPillGap;

        LayerPtr layer = plain();
        layer->setFrame(pill.rect);
        layer->setBackgroundColor(QColor::fromRgbF(1, 1, 1, 0.97f));
        layer->setCornerRadius(kPillHeight / 2);
        layer->setShadow(Qt::black, 0.25, 4, QSizeF(0, -1));

        double titleX = 0;
        // A missing icon leaves the title centred across the whole pill.
        const int pixels = int(std::lround(24 * scale));
        const QColor ink = QColor::fromRgbF(0.15f, 0.15f, 0.15f);
        const QImage icon = pill.icon.isEmpty() ? QImage()
                            : AppIcons::hasIcon(pill.icon)
                                ? AppIcons::image(pill.icon, pixels, ink)
                                : AppIcons::symbol(pill.icon, pixels, ink);
        if (!icon.isNull()) {
            LayerPtr image = plain();
            image->setContents(icon);
            image->setContentsGravity(ContentsGravity::ResizeAspect);
            image->setContentsScale(scale);
            image->setFrame(QRectF(12, 7, 24, 24));
            layer->addSublayer(image);
            titleX = 32;
        }
        QFont font;
        font.setWeight(QFont::DemiBold);
        LayerPtr title =
            textLayer(pill.title, font, 15, QColor::fromRgbF(0.15f, 0.15f, 0.15f), scale);
        title->setFrame(titleX > 0 ? QRectF(titleX, 9, width - titleX - 6, 20)
                                   : QRectF(0, 9, width, 20));
        layer->addSublayer(title);
        pillsLayer_->addSublayer(layer);
        pills_.append(pill);
    }
    setHint(swipeHint(reminder().kind), y - 46);
}

// Centres the caption on y and sizes its plate to the text plus 20, capped at 452 so that it stays
// inside the 460 wide window. An empty text gives a plate of no width and no colour.
void ReadingCard::setHint(const QString& text, double y) {
    const double width =
        text.isEmpty()
            ? 0
            : std::min(std::ceil(QFontMetricsF(hintFont()).horizontalAdvance(text)) + 20, 452.0);
    hint_->setFrame(QRectF((kWidth - width) / 2, y - 10, width, 20));
    hint_->setBackgroundColor(text.isEmpty() ? QColor() : QColor::fromRgbF(0, 0, 0, 0.5f));
    hint_->setCornerRadius(10);
    // Relies on build() having put the text layer in as the caption's first sublayer. front() on
    // an empty list would be undefined, so setHint() must not run before that.
    const LayerPtr& label = hint_->sublayers().front();
    label->setString(text);
    label->setFrame(QRectF(0, 3, width, 15));
}

void ReadingCard::keepUntilClosed() {
    keptUntilClosed_ = true;
}

// A note that fits the card needs just a touch. A longer one must also have been scrolled to its
// end, which scrollText() records in sawEnd_, so scrolling back up afterwards does not undo it.
bool ReadingCard::seenWhole() const {
    return touched_ && (card_.scrollRange() <= 0 || sawEnd_);
}

void ReadingCard::start() {
    // Done here and not in make(), so a card that was built but not started does not displace the
    // one on screen.
    currentCard() = weak_from_this();
    window_->show();
    actions_.opened();

    const double w = card_.writeOn();
    autoPinAfter_ = actions_.leavesAfter(w, card_.linesBelow());
    // Idle time counts from now, since the constructor's value may be old if the card was made
    // well before it was started.
    lastTouch_ = RunLoop::uptime();

    pillsLayer_->setOpacity(0);
    hint_->setOpacity(0);
    const std::weak_ptr<ReadingCard> weak = weak_from_this();
    // The pills and hint wait for the handwriting, but no longer than 1.2 s: a note that takes 5 s
    // to write still offers its pills after 1.2.
    wait(std::min(w, 1.2), [weak] {
        auto self = weak.lock();
        if (!self || self->finished_) return;
        // A reply begun before the pills showed keeps them hidden.
        if (!self->replying_) animate(*self->pillsLayer_, "opacity", 1.0, 0.25);
        animate(*self->hint_, "opacity", 1.0, 0.25);
    });

    idleTimer_.start(1, [weak] {
        if (auto self = weak.lock()) self->idleTick();
    });
}

void ReadingCard::idleTick() {
    // A pause here does not reset the clock. After a reply the count starts afresh because
    // cancelReply() sets lastTouch_ itself, and mouseUp() does the same after a drag.
    if (finished_ || leaving_ || replying_ || dragging_ || keptUntilClosed_) return;
    if (RunLoop::uptime() - lastTouch_ <= autoPinAfter_) return;
    // Passing false marks the exit as not made by the user: dismissToBox() then reports
    // leftAlone() with seenWhole(), and flyToPin() skips pinnedByHand().
    switch (actions_.whenLeftAlone()) {
        case ReadingActions::Exit::putAway:
            dismissToBox(false);
            break;
        case ReadingActions::Exit::pin:
            flyToPin(false);
            break;
    }
}

// Decides which points of the window belong to the card. During a reply the pills are hidden and
// stop counting, while the slip starts to count. The answer changes with replying_ and finished_,
// which is why those changes are followed by refreshHitArea().
bool ReadingCard::hitTest(QPointF p) const {
    if (finished_) return false;
    if (!replying_) {
        for (const Pill& pill : pills_)
            if (pill.rect.contains(p)) return true;
    }
    // Grows the card by 12 in all, which is 6 on each side.
    const QSizeF size = NoteCardView::size() + QSizeF(12, 12);
    const QRectF card(cardCenter_.x() - size.width() / 2, cardCenter_.y() - size.height() / 2,
                      size.width(), size.height());
    if (card.contains(p)) return true;
    return replying_ && slip_->frame().contains(p);
}

// Records where the press began without deciding what it is. mouseDragged() turns it into a scroll
// or a drag once it passes kDragThreshold; otherwise mouseUp() treats it as a click.
void ReadingCard::mouseDown(QPointF global) {
    if (finished_) return;
    lastTouch_ = RunLoop::uptime();
    touched_ = true;
    drag_ = Drag{global, window_->frame().topLeft(), card_.scrollOffset()};
    dragging_ = false;
    scrolling_ = false;
    samples_ = {{global.x(), RunLoop::uptime()}};
}

void ReadingCard::scroll(double points) {
    if (finished_ || leaving_ || card_.scrollRange() <= 0) return;
    scrollText(card_.scrollOffset() + points);
}

void ReadingCard::scrollText(double offset) {
    lastTouch_ = RunLoop::uptime();
    touched_ = true;
    card_.scrollTo(offset);
    // The half point of slack lets a fractional offset count as the end: with a range of 120, an
    // offset of 119.5 is enough.
    if (card_.scrollOffset() >= card_.scrollRange() - 0.5) sawEnd_ = true;
}

// Horizontal speed from the oldest to the newest sample, in points per second: 100 to 196 within
// 0.1 s gives 960, enough to fling right. Fewer than two samples or a span of 0.01 s or less gives
// 0, which avoids dividing by almost nothing.
double ReadingCard::speed() const {
    if (samples_.size() < 2) return 0;
    const Sample& first = samples_.front();
    const Sample& last = samples_.back();
    const double span = last.t - first.t;
    return span > 0.01 ? (last.x - first.x) / span : 0;
}

void ReadingCard::mouseDragged(QPointF global) {
    if (!drag_ || finished_ || replying_) return;
    if (!dragging_) {
        if (QLineF(global, drag_->mouse).length() <= kDragThreshold) return;
        dragging_ = true;
        // Up or down over a letter too long for the card moves its text
        // with the pointer; sideways still flings the card.
        const QPointF moved = global - drag_->mouse;
        // Chosen once, when the threshold is crossed, and kept until release, so a scroll that
        // drifts sideways does not turn into a fling. An exact diagonal moves the card.
        scrolling_ = card_.scrollRange() > 0 && std::abs(moved.y()) > std::abs(moved.x());
    }
    if (scrolling_) {
        // y up: pulling the text up brings the lines below into view.
        scrollText(drag_->scrollOffset + (global.y() - drag_->mouse.y()));
        return;
    }
    const double now = RunLoop::uptime();
    samples_.append({global.x(), now});
    samples_.erase(std::remove_if(samples_.begin(), samples_.end(),
                                  [now](const Sample& s) { return now - s.t > kSpeedWindow; }),
                   samples_.end());
    // A spring-back from an earlier drag may still be running and would pull the window away from
    // the pointer.
    frameTween_.stop();
    // Worked out from the start of the drag and not from the last event, so rounding does not add
    // up.
    const QPointF origin = drag_->origin + (global - drag_->mouse);
    window_->setFrame(QRectF(origin, QSizeF(kWidth, kHeight)));
    // The lean grows with speed: 800 pt/s gives 0.2 radians, and the limit of 0.35 is reached at
    // 1400.
    const double lean = std::clamp(speed() * 0.00025, -0.35, 0.35);
    card_.layer()->removeAnimation("transform");
    card_.layer()->setTransform(LayerTransform::rotationZ(tilt_ - lean));
}

void ReadingCard::mouseUp(QPointF global) {
    if (!drag_ || finished_) {
        drag_.reset();
        dragging_ = false;
        return;
    }
    lastTouch_ = RunLoop::uptime();
    // The drag state is copied and cleared before anything acts on it, so the early returns below
    // leave nothing behind for the next press.
    const Drag drag = *drag_;
    const bool dragged = dragging_;
    const bool scrolled = std::exchange(scrolling_, false);
    drag_.reset();
    dragging_ = false;
    if (scrolled) return;

    if (dragged) {
        // A card held still before the release is not flung.
        const double now = RunLoop::uptime();
        // Samples are dropped by age again because no drag events arrive while the pointer rests.
        // After a hold longer than 0.12 s the speed is 0, and the distance of 180 alone decides.
        samples_.erase(std::remove_if(samples_.begin(), samples_.end(),
                                      [now](const Sample& s) { return now - s.t > kSpeedWindow; }),
                       samples_.end());
        const double v = speed();
        const double dx = global.x() - drag.mouse.x();
        if (v > kFlingSpeed || dx > kFlingDistance) {
            flyToPin();
        } else if (v < -kFlingSpeed || dx < -kFlingDistance) {
            throwAway();
        } else {
            springBack(drag.origin);
        }
        return;
    }

    const QPointF local = global - window_->frame().topLeft();
    if (!replying_) {
        for (const Pill& pill : pills_) {
            if (pill.rect.contains(local)) {
                perform(pill.action);
                return;
            }
        }
    }
    // A click on the card outside the pills also opens the reply, but just for a partner letter
    // that has no answer yet.
    if (reminder().kind == Reminder::Kind::partner && !replying_ && !reminder().reply) startReply();
}

void ReadingCard::springBack(QPointF origin) {
    const QPointF from = window_->frame().topLeft();
    const double t0 = RunLoop::uptime();
    const std::weak_ptr<ReadingCard> weak = weak_from_this();
    // The window's frame is moved step by step with a timer, while the tilt below is a layer
    // animation. Progress comes from elapsed time, so late ticks make the motion coarser but it
    // still ends exactly at origin.
    frameTween_.start(1.0 / 60, [weak, from, origin, t0] {
        auto self = weak.lock();
        if (!self) return;
        const double u = std::min(1.0, (RunLoop::uptime() - t0) / kFrameTweenSeconds);
        const double e = timingCurve(Timing::EaseOut, u);
        const QPointF at = from + (origin - from) * e;
        self->window_->setFrame(QRectF(at, QSizeF(kWidth, kHeight)));
        if (u >= 1) self->frameTween_.stop();
    });
    animate(*card_.layer(), "transform", LayerTransform::rotationZ(tilt_), 0.3,
            Timing::EaseInEaseOut, Spring::soft);
}

void ReadingCard::perform(Action action) {
    if (finished_) return;
    switch (action) {
        case Action::reply:
            startReply();
            break;
        case Action::ack:
            acknowledge();
            break;
        case Action::done:
            crumple();
            break;
        case Action::later:
            flyToPin();
            break;
        case Action::check:
            // Reported before crumple(), because crumple() ends in finish(), where the owner may
            // let the card go.
            actions_.check();
            crumple();
            break;
        case Action::dismiss:
            dismissToBox();
            break;
        case Action::listen:
            // Listening leaves the card open, and the touch time is renewed so that it does not
            // leave as soon as playback begins.
            actions_.listen();
            lastTouch_ = RunLoop::uptime();
            break;
    }
}

void ReadingCard::acknowledge() {
    // One like per card, however fast the pill is clicked: the card stays
    // on screen for 0.3 s after the first.
    if (finished_) return;
    // An empty result means there is nothing to do for this click. Otherwise the text is shown
    // either way, and liked() tells whether the like really went out.
    const std::optional<QString> told = actions_.like();
    if (!told) return;
    const QPointF local = pills_.isEmpty() ? cardCenter_ : pills_.last().rect.center();
    const QPointF from = local + window_->frame().topLeft();
    if (!actions_.liked()) {
        // Nothing went: no hearts fly and the card stays.
        Toast::show(*told, from, screen_);
        return;
    }
    Portal::send(Hearts::layer(40, screen_.backingScale, Hearts::red()), from,
                 Screens::qtScreen(screen_), *told);
    const std::weak_ptr<ReadingCard> weak = weak_from_this();
    wait(0.3, [weak] {
        if (auto self = weak.lock()) self->dismissToBox();
    });
}

// Exits need an overlay the size of the screen, since the card's own window is too small to fly
// across. The overlay is shown and filled before the old window goes, so the card does not blink
// out. The caller must keep both returned objects until the flight ends.
std::pair<std::shared_ptr<StageWindow>, std::shared_ptr<NoteCardView>> ReadingCard::flightCopy() {
    auto overlay = StageWindow::make(screen_.frame, WindowLevel::aboveMenuBar, false);
    overlay->show();
    auto copy = std::make_shared<NoteCardView>(reminder(), screen_.backingScale);
    copy->scrollTo(card_.scrollOffset());
    // The card's centre goes from window to global coordinates and then to the overlay's own,
    // whose origin is the screen's corner.
    const QPointF at = window_->frame().topLeft() + cardCenter_ - screen_.frame.topLeft();
    copy->layer()->setPosition(at);
    // Takes the transform as it is displayed at this moment, not its final value. A card let go in
    // mid-lean or mid-spring therefore starts its flight without a jump.
    copy->layer()->setTransform(std::get<LayerTransform>(
        card_.layer()->presentationValue("transform", LayerClock::shared().time())));
    overlay->root()->addSublayer(copy->layer());
    closeReplyPanel();
    window_->dismiss();
    return {overlay, copy};
}

// Unlike the other flights, this one calls finish() after landing, so the note is on the board
// before the owner hears that the card is done. leaving_ blocks a second exit during those 0.52 s,
// while finished_ is still false.
void ReadingCard::flyToPin(bool byHand) {
    if (finished_ || leaving_) return;
    leaving_ = true;
    if (byHand) actions_.pinnedByHand();
    auto [overlay, copy] = flightCopy();
    const QPointF target = PinBoard::shared().nextSlot().center() - screen_.frame.topLeft();
    move(*copy->layer(), target, 0.5, Timing::EaseInEaseOut);
    animate(*copy->layer(), "transform",
            LayerTransform{PinBoard::scale, PinBoard::scale, tilt_, 0, 0}, 0.5,
            Timing::EaseInEaseOut);
    idleTimer_.stop();
    // Pinned even when the owner lets the card go before the flight lands.
    wait(0.52, [self = shared_from_this(), overlay, copy] {
        // Pinned before the overlay goes, so there is no moment when the note is in neither place.
        PinBoard::shared().pin(self->reminder());
        overlay->dismiss();
        self->finish();
    });
}

void ReadingCard::dismissToBox(bool byHand) {
    if (finished_ || leaving_) return;
    leaving_ = true;
    auto [overlay, copy] = flightCopy();
    // Flies to the menu bar anchor, or without one to a point near the screen's top right corner:
    // (1380, 888) on a 1440 by 900 screen.
    const QRectF f = screen_.frame;
    const QPointF target = Geo::menuBarAnchor() ? *Geo::menuBarAnchor() - f.topLeft()
                                                : QPointF(f.width() - 60, f.height() - 12);
    move(*copy->layer(), target, 0.5, Timing::EaseIn);
    animate(*copy->layer(), "transform", LayerTransform::scale(0.05), 0.5, Timing::EaseIn);
    if (byHand)
        actions_.putAway();
    else
        actions_.leftAlone(seenWhole());
    // The card is finished while its copy is still flying. The delayed step below holds the
    // overlay and the copy, so the flight does not depend on the card.
    finish();
    wait(0.55, [overlay, copy] { overlay->dismiss(); });
}

void ReadingCard::throwAway() {
    if (finished_ || leaving_) return;
    leaving_ = true;
    auto [overlay, copy] = flightCopy();
    const QPointF at = copy->layer()->position();
    // The target is one card width left of the screen's edge because the position is the card's
    // centre: stopping at 0 would leave half of it showing.
    move(*copy->layer(), QPointF(-NoteCardView::size().width(), at.y() - 120), 0.45,
         Timing::EaseIn);
    animate(*copy->layer(), "transform", LayerTransform::rotationZ(-1.1), 0.45, Timing::EaseIn);
    Sfx::play("Pop", 0.25f);
    const QRectF f = screen_.frame;
    Toast::show(actions_.throwAway(), QPointF(f.x() + 120, f.y() + at.y()), screen_);
    finish();
    wait(0.5, [overlay, copy] { overlay->dismiss(); });
}

void ReadingCard::crumple() {
    if (finished_ || leaving_) return;
    leaving_ = true;
    const QSizeF size = NoteCardView::size();
    const QRectF w = window_->frame();
    // The card's global frame is worked out here, before the window is dismissed, so the crumpled
    // paper appears exactly where the card was.
    const QRectF frame(w.x() + cardCenter_.x() - size.width() / 2,
                       w.y() + cardCenter_.y() - size.height() / 2, size.width(), size.height());
    closeReplyPanel();
    window_->dismiss();
    CrumpleAway::run(reminder(), frame, 1, screen_);
    actions_.putAway();
    finish();
}

void ReadingCard::finish() {
    if (finished_) return;
    finished_ = true;
    idleTimer_.stop();
    frameTween_.stop();
    // Runs after finished_ is set, so hitTest() now refuses each point and the window gives up the
    // pointer.
    window_->stageView().refreshHitArea();
    // The owner may let the card go inside onFinish.
    auto keep = weak_from_this().lock();
    // The callback is moved out of the member before it is called, so whatever it captured is
    // released when this statement ends and not with the card.
    if (auto done = std::move(onFinish_)) done();
}

// ---- The reply mode ----

void ReadingCard::startReply() {
    // Returns early if an answer already exists, since slip_ then serves as the strip that shows
    // it.
    if (replying_ || finished_ || reminder().reply) return;
    replying_ = true;
    lastTouch_ = RunLoop::uptime();
    animate(*pillsLayer_, "opacity", 0.0, 0.15);
    const QSizeF slip = slip_->bounds().size();
    move(*slip_, QPointF(cardCenter_.x(), rowY()), 0.3, Timing::EaseInEaseOut, Spring::soft);
    setHint(T("Enter: gönder   ·   Esc: vazgeç"), rowY() - slip.height() / 2 - 16);
    window_->stageView().refreshHitArea();

    const QRectF w = window_->frame();
    // Uses the slip's final place, because the slide has only just begun. For a slip 96 high the
    // field is 70: 8 free at the bottom and 18 at the top, where the first 14 lie behind the card,
    // so the text starts 4 below its edge.
    const QRectF frame(w.x() + cardCenter_.x() - slip.width() / 2 + 14,
                       w.y() + rowY() - slip.height() / 2 + 8, slip.width() - 28,
                       slip.height() - 26);
    replyPanel_ = makePanel(frame);
    const std::weak_ptr<ReadingCard> weak = weak_from_this();
    replyPanel_->onSubmit = [weak](const QString& text) {
        if (auto self = weak.lock()) self->sendReply(text);
    };
    replyPanel_->onCancel = [weak] {
        if (auto self = weak.lock()) self->cancelReply();
    };
    // Read before the panel takes the focus below, so that leaveReply() can return to the window
    // the user was in.
    previousWindow_ = ActiveWindow::current();

    wait(0.25, [weak] {
        auto self = weak.lock();
        // The reply may have been cancelled or the card closed within the delay, so each condition
        // is checked again before focus is taken.
        if (!self || !self->replying_ || self->finished_ || !self->replyPanel_) return;
        self->replyPanel_->presentAndFocus();
    });
}

void ReadingCard::leaveReply() {
    // exchange() empties the stored window as it is used, so a second call does not pull the focus
    // back again.
    if (previousWindow_) ActiveWindow::activate(*std::exchange(previousWindow_, std::nullopt));
}

// Has three outcomes: no result closes the reply mode, a failed send keeps the field open with its
// text, and a successful one starts the closing animation. replying_ stays true during that
// animation, which keeps idleTick() and the pills out of it.
void ReadingCard::sendReply(const QString& raw) {
    if (!replying_ || finished_) return;
    const std::optional<ReadingActions::Reply> sent = actions_.reply(raw);
    if (!sent) {
        cancelReply();
        return;
    }
    if (!sent->sent) {
        // Nothing went: the reply stays in its field for a later try.
        Toast::show(sent->toast, window_->frame().topLeft() + cardCenter_, screen_);
        return;
    }
    const QSizeF slip = slip_->bounds().size();
    LayerPtr written = plain(LayerKind::Text);
    written->setString(sent->text);
    written->setFont(Handwriting::font(ReplyFieldPanel::kFontSize));
    written->setFontSize(ReplyFieldPanel::kFontSize);
    written->setForegroundColor(NoteCardView::ink());
    written->setWrapped(true);
    written->setContentsScale(screen_.backingScale);
    // Same place, font and size as the field in startReply(). The text is put on the slip before
    // the panel closes, so the words seem to stay where they were typed.
    written->setFrame(QRectF(14, 8, slip.width() - 28, slip.height() - 26));
    slip_->addSublayer(written);

    closeReplyPanel();
    leaveReply();
    animate(*hint_, "opacity", 0.0, 0.15);
    // Said as it was when the reply was sent, not when its flight ends.
    const QString told = sent->toast;

    const std::weak_ptr<ReadingCard> weak = weak_from_this();
    wait(0.5, [weak] {
        auto self = weak.lock();
        if (!self) return;
        animate(*self->content_, "transform", LayerTransform::scale(0.12), 0.3, Timing::EaseIn);
        animate(*self->content_, "opacity", 0.2, 0.3, Timing::EaseIn);
    });
    // Starts just after the shrink ends at 0.5 + 0.3 s. The strong pointer makes sure the envelope
    // flies and finish() runs even if the owner has let the card go by then.
    wait(0.82, [self = shared_from_this(), told] {
        if (self->finished_ || self->leaving_) return;
        self->leaving_ = true;
        const QPointF start = self->window_->frame().topLeft() + self->cardCenter_;
        self->closeReplyPanel();
        self->window_->dismiss();
        LayerPtr envelope = plain();
        envelope->setBounds(QRectF(0, 0, 54, 54));
        envelope->setContents(HandoffSession::card("envelope.fill", 54));
        envelope->setContentsGravity(ContentsGravity::ResizeAspect);
        envelope->setContentsScale(self->screen_.backingScale);
        envelope->setShadow(Qt::black, 0.3, 4, QSizeF(0, -2));
        Portal::send(envelope, start, Screens::qtScreen(self->screen_), told);
        self->actions_.putAway();
        self->finish();
    });
}

void ReadingCard::cancelReply() {
    if (!replying_) return;
    // Cleared before the hit area is refreshed, so that the pills count as clickable again.
    replying_ = false;
    lastTouch_ = RunLoop::uptime();
    closeReplyPanel();
    move(*slip_, cardCenter_, 0.25, Timing::EaseIn);
    animate(*pillsLayer_, "opacity", 1.0, 0.2);
    buildPills();
    window_->stageView().refreshHitArea();
    leaveReply();
}

void ReadingCard::closeReplyPanel() {
    if (!replyPanel_) return;
    // The callbacks are cleared first, so nothing that happens while the panel withdraws can start
    // another send or cancel. Calling this without a panel does nothing, which lets exits call it
    // freely.
    replyPanel_->onSubmit = nullptr;
    replyPanel_->onCancel = nullptr;
    replyPanel_->withdraw();
    replyPanel_.reset();
}

// The steps are spaced to follow the real timing: the panel takes focus after 0.25 s, the text is
// set at 1.2 and sent at 2.6. It goes through sendReply(), so the reply is really submitted.
void ReadingCard::debugReply(const QString& text) {
    if (reminder().kind != Reminder::Kind::partner) return;
    startReply();
    const std::weak_ptr<ReadingCard> weak = weak_from_this();
    wait(1.2, [weak, text] {
        auto self = weak.lock();
        if (self && self->replyPanel_) self->replyPanel_->setText(text);
    });
    wait(2.6, [weak, text] {
        if (auto self = weak.lock()) self->sendReply(text);
    });
}
