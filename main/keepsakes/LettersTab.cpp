#include "keepsakes/LettersTab.h"

#include "cloud/Stamp.h"
#include "keepsakes/BoxEmpty.h"
#include "keepsakes/BoxModel.h"
#include "keepsakes/KeepsakeLook.h"
#include "keepsakes/KeepsakeReplay.h"
#include "keepsakes/LetterCards.h"
#include "keepsakes/StampArt.h"
#include "keepsakes/TrashConfirm.h"
#include "notes/PinBoard.h"
#include "notes/ReminderStore.h"
#include "platform/Lang.h"
#include "platform/Services.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

using namespace KeepsakeLook;

namespace {

constexpr double kStampTilt = 0.13962634015954636;  // 8 degrees

// The letter's card fitted to the width and tilted like its pinned note,
// with the letter's stamp over the top-right corner. The card comes from the
// shared cache at the size painted, so only cells on screen render one.
// Clicking reads it again.
class CardButton : public QAbstractButton {
  public:
    CardButton(const Reminder& letter, QImage stamp, QWidget* parent)
        : QAbstractButton(parent), letter_(letter), stamp_(std::move(stamp)) {
        setCursor(Qt::PointingHandCursor);
        setToolTip(T("Yeniden oku"));
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        connect(this, &QAbstractButton::clicked, this, [this] { KeepsakeReplay::show(letter_); });
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const QSizeF size = LetterCards::cardSize();
        return int(std::ceil(width * size.height() / size.width()));
    }
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }
    QSize minimumSizeHint() const override { return stampSize(); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (isDown()) p.setOpacity(0.8);
        // Twice the cell's pixels: the tilt then samples a finer card and the
        // ink keeps the weight it has on the pin board.
        const double ratio = 2 * devicePixelRatioF();
        const QImage card =
            LetterCards::shared().card(letter_, int(std::ceil(width() * ratio)), ratio);
        if (!card.isNull()) {
            const QRectF r(0, 0, width(), heightForWidth(width()));
            p.save();
            p.translate(r.center());
            // Screen y points down: a positive angle turns clockwise, as the tilt means.
            p.rotate(1.5 * PinBoard::tilt(letter_.id) * 180 / M_PI);
            p.drawImage(QRectF(-r.width() / 2, -r.height() / 2, r.width(), r.height()), card);
            p.restore();
        }
        if (!stamp_.isNull()) {
            const QSizeF s = stamp_.deviceIndependentSize();
            p.save();
            p.translate(width() - s.width() / 2 + 4, s.height() / 2 - 6);
            p.rotate(kStampTilt * 180 / M_PI);
            p.drawImage(QRectF(-s.width() / 2, -s.height() / 2, s.width(), s.height()), stamp_);
            p.restore();
        }
    }

  private:
    QSize stampSize() const {
        return stamp_.isNull() ? QSize(0, 0) : stamp_.deviceIndependentSize().toSize();
    }

    Reminder letter_;
    QImage stamp_;
};

// A cell whose secondary click opens the letter's menu.
class LetterCell : public QWidget {
  public:
    LetterCell(const Reminder& letter, QWidget* parent) : QWidget(parent), letter_(letter) {
        setAttribute(Qt::WA_TranslucentBackground);
    }

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu* menu = LettersTab::menuFor(letter_, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }

  private:
    Reminder letter_;
};

}  // namespace

LettersTab::LettersTab(BoxModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_TranslucentBackground);
    area_ = new QVBoxLayout(this);
    area_->setContentsMargins(0, 0, 0, 0);
    connect(&model_, &BoxModel::lettersChanged, this, &LettersTab::rebuild);
    rebuild();
}

std::function<void(const QString&, const QString&)>& LettersTab::reportHook() {
    return Services::get<Hooks>().report;
}

QMenu* LettersTab::menuFor(const Reminder& letter, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->addAction(T("Yeniden oku"), [letter] { KeepsakeReplay::show(letter); });
    if (letter.kind == Reminder::Kind::partner) {
        menu->addAction(T("Şikâyet et"), [letter] {
            if (reportHook()) reportHook()("note", letter.text);
        });
    }
    QAction* remove =
        menu->addAction(T("Sil"), [id = letter.id] { ReminderStore::shared().remove(id); });
    QFont destructive = remove->font();
    destructive.setBold(true);
    remove->setFont(destructive);
    return menu;
}

QString LettersTab::footer(const Reminder& letter) {
    return (letter.kind == Reminder::Kind::partner ? T("Ondan · ") : T("Kendime · ")) +
           when(letter.due);
}

void LettersTab::rebuild() {
    clear(area_);
    grid_ = nullptr;
    scroll_ = nullptr;
    // A rebuild makes as many cells as were made, so a reader far down finds them.
    const int keep = std::max(built_, kBatch);
    built_ = 0;
    if (model_.letters().isEmpty()) {
        area_->addWidget(new BoxEmpty(
            "nav_memories", T("Gelen ve biten mektuplar kaybolmaz, burada birikir."), this));
        return;
    }
    auto* content = new QWidget;
    grid_ = new QGridLayout(content);
    grid_->setContentsMargins(0, 6, 12, 6);
    grid_->setHorizontalSpacing(14);
    grid_->setVerticalSpacing(16);
    grid_->setColumnStretch(0, 1);
    grid_->setColumnStretch(1, 1);
    QHash<QUuid, bool> asking;
    for (const Reminder& letter : model_.letters()) {
        if (asking_.contains(letter.id)) asking[letter.id] = asking_.value(letter.id);
    }
    asking_ = asking;
    scroll_ = scroller(content, this);
    area_->addWidget(scroll_);
    addCells(keep);
    // More cells are made as the reader nears the end of those made.
    QScrollBar* bar = scroll_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &LettersTab::fillView);
    connect(bar, &QScrollBar::rangeChanged, this, &LettersTab::fillView);
}

void LettersTab::fillView() {
    if (!scroll_ || built_ >= model_.letters().size()) return;
    QScrollBar* bar = scroll_->verticalScrollBar();
    if (bar->maximum() - bar->value() <= scroll_->viewport()->height()) addCells(kBatch);
}

void LettersTab::addCells(int count) {
    const QList<Reminder>& letters = model_.letters();
    const int end = std::min<int>(letters.size(), built_ + count);
    QWidget* content = grid_->parentWidget();
    // The stretch row moves below the new cells.
    grid_->setRowStretch((built_ + 1) / 2, 0);
    for (int index = built_; index < end; ++index) {
        const Reminder& letter = letters[index];
        auto* cell = new LetterCell(letter, content);
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 6, 0, 0);  // room for the stamp above the card
        column->setSpacing(4);
        QImage stamp;
        if (letter.stamp) {
            if (auto found = Stamp::find(*letter.stamp)) stamp = StampArt::image(*found, 34, true);
        }
        column->addWidget(new CardButton(letter, stamp, cell));
        if (letter.reply) {
            auto* reply = new Text("↳ " + *letter.reply, 11, QFont::Normal, Palette::muted(), cell);
            reply->setMaxLines(2);
            column->addWidget(reply);
        }
        auto* footerRow = new QHBoxLayout;
        auto* date = new Text(footer(letter), 11, QFont::Normal, Palette::muted(), cell);
        date->setMaxLines(1);
        footerRow->addWidget(date, 1);
        const QUuid id = letter.id;
        auto* trash = new TrashConfirm([id] { ReminderStore::shared().remove(id); }, cell);
        trash->setAsking(asking_.value(id));
        connect(trash, &TrashConfirm::askingChanged, this,
                [this, id](bool on) { asking_[id] = on; });
        footerRow->addWidget(trash);
        column->addLayout(footerRow);
        column->addStretch(1);
        grid_->addWidget(cell, index / 2, index % 2, Qt::AlignTop);
        if (content->isVisible()) cell->show();
    }
    built_ = end;
    grid_->setRowStretch((built_ + 1) / 2, 1);
}
