/*
 * Drives the reading card as a user would, with mouse, wheel and key events sent to its real
 * window on a fake desktop. Reading puts a note in the store, shows its card and records voice,
 * list and finish callbacks; the tests then step virtual time and look at the card, the store, the
 * pin board and the history. A card ends in one finish callback, with its note either pinned or
 * done. Time moves only through RunLoop::advance(), so animations and delays have to be stepped
 * past before their results can be checked.
 */
#include "cloud/CoupleCloud.h"
#include "notes/Outbox.h"
#include "notes/PinBoard.h"
#include "notes/Portal.h"
#include "notes/ReadingCard.h"
#include "notes/ReminderStore.h"
#include "notes/ReplyFieldPanel.h"
#include "notes/StampBook.h"
#include "platform/Lang.h"
#include "platform/LayerRenderer.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "stage/Geo.h"
#include "stage/Sfx.h"
#include "stage/StageWindow.h"
#include "support/FakeDesktop.h"
#include "support/SendStates.h"
#include "support/TestEnv.h"
#include "support/ToastText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// A card on the fake laptop, its note in the store, and what the card did.
struct Reading {
    // The clock and the desktop come before the card, since members are built in this order and
    // destroyed in reverse: the card never lives without them.
    VirtualTime vt;
    FakeDesktop desktop{{laptop()}};
    std::shared_ptr<ReadingCard> card;
    int finishes = 0;
    QList<QString> played, toggled;
    QList<QUuid> ticked;
    std::function<bool()> quiet = Sfx::quietRule();
    // Likes and replies go only with a pair: one is known unless a test says otherwise.
    const QString pairedKnown = CloudProfile::current().key(CoupleCloud::kPairedKnownKey);
    // Read before the constructor writes the flag. If a test has set the flag itself, to true or
    // false, this is false and Reading neither changes nor removes it.
    const bool pairAssumed = !Settings::contains(pairedKnown);

    // Pass `start` as false to change something between making and starting the card, such as the
    // quiet rule or keepUntilClosed(). The links and the finish callback hold this object's
    // address, so a Reading must stay where it was built.
    explicit Reading(Reminder r, bool start = true) {
        if (pairAssumed) Settings::set(pairedKnown, true);
        PinBoard::shared().resetForTesting();
        // The history and the stamp book are kept in the settings, which
        // outlive a test.
        Outbox::shared().clear();
        Settings::remove(Storage::key("stampBook"));
        // `r` is the constructor's own copy; it is marked before it goes to the store and to the
        // card, so both get a delivered note.
        r.delivered = true;
        ReminderStore::shared().add(r);
        ReadingCard::links() = {.playVoice = [this](const QString& p) { played << p; },
                                .toggleVoice = [this](const QString& p) { toggled << p; },
                                .tickListItem = [this](const QUuid& id) { ticked << id; }};
        card = ReadingCard::make(r, QPointF(700, 500), laptop(), [this] { ++finishes; });
        if (start) card->start();
    }
    // The card is let go first, then five seconds run so that delayed work finishes while the
    // links and lists it may reach still exist. Only then are the links cleared and the shared
    // state put back.
    ~Reading() {
        card.reset();
        RunLoop::advance(5);
        PinBoard::shared().resetForTesting();
        ReadingCard::links() = {};
        Sfx::quietRule() = quiet;
        if (pairAssumed) Settings::remove(pairedKnown);
    }

    // Asks the store, not the card's own copy. Like pinned(), it needs the card for the id, so it
    // can't be used once `card` is reset.
    Reminder stored() const { return *ReminderStore::shared().reminder(card->reminder().id); }
    bool pinned() const { return PinBoard::shared().order().contains(card->reminder().id); }
    int sent(EventKind kind) const {
        int n = 0;
        for (const OutItem& i : Outbox::shared().items()) n += i.kind == kind;
        return n;
    }

    // Pointer events through the card's view, at global points (y up).
    void mouse(QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
        StageView& view = card->window().stageView();
        const QPointF qtGlobal = Screens::toQt(global);
        QMouseEvent e(type, view.mapFromGlobal(qtGlobal), qtGlobal, Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(&view, &e);
    }
    // With y up, topLeft() is the corner with the smallest x and y, the lower left on the screen.
    // At the start that gives (470, 219) + (230, 281) = (700, 500).
    QPointF centre() const { return card->window().frame().topLeft() + card->cardCenter(); }
    // Presses on the card, moves by `dx` in `steps` moves `dt` apart, releases.
    void drag(double dx, int steps, double dt) {
        const QPointF start = centre();
        mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
        for (int i = 1; i <= steps; ++i) {
            // Time passes before each move, which sets the speed the card sees: 100 pt in 5 steps
            // of 16 ms is 20 pt per step, or 1250 pt/s. No time passes between the last move and
            // the release, so the hand doesn't seem to have stopped.
            RunLoop::advance(dt);
            mouse(QEvent::MouseMove, start + QPointF(dx * i / steps, 0), Qt::LeftButton);
        }
        mouse(QEvent::MouseButtonRelease, start + QPointF(dx, 0), Qt::NoButton);
    }
    // `local` is a point in the window with y up, as in cardCenter() and the pills' rects. The
    // window's place is read at each click, so this also works after the card has moved.
    void click(QPointF local) {
        const QPointF at = card->window().frame().topLeft() + local;
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    // Finds a pill by the title it shows, so in another language the translated title is needed. A
    // missing pill fails the test but doesn't stop it.
    void clickPill(const QString& title) {
        for (const ReadingCard::Pill& p : card->pills())
            if (p.title == title) return click(p.rect.center());
        ADD_FAILURE() << "no pill " << title.toStdString();
    }
    // Turns the wheel over the card, `notches` toward the reader.
    void wheel(int notches) {
        StageView& view = card->window().stageView();
        const QPointF qtGlobal = Screens::toQt(centre());
        // Qt counts 120 for one notch of a common wheel, and turning it toward the reader is
        // negative.
        QWheelEvent e(view.mapFromGlobal(qtGlobal), qtGlobal, QPoint(), QPoint(0, -120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &e);
    }
    void key(int k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        // The key goes straight to the text field without regard to focus. The reply panel must be
        // open, as its pointer is used unchecked.
        QApplication::sendEvent(card->replyPanel()->field(), &e);
    }
};

// Only builds the note; Reading stores it and marks it delivered.
Reminder note(Reminder::Kind kind, QString text = "Çiçekleri sula") {
    return Reminder{.kind = kind, .text = text, .due = RunLoop::now()};
}

// About 3,000 characters: 40 lines on the card, 6 of them in view.
QString longLetter() {
    return QString("Seni çok özledim, akşam erken gel; ").repeated(86);
}

QStringList titles(const ReadingCard& card) {
    QStringList list;
    for (const auto& p : card.pills()) list << p.title;
    return list;
}

// The text sits in the hint's first sublayer, not in the hint layer itself, so the hint must have
// at least one.
QString hintText(const ReadingCard& card) {
    return card.hint()->sublayers().front()->string();
}

}  // namespace

TEST(ReadingCard, SitsInItsWindowWithTheCardCentredOnTheGivenPoint) {
    Reading r(note(Reminder::Kind::mine));
    // The window's origin is the given point less the card's centre within it: 700 - 230 = 470 and
    // 500 - 281 = 219.
    EXPECT_EQ(r.card->window().frame(), QRectF(700 - 230, 500 - 281, 460, 430));
    EXPECT_EQ(r.card->window().level(), WindowLevel::aboveMenuBar);
    EXPECT_TRUE(r.card->window().isVisible());
    EXPECT_EQ(r.card->cardCenter(), QPointF(230, 281));
    EXPECT_DOUBLE_EQ(r.card->rowY(), 124);
    EXPECT_EQ(ReadingCard::current(), r.card);
    // The paper takes clicks, the empty corners above it let them through.
    EXPECT_TRUE(r.card->hitTest(QPointF(230, 281)));
    EXPECT_TRUE(r.card->hitTest(QPointF(230 - 185, 281)));
    // In a window 430 pt high with y up, this is near the top left corner; the next point, at y =
    // 20, is near the bottom edge, well under the pills at 124.
    EXPECT_FALSE(r.card->hitTest(QPointF(5, 425)));
    EXPECT_FALSE(r.card->hitTest(QPointF(230, 20)));
}

TEST(ReadingCard, EachKindOffersItsPillsAndHint) {
    struct Row {
        const char* name;
        Reminder note;
        QStringList pills;
        QString hint;
    };
    // The hints differ in the word for the left swipe: "bitti" for the reader's own and calendar
    // notes, "kapat" for those that are merely closed.
    const QString done = "← Sola kaydır: bitti   ·   Sağa kaydır: sonra →";
    const QString close = "← Sola kaydır: kapat   ·   Sağa kaydır: sonra →";
    Reminder voice = note(Reminder::Kind::partner);
    voice.audioFile = "A.m4a";
    const Row rows[] = {
        {"mine", note(Reminder::Kind::mine), {"Bitti", "Sonra"}, done},
        {"partner", note(Reminder::Kind::partner), {"Sevdim", "Cevapla"}, close},
        {"voice", voice, {"Dinle", "Sevdim", "Cevapla"}, close},
        {"calendar", note(Reminder::Kind::calendar), {"Tamam"}, done},
        {"list", note(Reminder::Kind::list), {"Aldım", "Tamam"}, close},
        {"morning", note(Reminder::Kind::morning), {"Teşekkürler"}, close},
    };
    for (const Row& row : rows) {
        Reading r(row.note);
        EXPECT_EQ(titles(*r.card), row.pills) << row.name;
        EXPECT_EQ(hintText(*r.card), row.hint) << row.name;
        // One row, 10 pt apart, centred under the card on y = 124.
        const auto& pills = r.card->pills();
        const double left = pills.front().rect.left(), right = pills.back().rect.right();
        EXPECT_NEAR((left + right) / 2, 230, 0.5) << row.name;
        for (int i = 1; i < pills.size(); ++i)
            EXPECT_DOUBLE_EQ(pills[i].rect.left() - pills[i - 1].rect.right(), 10) << row.name;
        for (const auto& p : pills) EXPECT_EQ(p.rect.center().y(), 124) << row.name;
    }
}

TEST(ReadingCard, EachPillLeadsTheNoteWhereItBelongs) {
    struct Row {
        const char* name;
        Reminder note;
        QString pill;
        bool pinned, done;
        int liked, replies;
    };
    Reminder item = note(Reminder::Kind::list, "Süt");
    // Only this row has an entry to tick. The other list row goes without an id and expects no
    // tick at all.
    item.listItemID = QUuid::createUuid();
    const Row rows[] = {
        {"mine Bitti crumples", note(Reminder::Kind::mine), "Bitti", false, true, 0, 0},
        {"mine Sonra pins", note(Reminder::Kind::mine), "Sonra", true, false, 0, 0},
        {"calendar Tamam pins", note(Reminder::Kind::calendar), "Tamam", true, false, 0, 0},
        {"list Aldım ticks and crumples", item, "Aldım", false, true, 0, 0},
        {"list Tamam puts away", note(Reminder::Kind::list), "Tamam", false, true, 0, 0},
        {"morning Teşekkürler puts away", note(Reminder::Kind::morning), "Teşekkürler", false, true,
         0, 0},
        {"partner Sevdim likes", note(Reminder::Kind::partner), "Sevdim", false, true, 1, 0},
    };
    for (const Row& row : rows) {
        Reading r(row.note);
        RunLoop::advance(2);
        r.clickPill(row.pill);
        // Crumpling, pinning and liking take different times to leave; one second covers them all,
        // so the rows can share their checks.
        RunLoop::advance(1);
        EXPECT_EQ(r.finishes, 1) << row.name;
        EXPECT_FALSE(r.card->window().isVisible()) << row.name;
        EXPECT_EQ(r.pinned(), row.pinned) << row.name;
        // Pinned and done exclude each other here: a pinned note stays open for later, while the
        // other ways out mark it done.
        EXPECT_EQ(r.stored().done, row.done) << row.name;
        EXPECT_EQ(r.sent(EventKind::liked), row.liked) << row.name;
        EXPECT_EQ(r.ticked,
                  row.note.listItemID ? QList<QUuid>{*row.note.listItemID} : QList<QUuid>{})
            << row.name;
    }
}

TEST(ReadingCard, LikingTwiceQuicklySendsOneLikedAndCountsOneHeart) {
    Reading r(note(Reminder::Kind::partner, "Seni seviyorum"));
    RunLoop::advance(2);
    r.clickPill(T("Sevdim"));
    r.clickPill(T("Sevdim"));
    RunLoop::advance(0.1);
    r.clickPill(T("Sevdim"));
    EXPECT_EQ(r.finishes, 0) << "put away only 0.3 s later";
    // The likes come at 2.0, 2.0 and 2.1 s and this stops at 2.35 s. The card is gone 0.3 s after
    // the first like; had the third one started the wait again, it would still be here until 2.4
    // s.
    RunLoop::advance(0.25);
    EXPECT_EQ(r.finishes, 1);
    ASSERT_EQ(r.sent(EventKind::liked), 1);
    EXPECT_EQ(Outbox::shared().items().front().text, "Seni seviyorum");
    EXPECT_EQ(StampBook::shared().counter("hearts"), 1);
    EXPECT_TRUE(r.stored().done);
}

TEST(ReadingCard, TheLikeAndReplyToastsSayWhetherTheyWentWaitOrWereRefused) {
    // The client has no status from the backend here: a pair known from
    // before makes sends wait; without one they are refused and the card
    // stays, the reply still in its field.
    const auto states = sendStates();
    const QString pairedKnown = CloudProfile::current().key(CoupleCloud::kPairedKnownKey);
    for (const auto& state : states) {
        SCOPED_TRACE(state.name);
        // Set before each Reading is built, so that Reading finds the flag present and leaves it
        // alone. That is why this test removes it itself at the end.
        Settings::set(pairedKnown, state.pairedKnown);
        const bool goes = state.pairedKnown;
        {
            Reading r(note(Reminder::Kind::partner, "Seni seviyorum"));
            RunLoop::advance(2);
            r.clickPill(T("Sevdim"));
            // A like that goes out shows its toast when the portal's flight lands, so the wait is
            // the flight plus a small margin.
            RunLoop::advance(Portal::kFlightSeconds + 0.05);
            EXPECT_EQ(toastText(), state.toast) << "like";
            EXPECT_EQ(r.finishes, goes ? 1 : 0) << "like";
            EXPECT_EQ(r.sent(EventKind::liked), goes ? 1 : 0);
        }
        {
            Reading r(note(Reminder::Kind::partner, "Bu akşam?"));
            RunLoop::advance(2);
            r.click(r.card->cardCenter());
            r.card->replyPanel()->setText("Olur");
            r.key(Qt::Key_Return);
            if (!goes) {
                // A refusal has no flight to wait for, so its toast is there almost at once. The
                // panel must still hold the text, so that the reader can try again without typing
                // it anew.
                RunLoop::advance(0.1);
                EXPECT_EQ(toastText(), state.toast) << "reply";
                ASSERT_TRUE(r.card->replyPanel());
                EXPECT_EQ(r.card->replyPanel()->text(), "Olur");
                EXPECT_EQ(r.finishes, 0);
                EXPECT_EQ(r.stored().reply, std::nullopt);
                continue;
            }
            // A reply that goes has two stages to step past: 0.82 s in which the slip and the card
            // leave, then the flight, at whose end the toast shows.
            RunLoop::advance(0.82 + Portal::kFlightSeconds + 0.05);
            EXPECT_EQ(toastText(), state.toast) << "reply";
            EXPECT_EQ(r.stored().reply, "Olur");
        }
    }
    Settings::remove(pairedKnown);
}

TEST(ReadingCard, FlingsAndDragsDecideByDistanceAndSpeed) {
    struct Row {
        const char* name;
        double dx;
        int steps;
        double dt;
        enum { pin, thrown, back } outcome;
    };
    // Slow rows move at about 100 pt/s, so distance alone decides: 181 pt is enough and 150 pt is
    // not, on either side. Fast rows move at 1250 pt/s and need only 100 pt. Right pins the note,
    // left throws it away.
    const Row rows[] = {
        {"fast short swipe right", 100, 5, 0.016, Row::pin},
        {"slow drag 181 right", 181, 18, 0.1, Row::pin},
        {"slow drag 150 right", 150, 15, 0.1, Row::back},
        {"fast short flick left", -100, 5, 0.016, Row::thrown},
        {"slow drag 181 left", -181, 18, 0.1, Row::thrown},
        {"slow drag 150 left", -150, 15, 0.1, Row::back},
        {"4 pt is a click", 4, 2, 0.01, Row::back},
    };
    for (const Row& row : rows) {
        Reading r(note(Reminder::Kind::mine));
        const QRectF before = r.card->window().frame();
        r.drag(row.dx, row.steps, row.dt);
        RunLoop::advance(1);
        EXPECT_EQ(r.pinned(), row.outcome == Row::pin) << row.name;
        EXPECT_EQ(r.stored().done, row.outcome == Row::thrown) << row.name;
        EXPECT_EQ(r.finishes, row.outcome == Row::back ? 0 : 1) << row.name;
        if (row.outcome == Row::back) {
            // The frame must match exactly, so the way back has to end on the starting place and
            // not merely close to it.
            EXPECT_EQ(r.card->window().frame(), before) << row.name << ": back where it was";
            EXPECT_TRUE(r.card->window().isVisible()) << row.name;
        }
    }
}

TEST(ReadingCard, TheCardLeansWithTheDragAndNotWhileReplying) {
    Reading r(note(Reminder::Kind::partner));
    const QPointF start = r.centre();
    r.mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (int i = 1; i <= 4; ++i) {
        RunLoop::advance(0.02);
        r.mouse(QEvent::MouseMove, start + QPointF(10 * i, 0), Qt::LeftButton);
    }
    // 30 pt in 60 ms: 500 pt/s, leaning 0.125 rad clockwise.
    EXPECT_NEAR(r.card->cardLayer()->transform().rotation, r.card->tilt() - 0.125, 1e-6);
    // The window itself follows the pointer one to one: four moves of 10 pt take its left edge
    // from 470 to 510.
    EXPECT_EQ(r.card->window().frame().x(), 700 - 230 + 40);
    r.mouse(QEvent::MouseButtonRelease, start + QPointF(40, 0), Qt::NoButton);
    // 40 pt at 500 pt/s is neither far nor fast enough for a fling, so the card settles back and
    // can still be answered.
    RunLoop::advance(1);

    r.card->startReply();
    const QRectF before = r.card->window().frame();
    // 300 pt at 3000 pt/s would fling the card at any other time. While a reply is being written
    // the window must not move at all, or the text would be lost with it.
    r.drag(300, 10, 0.01);
    EXPECT_EQ(r.card->window().frame(), before);
    EXPECT_EQ(r.finishes, 0);
}

TEST(ReadingCard, LeavesByItselfOnceLeftAloneLongEnough) {
    struct Row {
        const char* name;
        Reminder note;
        double leavesAfter;
        bool pinned;
    };
    Reminder voice = note(Reminder::Kind::partner, "Dinle");
    voice.audioFile = "A.m4a";
    const Row rows[] = {
        {"list: writing + 6", note(Reminder::Kind::list), 6, false},
        {"mine: writing + 12", note(Reminder::Kind::mine), 12, true},
        {"partner: writing + 12", note(Reminder::Kind::partner), 12, false},
        {"voice note: at least 40", voice, 40, false},
    };
    for (const Row& row : rows) {
        Reading r(row.note, false);
        r.card->start();
        // The time covers the writing as well, which depends on the text. The two checks below
        // therefore allow up to 5 s on top of the fixed part.
        const double after = r.card->autoPinAfter();
        EXPECT_GE(after, row.leavesAfter) << row.name;
        EXPECT_LT(after, row.leavesAfter + 5) << row.name;
        RunLoop::advance(after - 0.5);
        EXPECT_EQ(r.finishes, 0) << row.name;
        // A press starts the count again.
        r.mouse(QEvent::MouseButtonPress, r.centre(), Qt::LeftButton);
        r.mouse(QEvent::MouseButtonRelease, r.centre(), Qt::NoButton);
        // On a partner's letter this click on the paper opens a reply. It is cancelled so that the
        // card counts as left alone again, as in the other rows.
        if (r.card->replying()) r.card->cancelReply();
        // If the press had not started the count again, the card would have left 0.5 s into this
        // wait. Now 0.5 s of the new count remain, and the 2.1 s below run past its end and the
        // way out.
        RunLoop::advance(after - 0.5);
        EXPECT_EQ(r.finishes, 0) << row.name;
        RunLoop::advance(2.1);
        EXPECT_EQ(r.finishes, 1) << row.name;
        EXPECT_EQ(r.pinned(), row.pinned) << row.name;
        // Left alone, the reader's own note goes to the pin board and stays open; the other kinds
        // in the table are put away as done.
        EXPECT_EQ(r.stored().done, !row.pinned) << row.name;
    }
}

TEST(ReadingCard, AVoiceNotePlaysByItselfExceptInTheNightQuiet) {
    for (bool night : {false, true}) {
        Reminder voice = note(Reminder::Kind::partner, "🎙️");
        voice.audioFile = "B.m4a";
        Reading r(voice, false);
        // Replaced between making and starting, so the rule is in force before the card can begin
        // to play. Reading saved the former rule and restores it at the end of each round.
        Sfx::quietRule() = [night] { return night; };
        r.card->start();
        RunLoop::advance(0.7);
        EXPECT_EQ(r.played.size(), night ? 0 : 1) << night;
        r.clickPill(T("Dinle"));
        // Has to stop the test on failure, because front() on an empty list is undefined.
        ASSERT_EQ(r.toggled.size(), 1) << night;
        EXPECT_TRUE(r.toggled.front().endsWith("/B.m4a"));
        // Listening is the one pill here that leaves the card open.
        EXPECT_EQ(r.finishes, 0);
    }
    // A name that is not a plain file name in the voice folder plays nothing.
    Reminder odd = note(Reminder::Kind::partner);
    odd.audioFile = "../../secret";
    Reading r(odd);
    RunLoop::advance(1);
    r.clickPill(T("Dinle"));
    EXPECT_TRUE(r.played.isEmpty());
    EXPECT_TRUE(r.toggled.isEmpty());
}

TEST(ReadingCard, AReplyIsStoredSentOnceAndPutsTheLetterAway) {
    Reading r(note(Reminder::Kind::partner, "Bu akşam?"));
    RunLoop::advance(2);
    // Clicking the paper of a letter answers it.
    r.click(r.card->cardCenter());
    ASSERT_TRUE(r.card->replying());
    ASSERT_NE(r.card->replyPanel(), nullptr);
    EXPECT_EQ(hintText(*r.card), "Enter: gönder   ·   Esc: vazgeç");
    RunLoop::advance(0.3);
    EXPECT_TRUE(r.card->replyPanel()->isVisible());
    // Window origin plus place in the window: x = 470 + 230 - 166 + 14 = 548 and y = 219 + 124 -
    // 48 + 8 = 303. The panel is a window of its own, so its frame is in screen coordinates.
    EXPECT_EQ(r.card->replyPanel()->frame(),
              QRectF(470 + 230 - 166 + 14, 219 + 124 - 48 + 8, 304, 70));
    EXPECT_EQ(r.card->slip()->position(), QPointF(230, 124));

    r.card->startReply();  // already replying: nothing new
    r.card->replyPanel()->setText("  Olur, sekizde!\n ");
    r.key(Qt::Key_Return);
    // The panel goes within the key press itself, before any time passes, so a second Return has
    // no field to land in and can't send the reply twice.
    EXPECT_EQ(r.card->replyPanel(), nullptr);
    EXPECT_EQ(r.stored().reply, "Olur, sekizde!");
    ASSERT_EQ(r.sent(EventKind::reply), 1);
    EXPECT_EQ(Outbox::shared().items().front().text, "Olur, sekizde!");
    // The reply is already stored and in the history, but the card is still there; it is put away
    // within the next 0.9 s.
    EXPECT_EQ(r.finishes, 0);
    RunLoop::advance(0.9);
    EXPECT_EQ(r.finishes, 1);
    EXPECT_TRUE(r.stored().done);
    EXPECT_FALSE(r.card->window().isVisible());
    EXPECT_TRUE(StampBook::shared().has("first_reply"));
}

TEST(ReadingCard, EscapeOrAnEmptyReplyCancelsAndSendsNothing) {
    for (bool escape : {true, false}) {
        Reading r(note(Reminder::Kind::partner));
        RunLoop::advance(2);
        r.clickPill(T("Cevapla"));
        RunLoop::advance(0.3);
        ASSERT_NE(r.card->replyPanel(), nullptr);
        // Escape drops even a text that has been started, while Enter on the keypad gives up only
        // because the text is blank once trimmed.
        if (escape) {
            r.card->replyPanel()->setText("yarım kalan");
            r.key(Qt::Key_Escape);
        } else {
            r.card->replyPanel()->setText("  \n ");
            r.key(Qt::Key_Enter);
        }
        RunLoop::advance(1);
        EXPECT_FALSE(r.card->replying()) << escape;
        EXPECT_EQ(r.card->replyPanel(), nullptr);
        EXPECT_EQ(hintText(*r.card), "← Sola kaydır: kapat   ·   Sağa kaydır: sonra →");
        // Cancelling has to undo all that opening the reply changed: the slip returns behind the
        // card, and the hint and both pills come back.
        EXPECT_EQ(r.card->slip()->position(), r.card->cardCenter());
        EXPECT_EQ(titles(*r.card), (QStringList{"Sevdim", "Cevapla"}));
        EXPECT_EQ(r.stored().reply, std::nullopt);
        EXPECT_TRUE(Outbox::shared().items().isEmpty());
        EXPECT_FALSE(r.stored().done);
        EXPECT_EQ(r.finishes, 0);
    }
}

TEST(ReadingCard, OnlyPartnerLettersAnswerAClickOnThePaper) {
    Reading r(note(Reminder::Kind::mine));
    r.click(r.card->cardCenter());
    // The developer's way in obeys the same rule as the click: a note that is not from the partner
    // takes no reply.
    r.card->debugReply("olmaz");
    RunLoop::advance(3);
    EXPECT_FALSE(r.card->replying());
    EXPECT_EQ(r.card->replyPanel(), nullptr);
    EXPECT_TRUE(Outbox::shared().items().isEmpty());
}

TEST(ReadingCard, TheDeveloperReplyTypesAndSends) {
    Reading r(note(Reminder::Kind::partner));
    r.card->debugReply("Ben de seni çok seviyorum ❤️");
    // The typing runs on delays of its own: the whole text is in the field by 1.3 s, the reply is
    // stored by 2.7 s and the card has finished by 3.7 s.
    RunLoop::advance(1.3);
    ASSERT_NE(r.card->replyPanel(), nullptr);
    EXPECT_EQ(r.card->replyPanel()->text(), "Ben de seni çok seviyorum ❤️");
    RunLoop::advance(1.4);
    EXPECT_EQ(r.stored().reply, "Ben de seni çok seviyorum ❤️");
    RunLoop::advance(1);
    EXPECT_EQ(r.finishes, 1);
}

TEST(ReadingCard, ALetterEarnsItsStamps) {
    Reminder inked = note(Reminder::Kind::partner, "");
    inked.strokes = QList<Stroke>{Stroke{}};
    Reading r(inked);
    // No time has been advanced, so these stamps must be given at the opening itself and not once
    // the letter has been read.
    EXPECT_TRUE(StampBook::shared().has("first_letter"));
    EXPECT_TRUE(StampBook::shared().has("handwriting"));
    EXPECT_FALSE(StampBook::shared().has("night_owl")) << "virtual time starts at 10:00";
}

TEST(ReadingCard, EveryLanguageKeepsThePillsInsideTheWindow) {
    // A partner's letter with a voice has three pills, the longest row in these tests, so it is
    // the one that could run out of the window.
    Reminder voice = note(Reminder::Kind::partner);
    voice.audioFile = "C.m4a";
    // Turkish comes last, which leaves the language on the one that the other tests' literal
    // titles are written in.
    for (const QString code : {"de", "en", "es", "fr", "it", "ja", "ko", "zh-Hant", "tr"}) {
        Lang::setCode(code);
        Reading r(voice);
        EXPECT_EQ(r.card->pills().size(), 3) << code.toStdString();
        EXPECT_GE(r.card->pills().front().rect.left(), 0) << code.toStdString();
        EXPECT_LE(r.card->pills().back().rect.right(), ReadingCard::kWidth) << code.toStdString();
        EXPECT_LE(r.card->hint()->frame().width(), 452) << code.toStdString();
    }
}

TEST(ReadingCard, TheWheelScrollsALetterTooLongForTheCard) {
    for (const bool longLetter : {true, false}) {
        const QString text = longLetter ? QString("Seni çok özledim, erken gel. ").repeated(80)
                                        : QString("Çiçekleri sula");
        Reading r(note(Reminder::Kind::partner, text));
        RunLoop::advance(2);
        StageView& view = r.card->window().stageView();
        const QPointF qtGlobal = Screens::toQt(r.centre());
        // One notch of the wheel turned toward the reader.
        QWheelEvent wheel(view.mapFromGlobal(qtGlobal), qtGlobal, QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &wheel);
        // One notch scrolls 60 pt. The short note has nothing below its view, so its offset stays
        // 0.
        EXPECT_EQ(r.card->card().scrollOffset(), longLetter ? 60 : 0) << longLetter;
        EXPECT_FALSE(r.card->finished());
    }
}

TEST(ReadingCard, ALongLetterStaysToBeReadWholeAndLeftUnreadStaysUnread) {
    for (const bool readToTheEnd : {false, true}) {
        SCOPED_TRACE(readToTheEnd);
        Reading r(note(Reminder::Kind::partner, longLetter()));
        ASSERT_GT(r.card->card().linesBelow(), 25);
        // Not the 21 s that the lines in view alone would give.
        const double after = r.card->autoPinAfter();
        EXPECT_GT(after, 100);
        RunLoop::advance(20);
        if (readToTheEnd) {
            // Ends when the offset reaches the scroll range. The 2 s between notches are far
            // shorter than the wait, so the card can't leave during the scrolling.
            while (r.card->card().scrollOffset() < r.card->card().scrollRange()) {
                r.wheel(1);
                RunLoop::advance(2);
            }
        }
        // Unscrolled, this makes 20 + after - 21, one second short of the end. Scrolled, more than
        // `after` has passed since the start, so the card is still here only because the wheel
        // starts the count again, as a press does.
        RunLoop::advance(after - 21);
        EXPECT_EQ(r.finishes, 0);
        // The unread letter needs just the last second and its way out. The scrolled one gets a
        // full wait more, counted from its last notch.
        RunLoop::advance(readToTheEnd ? after : 3);
        EXPECT_EQ(r.finishes, 1);
        EXPECT_TRUE(r.stored().done);
        // Both letters leave by themselves and are done; only the one never scrolled to its end is
        // kept as unread.
        EXPECT_EQ(r.stored().unread, readToTheEnd ? std::nullopt : std::optional<bool>(true));
    }
}

TEST(ReadingCard, DraggingALongLetterUpOrDownScrollsItsTextAndSidewaysStillFlings) {
    Reading r(note(Reminder::Kind::partner, longLetter()));
    RunLoop::advance(2);
    const QRectF before = r.card->window().frame();
    const QPointF start = r.centre();
    r.mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (int i = 1; i <= 8; ++i) {
        RunLoop::advance(0.05);
        // y up: pulling the text up shows the lines below.
        r.mouse(QEvent::MouseMove, start + QPointF(2, 10 * i), Qt::LeftButton);
    }
    r.mouse(QEvent::MouseButtonRelease, start + QPointF(2, 80), Qt::NoButton);
    RunLoop::advance(1);
    // The text follows the pointer one to one, and a second after the release it has not glided
    // any further.
    EXPECT_DOUBLE_EQ(r.card->card().scrollOffset(), 80);
    EXPECT_EQ(r.card->window().frame(), before) << "the card stays where it is";
    EXPECT_FALSE(r.card->replying()) << "a drag is no click on the paper";
    EXPECT_EQ(r.finishes, 0);

    // The scroll must not leave the card stuck in that mode: a new press to the side, at 2500
    // pt/s, flings it as usual.
    r.drag(-200, 5, 0.016);
    RunLoop::advance(1);
    EXPECT_EQ(r.finishes, 1);
    EXPECT_TRUE(r.stored().done);
}

TEST(ReadingCard, ACardKeptUntilClosedNeverLeavesByItselfAndClosingReadsIt) {
    Reminder letter = note(Reminder::Kind::partner, longLetter());
    // The state in which a letter is left when its card goes by itself before the last line was
    // seen: done, yet still unread.
    letter.done = true;
    letter.unread = true;
    Reading r(letter, false);
    // Comes before start(), so that no count to leave is begun. The hour below is far longer than
    // the longest wait a letter can get.
    r.card->keepUntilClosed();
    r.card->start();
    RunLoop::advance(3600);
    EXPECT_EQ(r.finishes, 0);
    EXPECT_TRUE(r.card->window().isVisible());
    EXPECT_EQ(r.stored().unread, true);

    r.drag(-200, 5, 0.016);
    RunLoop::advance(1);
    EXPECT_EQ(r.finishes, 1);
    // Closing by hand counts as reading, though the text was never scrolled to its end.
    EXPECT_EQ(r.stored().unread, std::nullopt);
}

TEST(ReadingCard, AnAnsweredLetterShowsItsAnswerUnderTheCardAndTakesNoSecond) {
    Reminder answered = note(Reminder::Kind::partner, "Bu akşam?");
    answered.reply = "Olur, sekizde";
    Reading r(answered);
    RunLoop::advance(2);
    EXPECT_EQ(titles(*r.card), QStringList{"Sevdim"});
    const Layer& slip = *r.card->slip();
    ASSERT_EQ(slip.sublayers().size(), 1u);
    EXPECT_EQ(slip.sublayers().front()->string(), "↳ Olur, sekizde");
    // Below the card, its top behind it; the pill and the hint under it,
    // all inside the window.
    const double cardBottom = r.card->cardCenter().y() - NoteCardView::size().height() / 2;
    EXPECT_LT(slip.frame().y(), cardBottom);
    EXPECT_GT(slip.frame().y() + slip.frame().height(), cardBottom);
    // QRectF's bottom() is the larger y, which is the pill's upper edge here; it must not reach
    // above the slip's lower edge.
    EXPECT_LE(r.card->pills().front().rect.bottom(), slip.frame().y());
    EXPECT_GE(r.card->hint()->frame().y(), 0);

    r.click(r.card->cardCenter());
    EXPECT_FALSE(r.card->replying());
    EXPECT_EQ(r.card->replyPanel(), nullptr);
}

TEST(ReadingCard, OpensWithItsWholeWindowOnTheScreen) {
    VirtualTime vt;
    FakeDesktop desktop{{laptop()}};
    // The outer two anchors lie close to the screen's sides. A window 460 pt wide centred on x =
    // 20 would begin at -210, so readingPoint() has to move it inward.
    for (const double anchorX : {20.0, 700.0, 1240.0, 1430.0}) {
        Geo::menuBarAnchor() = QPointF(anchorX, 888);
        const QPointF at = ReadingCard::readingPoint(laptop());
        auto card = ReadingCard::make(note(Reminder::Kind::partner), at, laptop(), [] {});
        EXPECT_TRUE(laptop().visibleFrame.contains(card->window().frame())) << anchorX;
    }
}

// A voice note received while the program spoke Turkish, read as a card in
// each language, as pictures when a folder for them is given: its label is
// written in the language shown.
TEST(ReadingCard, AReceivedVoiceNoteInEachLanguage) {
    const QString shots = qEnvironmentVariable("ZINVO_SHOTS_DIR");
    if (shots.isEmpty()) GTEST_SKIP() << "pictures only";
    for (const char* code : {"tr", "de", "fr", "ja"}) {
        // Set before the card is made, while the note's text keeps its Turkish label; the picture
        // then shows which of the two languages the card writes.
        Settings::set("appLanguage", code);
        Reminder voice = note(Reminder::Kind::partner, "🎙️ Sesli not · 0:02");
        voice.audioFile = "A.m4a";
        voice.audioSeconds = 2;
        Reading r(voice, false);
        // Keeps the note from playing by itself while its picture is taken.
        Sfx::quietRule() = [] { return true; };
        r.card->start();
        RunLoop::advance(3);
        StageWindow& window = r.card->window();
        const QImage picture =
            LayerRenderer::renderImage(*window.root(), window.frame().size().toSize(), 2);
        QImage shown(picture.size(), QImage::Format_ARGB32_Premultiplied);
        // Has to match the picture's ratio before painting. With 2 on the picture and 1 here, the
        // painter would draw it at half its size.
        shown.setDevicePixelRatio(picture.devicePixelRatio());
        shown.fill(QColor(225, 228, 235));
        // The painter is a temporary and ends with this statement, so the image is complete and
        // free again when it is saved.
        QPainter(&shown).drawImage(0, 0, picture);
        shown.save(QString("%1/voice-%2.png").arg(shots, code));
    }
    Settings::remove("appLanguage");
}
