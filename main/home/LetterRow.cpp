#include "home/LetterRow.h"

#include "home/Avatar.h"
#include "home/CardBackground.h"
#include "home/HomeKit.h"
#include "home/HomeModel.h"
#include "home/HomeOwners.h"
#include "platform/Lang.h"
#include "stage/AppIcons.h"
#include "stage/Palette.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPointer>

namespace {

constexpr double kTop = 1, kBottom = 4, kSide = 2;

// A capsule with a title, filled with the accent or on the card colour.
class Capsule : public PressStyle {
  public:
    Capsule(QString title, bool filled, QWidget* parent)
        : PressStyle(false, parent), title_(std::move(title)), filled_(filled) {
        setAccessibleName(title_);
        setFixedSize(sizeHint());
    }
    QSize sizeHint() const override {
        return {int(std::ceil(HomeKit::textWidth(title_, HomeKit::font(12, QFont::DemiBold)))) + 20,
                24};
    }

  protected:
    void paintContent(QPainter& p, const QRectF& rect) override {
        const bool d = dark();
        p.setPen(Qt::NoPen);
        p.setBrush(filled_ ? Palette::accent().resolve(d) : Palette::accentSoft().resolve(d));
        p.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
        p.setFont(HomeKit::font(12, QFont::DemiBold));
        p.setPen(filled_ ? QColor(Qt::white) : Palette::ink().resolve(d));
        p.drawText(rect, Qt::AlignCenter, title_);
    }

  private:
    QString title_;
    bool filled_;
};

// The trash symbol alone.
class TrashIcon : public PressStyle {
  public:
    explicit TrashIcon(QWidget* parent) : PressStyle(false, parent) {
        setToolTip(T("Sil"));
        setAccessibleName(T("Sil"));
        setFixedSize(26, 26);
    }

  protected:
    void paintContent(QPainter& p, const QRectF& rect) override {
        const bool d = dark();
        const QColor c = hovered() ? Palette::accent().resolve(d) : Palette::muted().resolve(d);
        AppIcons::paint(p, rect.adjusted(5, 5, -5, -5), "trash", c, c);
    }
};

}  // namespace

// The trash button that asks once more: a first click shows "Sil" and
// "Vazgeç"; "Sil" runs the deletion, "Vazgeç" goes back.
class LetterTrash : public QWidget {
  public:
    LetterTrash(std::function<void()> remove, QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        icon_ = new TrashIcon(this);
        yes_ = new Capsule(T("Sil"), true, this);
        no_ = new Capsule(T("Vazgeç"), false, this);
        row->addWidget(icon_);
        row->addWidget(yes_);
        row->addWidget(no_);
        show(false);
        connect(icon_, &QAbstractButton::clicked, this, [this] { show(true); });
        connect(no_, &QAbstractButton::clicked, this, [this] { show(false); });
        connect(yes_, &QAbstractButton::clicked, this, [this, remove] {
            show(false);
            if (remove) remove();
        });
    }
    bool confirming() const { return confirming_; }

  private:
    void show(bool confirming) {
        confirming_ = confirming;
        icon_->setVisible(!confirming);
        yes_->setVisible(confirming);
        no_->setVisible(confirming);
        adjustSize();
        if (parentWidget()) {
            QResizeEvent e(parentWidget()->size(), parentWidget()->size());
            QCoreApplication::sendEvent(parentWidget(), &e);
        }
    }
    bool confirming_ = false;
    QAbstractButton* icon_;
    QAbstractButton* yes_;
    QAbstractButton* no_;
};

LetterRow::LetterRow(Reminder letter, QImage avatar, std::function<void()> action, QWidget* parent)
    : PressStyle(true, parent),
      letter_(std::move(letter)),
      avatar_(std::move(avatar)),
      action_(std::move(action)) {
    setFixedHeight(int(kHeight + kTop + kBottom));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(line());
    const QUuid id = letter_.id;
    trash_ = new LetterTrash([id] { HomeModel::deleteLetter(id); }, this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
}

QString LetterRow::line() const {
    return letter_.text.isEmpty() ? T("✍️ Sana bir çizim yaptı") : letter_.text;
}

bool LetterRow::confirming() const {
    return static_cast<LetterTrash*>(trash_)->confirming();
}

void LetterRow::resizeEvent(QResizeEvent* event) {
    PressStyle::resizeEvent(event);
    if (!trash_) return;  // still being made
    trash_->adjustSize();
    const QSize s = trash_->sizeHint();
    trash_->setGeometry(int(width() - kSide - 12 - s.width()),
                        int(kTop + (kHeight - s.height()) / 2.0), s.width(), s.height());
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
        const QRectF reply(right - 16, card.center().y() - 8, 16, 16);
        AppIcons::paint(p, reply, "arrowshape.turn.up.left", muted, muted);
        right = reply.left() - 6;
    }
    const double left = avatar.right() + 12;
    const double width = right - 4 - left;
    const QFont lineFont = HomeKit::font(13, QFont::Medium);
    const QFont whenFont = HomeKit::font(11);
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
        if (auto& show = HomeOwners::shared().report) show("note", text);
    });
    auto* remove = new QAction(T("Sil"), owner);
    connect(remove, &QAction::triggered, this, [id = letter_.id] { HomeModel::deleteLetter(id); });
    actions << reread << report << remove;
    return actions;
}

void LetterRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    for (QAction* a : menuActions(&menu)) menu.addAction(a);
    menu.exec(event->globalPos());
}
