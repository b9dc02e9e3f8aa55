/*
 * Shows one letter as a painted card with a single real child widget, the trash button. Everything
 * right of the text is placed from that button's left edge, so resizeEvent() places it first and
 * paintContent() and replyMark() measure from it. As the button widens to ask its question, the
 * marks move left and the text gets narrower. Opening goes through the action given to the
 * constructor, while deleting goes to HomeModel by the letter's id.
 */
#include "home/LetterRow.h"

#include "home/Avatar.h"
#include "home/CardBackground.h"
#include "home/HomeKit.h"
#include "home/HomeModel.h"
#include "home/HomeOwners.h"
#include "keepsakes/TrashConfirm.h"
#include "platform/Lang.h"
#include "stage/AppIcons.h"
#include "stage/Palette.h"
#include "stage/PanelKit.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QToolTip>

namespace {

// Room around the card for its shadow. Top and bottom add up to the 5 in kOuterHeight; LazyColumn
// is given that height, so they must stay equal.
constexpr double kTop = 1, kBottom = 4, kSide = 2;

}  // namespace

LetterRow::LetterRow(Reminder letter, QImage avatar, std::function<void()> action, QWidget* parent)
    : PressStyle(true, parent),
      letter_(std::move(letter)),
      avatar_(std::move(avatar)),
      action_(std::move(action)) {
    setFixedHeight(int(kHeight + kTop + kBottom));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(line());
    const QUuid id = letter_.id;
    auto* trash = new TrashConfirm([id] { HomeModel::deleteLetter(id); }, this);
    // The row lays the button out again as it widens to "Sil" and "Vazgeç".
    connect(trash, &TrashConfirm::askingChanged, this, [this] {
        // The row's own size has not changed, so Qt would send no resize event. This one makes
        // resizeEvent() place the button by its new width.
        QResizeEvent e(size(), size());
        QCoreApplication::sendEvent(this, &e);
    });
    trash_ = trash;
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
}

QString LetterRow::line() const {
    // A letter without text is taken to be a drawing.
    const QString text = letter_.shownText();
    return text.isEmpty() ? T("✍️ Sana bir çizim yaptı") : text;
}

bool LetterRow::confirming() const {
    return static_cast<TrashConfirm*>(trash_)->asking();
}

void LetterRow::resizeEvent(QResizeEvent* event) {
    PressStyle::resizeEvent(event);
    if (!trash_) return;  // still being made
    trash_->adjustSize();
    const QSize s = trash_->sizeHint();
    // In a row 400 wide, a 24 x 24 button lands at x = 400 - 2 - 12 - 24 = 362 and y = 1 + (54 -
    // 24) / 2 = 16.
    trash_->setGeometry(int(width() - kSide - 12 - s.width()),
                        int(kTop + (kHeight - s.height()) / 2.0), s.width(), s.height());
}

QRectF LetterRow::replyMark() const {
    if (!letter_.reply || !trash_) return {};
    const double centre = kTop + (height() - kTop - kBottom) / 2.0;
    // Repeats the steps of paintContent(): 8 left of the button, the 16 wide first mark, a gap of
    // 6, then this mark's own 16. With the button at 362 it starts at 316. A change to the spacing
    // there must be made here too.
    return QRectF(trash_->geometry().left() - 8 - 16 - 6 - 16, centre - 8, 16, 16);
}

QString LetterRow::toolTipAt(const QPoint& point) const {
    return replyMark().adjusted(-3, -3, 3, 3).contains(point) ? T("Cevapladın") : QString();
}

bool LetterRow::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this, replyMark().toRect());
        // Handled either way: away from the mark, a help text still showing is hidden.
        return true;
    }
    return PressStyle::event(event);
}

void LetterRow::paintContent(QPainter& p, const QRectF& rect) {
    const bool d = dark();
    const QRectF card = rect.adjusted(kSide, kTop, -kSide, -kBottom);
    CardBackground::paint(p, card, hovered(), Palette::card().resolve(d), d);
    const QColor muted = Palette::muted().resolve(d);

    const QRectF avatar(card.left() + 12, card.center().y() - 18, 36, 36);
    Avatar::paint(p, avatar, avatar_, d);

    // Marks from the right, left of the trash button.
    double right = trash_->geometry().left() - 8;
    const QRectF mark(right - 16, card.center().y() - 8, 16, 16);
    AppIcons::paint(p, mark, letter_.strokes ? "scribble" : "envelope.open", muted, muted);
    right = mark.left() - 6;
    if (letter_.reply) {
        const QRectF reply = replyMark();
        AppIcons::paint(p, reply, "arrowshape.turn.up.left", muted, muted);
        right = reply.left() - 6;
    }
    const double left = avatar.right() + 12;
    // With the button at 362 and the text starting at 62, a letter without a reply leaves 332 - 4
    // - 62 = 266, and one with a reply leaves 310 - 4 - 62 = 244.
    const double width = right - 4 - left;
    const QFont lineFont = PanelKit::font(13, QFont::Medium);
    const QFont whenFont = PanelKit::font(11);
    // Measured on a fixed sample, so the two lines sit at the same height in every row, whatever
    // the letter says. The 2 is the gap between them, added again when y moves down.
    const double h = HomeKit::textHeight("Ag", lineFont, width, 1) + 2 +
                     HomeKit::textHeight("Ag", whenFont, width, 1);
    double y = card.center().y() - h / 2;
    y += 2 + HomeKit::drawText(p, QRectF(left, y, width, 20), line(), lineFont,
                               Palette::ink().resolve(d), 1);
    HomeKit::drawText(p, QRectF(left, y, width, 16), HomeModel::when(letter_.due), whenFont, muted,
                      1);
}

QList<QAction*> LetterRow::menuActions(QObject* owner) {
    QList<QAction*> actions;
    auto* reread = new QAction(T("Yeniden oku"), owner);
    connect(reread, &QAction::triggered, this, [this] {
        if (action_) action_();
    });
    auto* report = new QAction(T("Şikâyet et"), owner);
    connect(report, &QAction::triggered, this, [text = letter_.text] {
        // The owner's function is looked up at the time of the click, so it may be registered
        // after the menu was made; if unset, nothing happens.
        if (auto& show = HomeOwners::shared().report) show("note", text);
    });
    auto* remove = new QAction(T("Sil"), owner);
    // Goes straight to the deletion, without the trash button's second question.
    connect(remove, &QAction::triggered, this, [id = letter_.id] { HomeModel::deleteLetter(id); });
    actions << reread << report << remove;
    return actions;
}

void LetterRow::contextMenuEvent(QContextMenuEvent* event) {
    // exec() returns once the menu has closed. The menu owns the actions, so they go with it at
    // the end of this function.
    QMenu menu(this);
    for (QAction* a : menuActions(&menu)) menu.addAction(a);
    menu.exec(event->globalPos());
}
