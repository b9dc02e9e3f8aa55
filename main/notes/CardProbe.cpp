/*
 * Plays a timed show of note cards, pins, a send and an envelope, and saves pictures of it when
 * given a folder. The still pictures are rendered off screen first, by asking the renderer for a
 * moment later than the animation's start. The live steps are then queued with fixed delays, and
 * each screen grab is timed to fall inside the step it shows. The writing card and the envelope
 * share one stage window, which the queued callbacks keep alive.
 */
#include "notes/CardProbe.h"

#include "notes/Envelope.h"
#include "notes/EnvelopeOpening.h"
#include "notes/NoteCardView.h"
#include "notes/PinBoard.h"
#include "notes/Portal.h"
#include "platform/LayerClock.h"
#include "platform/LayerRenderer.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "stage/Anim.h"
#include "stage/Geo.h"
#include "stage/StageWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <cmath>
#include <memory>

namespace {

// Puts the time on the run loop's current date, so the samples are due today.
QDateTime at(int h, int m) {
    return QDateTime(RunLoop::now().date(), QTime(h, m));
}

// A heart and a name in ink, as a pen would give them: points with times.
QList<Stroke> inkLetter() {
    QList<Stroke> strokes;
    Stroke heart;
    for (int i = 0; i <= 60; ++i) {
        // One full turn in 60 steps: the first and last points meet at (60, 75), which closes the
        // outline. The x values stay within 48 of the centre, from 12 to 108.
        const double t = 2 * 3.14159265 * i / 60;
        heart.points << QPointF(
            16 * std::pow(std::sin(t), 3) * 3 + 60,
            (13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t)) * 3 +
                60);
        // All strokes share one timeline: the heart runs from 0 to 1.2 s, the word from 1.6 to 2.8
        // s and the full stop falls at 3.0 s.
        heart.times << i * 0.02;
    }
    strokes << heart;
    // "Seni" in a few loops.
    Stroke word;
    for (int i = 0; i <= 80; ++i) {
        const double u = i / 80.0;
        word.points << QPointF(140 + 180 * u + 10 * std::sin(u * 25), 70 + 18 * std::cos(u * 25));
        word.times << 1.6 + i * 0.015;
    }
    strokes << word;
    strokes << Stroke{{QPointF(340, 40)}, {3.0}};  // a full stop
    return strokes;
}

// The order matters, because run() picks samples by index: 0 is the partner note, 1, 2 and 4 are
// pinned, and 5 is the ink letter. A new sample belongs at the end.
QList<std::pair<QString, Reminder>> samples() {
    return {
        {"partner",
         {.kind = Reminder::Kind::partner,
          .text = "Akşam eve gelince sana sürprizim var, erken gel olur mu? ❤️",
          .due = at(18, 30)}},
        {"mine",
         {.kind = Reminder::Kind::mine,
          .text = "Çiçekleri sula",
          .due = at(9, 5),
          .repeatDaily = true}},
        {"list",
         {.kind = Reminder::Kind::list, .text = "Süt, yumurta ve taze ekmek", .due = at(11, 0)}},
        {"morning",
         {.kind = Reminder::Kind::morning,
          .text = "Pazartesi, 2 Mart\n09:30 Ekip toplantısı\n13:00 Öğle yemeği · 3 not",
          .due = at(8, 0)}},
        {"calendar",
         {.kind = Reminder::Kind::calendar,
          .text = "Diş hekimi\nKadıköy\nrandevusu",
          .due = at(14, 20),
          .expires = at(14, 30)}},
        {"ink", {.kind = Reminder::Kind::partner, .strokes = inkLetter(), .due = at(21, 45)}},
        {"long",
         {.kind = Reminder::Kind::mine,
          .text = QString("Bugün seni çok özledim, akşam erken gel. ").repeated(12),
          .due = at(20, 0)}},
    };
}

// Saving happens inside the condition, so the logged line reflects whether the file was really
// written.
void savePng(const QImage& image, const QString& path) {
    logLine((image.save(path) ? "card snapshot " : "card snapshot failed ") + path);
}

// A card drawn at a moment of its reveal, on a margin for its shadow.
QImage midWrite(const Reminder& reminder, double seconds) {
    NoteCardView card(reminder, 2);
    // The clock is read before the reveal starts, so `seconds` counts from its beginning.
    // Rendering at start + seconds draws that later moment at once, without waiting for it.
    const double start = LayerClock::shared().time();
    card.writeOn();
    LayerPtr root = plain();
    root->setFrame(QRectF(0, 0, 392, 278));
    // The middle of the 392 by 278 picture, leaving an equal margin on opposite sides of the card.
    card.layer()->setPosition(QPointF(196, 139));
    root->addSublayer(card.layer());
    return LayerRenderer::renderImage(*root, QSize(392, 278), 2, start + seconds);
}

QImage envelopeMidFlip(double fraction) {
    const Envelope::Parts parts = Envelope::make(2);
    LayerPtr root = plain();
    root->setFrame(QRectF(0, 0, 360, 360));
    parts.container->setPosition(QPointF(180, 120));
    root->addSublayer(parts.container);
    const double start = LayerClock::shared().time();
    Envelope::open(parts.flap);
    // The moment is given as a share of the opening time: 0.45 is just before the halfway point,
    // whatever kOpenSeconds is.
    return LayerRenderer::renderImage(*root, QSize(360, 360), 2,
                                      start + fraction * Envelope::kOpenSeconds);
}

void grabScreen(const QString& dir, const QString& name) {
    // Window 0 stands for the whole screen in grabWindow(). Without a primary screen nothing is
    // saved or logged.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    savePng(screen->grabWindow(0).toImage(), dir + "/" + name + ".png");
}

}  // namespace

namespace CardProbe {

void run(const QString& dir) {
    const auto cards = samples();
    // An empty folder name turns off the pictures only; the live steps below still run.
    if (!dir.isEmpty()) {
        for (const auto& [name, reminder] : cards) {
            savePng(NoteCardView::image(reminder, 2), dir + "/card_" + name + ".png");
        }
        savePng(midWrite(cards[0].second, 0.9), dir + "/card_writing_text.png");
        savePng(midWrite(cards[5].second, 1.4), dir + "/card_writing_ink.png");
        savePng(envelopeMidFlip(0.45), dir + "/envelope_flip.png");
    }

    // Three pins on the board, folded, then unfolded.
    wait(0.5, [] {
        for (int i : {1, 2, 4}) PinBoard::shared().pin(samples()[i].second);
        logLine("card test pinned " + QString::number(PinBoard::shared().count()));
    });
    // The delays in this function count from the call to run(), not from the step before. This
    // grab comes 1 s after the pins at 0.5 s and 1 s before they unfold at 2.5 s, so moving one
    // step means moving its grab too.
    if (!dir.isEmpty()) wait(1.5, [dir] { grabScreen(dir, "screen_pins_folded"); });
    wait(2.5, [] { PinBoard::shared().showAll(); });
    if (!dir.isEmpty()) wait(3.5, [dir] { grabScreen(dir, "screen_pins_unfolded"); });

    // A partner card writing itself at the reading point.
    const Screen screen = Geo::primary();
    const QPointF reading = Geo::readingPoint(screen, NoteCardView::size());
    // Made here but shown only at 4 s; the envelope step at 9 s draws into the same window and
    // relies on it being visible by then.
    auto stage = StageWindow::make(screen.frame, WindowLevel::status, false);
    wait(4.0, [stage, reading, cards] {
        stage->show();
        auto card = std::make_shared<NoteCardView>(cards[0].second, 2);
        card->layer()->setPosition(reading);
        card->layer()->setTransform(LayerTransform::rotationZ(PinBoard::tilt(cards[0].second.id)));
        stage->root()->addSublayer(card->layer());
        logLine("card test write-on " + QString::number(card->writeOn(), 'f', 2));
        // The capture keeps the card alive while it writes, and its layer leaves the stage at 7 s,
        // well before the envelope needs the space.
        wait(3, [stage, card] { card->layer()->removeFromSuperlayer(); });
    });
    if (!dir.isEmpty()) wait(4.8, [dir] { grabScreen(dir, "screen_writing"); });

    // A card flying into the lip.
    wait(7.0, [screen] {
        NoteCardView card(samples()[1].second, screen.backingScale);
        card.layer()->setTransform(LayerTransform::scale(0.35));
        Portal::send(card.layer(), screen.frame.center() - QPointF(300, 150),
                     Screens::qtScreen(screen), "Gönderildi 💌");
        logLine("card test send");
    });
    if (!dir.isEmpty()) wait(7.4, [dir] { grabScreen(dir, "screen_send_flight"); });

    // A letter arriving in its envelope.
    wait(9.0, [stage, reading, cards] {
        EnvelopeOpening::run(cards[0].second, QPointF(reading.x() - 300, 120), 0.3, reading,
                             stage->root(), 2, [stage](std::shared_ptr<NoteCardView> card) {
                                 logLine("card test envelope arrived");
                                 card->writeOn();
                                 // The probe owns the window the card lies in.
                                 wait(3, [stage, card] {});
                             });
    });
    if (!dir.isEmpty()) wait(9.85, [dir] { grabScreen(dir, "screen_envelope_flip"); });
    if (!dir.isEmpty()) wait(10.9, [dir] { grabScreen(dir, "screen_envelope_card"); });
}

}  // namespace CardProbe
