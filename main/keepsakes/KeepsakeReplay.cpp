#include "keepsakes/KeepsakeReplay.h"

#include "notes/Handwriting.h"
#include "notes/NoteCardView.h"
#include "notes/PinBoard.h"
#include "platform/RunLoop.h"
#include "stage/Anim.h"
#include "stage/Geo.h"
#include "stage/StageWindow.h"

#include <memory>

void KeepsakeReplay::show(const Reminder& letter) {
    const Screen screen = Geo::primary();
    auto window = StageWindow::make(screen.frame, WindowLevel::aboveMenuBar, false);
    window->show();

    const QSizeF cardSize = NoteCardView::size();
    const QPointF p = Geo::readingPoint(screen, cardSize);
    auto card = std::make_shared<NoteCardView>(letter, screen.backingScale);
    const double tilt = PinBoard::tilt(letter.id);
    const LayerPtr& layer = card->layer();
    layer->setPosition(p);
    layer->setTransform(LayerTransform::scale(0.3));
    window->root()->addSublayer(layer);
    animate(*layer, "transform", LayerTransform::rotationZ(tilt), 0.3, Timing::Default,
            Spring::soft);

    const bool hasReply = letter.reply.has_value();
    if (hasReply) {
        LayerPtr strip = plain();
        strip->setBounds(QRectF(0, 0, cardSize.width() - 28, 80));
        strip->setPosition(QPointF(p.x(), p.y() - cardSize.height() / 2 - 26));
        strip->setBackgroundColor(NoteCardView::paper());
        strip->setCornerRadius(6);
        strip->setShadowColor(Qt::black);
        strip->setShadowOpacity(0.2);
        strip->setShadowRadius(5);
        LayerPtr text = plain(LayerKind::Text);
        text->setString("↳ " + *letter.reply);
        const QFont hand = Handwriting::font(24);
        text->setFont(hand);
        text->setFontSize(24);
        text->setForegroundColor(NoteCardView::ink());
        text->setWrapped(true);
        text->setContentsScale(screen.backingScale);
        text->setFrame(strip->bounds().adjusted(12, 8, -12, -8));
        strip->addSublayer(text);
        // Directly below the card: its upper edge hides behind it.
        window->root()->insertSublayer(strip, 0);
    }

    wait(kWriteDelay, [window, card, hasReply] {
        const double writing = card->writeOn();
        const double hold = writing + kHold + (hasReply ? kReplyHold : 0);
        wait(hold, [window, card] {
            for (const LayerPtr& sub : window->root()->sublayers()) {
                animate(*sub, "opacity", 0.0, kFade);
            }
            wait(kCloseAfterFade, [window, card] { window->dismiss(); });
        });
    });
}
