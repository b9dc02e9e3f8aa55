/*
 * Guards an action behind a second click by swapping three buttons within one row. The trash
 * button switches to the question, cancel switches back, and confirm runs the action first and
 * then switches back. All of these go through `setAsking`, which keeps the flag, the visible
 * buttons and the signal in step.
 */
#include "keepsakes/TrashConfirm.h"

#include "keepsakes/KeepsakeLook.h"
#include "platform/Lang.h"

#include <QHBoxLayout>
#include <QPointer>

using namespace KeepsakeLook;

TrashConfirm::TrashConfirm(std::function<void()> action, QWidget* parent)
    : QWidget(parent), action_(std::move(action)) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    trash_ = new SymbolButton("trash", 12, 24, Palette::muted(), this);
    trash_->setToolTip(T("Sil"));
    confirm_ = new Capsule(T("Sil"),
                           {.fontSize = 11,
                            .weight = QFont::Bold,
                            .whiteText = true,
                            .fixedFill = QColor::fromRgbF(1, 0.23f, 0.19f, 0.85f),
                            .hInset = 9,
                            .height = 22},
                           this);
    cancel_ = new Capsule(T("Vazgeç"),
                          {.fontSize = 11,
                           .weight = QFont::Normal,
                           .text = &Palette::muted(),
                           .hInset = 2,
                           .height = 22},
                          this);
    row->addWidget(trash_);
    row->addWidget(confirm_);
    row->addWidget(cancel_);
    // Hidden by hand to match asking_, which starts as false: setAsking(false) would return early
    // here.
    confirm_->hide();
    cancel_->hide();

    connect(trash_, &QAbstractButton::clicked, this, [this] { setAsking(true); });
    connect(confirm_, &QAbstractButton::clicked, this, [this] {
        // The action may rebuild the row this button sits in.
        QPointer<TrashConfirm> self(this);
        // The action runs while `asking` still returns true. If it destroys this widget, `self`
        // becomes null and the members are not touched afterwards.
        if (action_) action_();
        if (self) setAsking(false);
    });
    connect(cancel_, &QAbstractButton::clicked, this, [this] { setAsking(false); });
}

void TrashConfirm::setAsking(bool asking) {
    // A repeated call emits nothing. The flag and the buttons change before the signal, so its
    // receivers see the new state.
    if (asking == asking_) return;
    asking_ = asking;
    trash_->setVisible(!asking);
    confirm_->setVisible(asking);
    cancel_->setVisible(asking);
    emit askingChanged(asking);
}
