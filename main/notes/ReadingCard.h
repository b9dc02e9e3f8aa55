#pragma once

#include "notes/NoteCardView.h"
#include "notes/ReadingActions.h"
#include "notes/Reminder.h"
#include "platform/Layer.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "stage/StageWindow.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class ReplyFieldPanel;

// The card on which one delivered note is read: the paper card writes itself
// in an overlay window, with one to three round pills under it and a hint
// line below them. Flung right it flies to the pin board, flung left it is
// thrown away; left alone it leaves by itself. A partner letter can be liked
// or answered on a paper slip pulled out from under the card.
// Made with make(); the owner keeps it until onFinish runs.
class ReadingCard : public std::enable_shared_from_this<ReadingCard> {
  public:
    enum class Action { reply, ack, done, later, check, dismiss, listen };
    struct Pill {
        QRectF rect;  // window coordinates
        Action action;
        QString title;
        QString icon;
    };

    // What the card asks of features it does not own; connected at launch.
    // Unset, the pill still leaves as it should and nothing else happens.
    using Links = ReadingActions::Links;
    static Links& links() { return ReadingActions::links(); }

    // The card open on screen, if any: a service of the program.
    struct Current {
        std::weak_ptr<ReadingCard> card;
    };

    static constexpr double kWidth = 460, kHeight = 430;
    // The card's top edge, from the window's bottom.
    static constexpr double kCardTop = 404;
    static constexpr double kDragThreshold = 4;
    static constexpr double kFlingSpeed = 800;  // pt/s
    static constexpr double kFlingDistance = 180;
    static constexpr double kSpeedWindow = 0.12;  // s
    static constexpr double kVoiceDelay = 0.6;
    // The strip under the card showing an earlier answer.
    static constexpr double kAnsweredStripHeight = 80;

    // `center` is the global point the card's centre appears on. Nothing
    // shows until start().
    static std::shared_ptr<ReadingCard> make(const Reminder& reminder, QPointF center,
                                             const Screen& screen, std::function<void()> onFinish);
    ~ReadingCard();
    ReadingCard(const ReadingCard&) = delete;
    ReadingCard& operator=(const ReadingCard&) = delete;

    // The window about the card's centre (y up): what must fit on the screen.
    static QRectF reach() {
        return QRectF(-kWidth / 2, NoteCardView::size().height() / 2 - kCardTop, kWidth, kHeight);
    }
    // Where a card is read on `screen`, in its local coordinates: the whole
    // window inside the screen and beside the home window when it is open.
    static QPointF readingPoint(const Screen& screen);

    // The card most recently started, while someone keeps it.
    static std::shared_ptr<ReadingCard> current();

    // Before start(): the card never leaves by itself, only by the user's hand.
    void keepUntilClosed();
    void start();

    // The reply mode.
    void startReply();
    void sendReply(const QString& text);
    void cancelReply();
    void closeReplyPanel();
    // Developer self-tests: opens the reply, types `text` and sends it.
    void debugReply(const QString& text);

    // Pointer input in global coordinates, as the window's view reports it.
    void mouseDown(QPointF global);
    void mouseDragged(QPointF global);
    void mouseUp(QPointF global);
    // The wheel over the card: a letter too long for it scrolls its text.
    void scroll(double points);
    bool hitTest(QPointF local) const;

    const Reminder& reminder() const { return actions_.reminder(); }
    StageWindow& window() const { return *window_; }
    const QList<Pill>& pills() const { return pills_; }
    const LayerPtr& content() const { return content_; }
    const LayerPtr& cardLayer() const { return card_.layer(); }
    const NoteCardView& card() const { return card_; }
    const LayerPtr& slip() const { return slip_; }
    const LayerPtr& pillsLayer() const { return pillsLayer_; }
    const LayerPtr& hint() const { return hint_; }
    QPointF cardCenter() const { return cardCenter_; }
    double rowY() const;
    double tilt() const { return tilt_; }
    bool finished() const { return finished_; }
    bool replying() const { return replying_; }
    ReplyFieldPanel* replyPanel() const { return replyPanel_.get(); }
    double autoPinAfter() const { return autoPinAfter_; }
    bool keptUntilClosed() const { return keptUntilClosed_; }
    // The user touched the card and has had every line in view.
    bool seenWhole() const;

  private:
    ReadingCard(const Reminder& reminder, QPointF center, const Screen& screen,
                std::function<void()> onFinish);
    void build();
    void buildPills();
    void setHint(const QString& text, double y);
    void perform(Action action);
    void acknowledge();
    void flyToPin(bool byHand = true);
    void dismissToBox(bool byHand = true);
    void throwAway();
    void crumple();
    void idleTick();
    void finish();
    double speed() const;
    // The flight copy of an exit: a new overlay with the card where it is seen now.
    std::pair<std::shared_ptr<StageWindow>, std::shared_ptr<NoteCardView>> flightCopy();
    void springBack(QPointF origin);
    void leaveReply();
    void showAnswer();
    void scrollText(double offset);

    ReadingActions actions_;
    Screen screen_;
    std::shared_ptr<StageWindow> window_;
    LayerPtr content_;
    NoteCardView card_;
    LayerPtr slip_;
    LayerPtr pillsLayer_;
    LayerPtr hint_;
    QList<Pill> pills_;
    double tilt_;
    QPointF cardCenter_;
    std::function<void()> onFinish_;
    bool finished_ = false;
    bool replying_ = false;
    // Set by the first exit, so that no second one starts while it plays.
    bool leaving_ = false;
    std::shared_ptr<ReplyFieldPanel> replyPanel_;
    std::optional<unsigned long> previousWindow_;
    Timer idleTimer_;
    Timer frameTween_;
    double lastTouch_;
    double autoPinAfter_ = 14;
    bool keptUntilClosed_ = false;
    bool touched_ = false;
    bool sawEnd_ = false;
    struct Drag {
        QPointF mouse;
        QPointF origin;
        double scrollOffset;
    };
    std::optional<Drag> drag_;
    bool dragging_ = false;
    // The drag moves the letter's text, not the card.
    bool scrolling_ = false;
    struct Sample {
        double x;
        double t;
    };
    QList<Sample> samples_;
};
