/*
 * Shows the savings goals as one of three bodies: the list, the form for a new goal, or the detail
 * of one goal. `selected_` and `creating_` hold what is wanted, `body_` and `shown_` what is on
 * screen, and rebuild() brings the second pair in line with the first. The user's edits go to the
 * GoalStore, whose `changed` signal leads back to rebuild() inside the very call that made the
 * edit. The form and the detail therefore have to reckon with a rebuild while their own handlers
 * are running.
 */
#include "keepsakes/GoalsScreen.h"

#include "games/GameStore.h"
#include "keepsakes/GoalAmount.h"
#include "keepsakes/GoalStore.h"
#include "keepsakes/KeepsakeLook.h"
#include "keepsakes/ProgressBar.h"
#include "platform/Lang.h"
#include "stage/AppIcon.h"
#include "stage/GoalIcon.h"
#include "stage/PanelKit.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace KeepsakeLook;

namespace {

// The entries are newest first, so this many from the front are the latest ones.
constexpr int kHistoryRows = 8;
// Set before a withdrawal's absolute amount, so that the sign does not depend on how the locale
// writes negative money.
const QString kMinus = QStringLiteral("\u2212");

QVBoxLayout* cardColumn(Card* card, int inset, int spacing) {
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(spacing);
    return column;
}

Text* line(const QString& text, double size, QFont::Weight weight, const DynamicColor& color,
           QWidget* parent) {
    auto* t = new Text(text, size, weight, color, parent);
    t->setSingleLine(true);
    return t;
}

// A goal's card in the list: the whole card is one button.
class GoalCard : public QAbstractButton {
  public:
    GoalCard(const Goal& goal, QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_TranslucentBackground);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(14, 14, 14, 14);
        column->setSpacing(6);
        auto* top = new QHBoxLayout;
        top->setSpacing(8);
        auto* icon = new GoalIcon(goal.emoji, 30, this);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        top->addWidget(icon);
        top->addWidget(line(goal.title, 15, QFont::DemiBold, Palette::ink(), this));
        top->addStretch(1);
        top->addWidget(line(GoalsScreen::percent(goal.progress()), 13, QFont::DemiBold,
                            Palette::accent(), this));
        column->addLayout(top);
        column->addWidget(new ProgressBar(goal.progress(), 8, this));
        column->addWidget(line(T("%@ / %@ · %@ kaldı", GoalStore::money(goal.saved()),
                                 GoalStore::money(goal.target), GoalStore::money(goal.remaining())),
                               12, QFont::Normal, Palette::muted(), this));
        // Makes the whole card one target for the mouse. This has to run after the last child is
        // added, since findChildren() sees only those that exist.
        for (QWidget* child : findChildren<QWidget*>()) {
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Dims only the card's own background; the children paint themselves at full strength.
        if (isDown()) p.setOpacity(0.85);
        paintCard(p, QRectF(rect()), this);
    }
};

// An emoji choice of the new-goal form.
class EmojiButton : public QAbstractButton {
  public:
    EmojiButton(const QString& emoji, QWidget* parent) : QAbstractButton(parent), emoji_(emoji) {
        setFixedSize(34, 34);
        setCheckable(true);
        // Exclusive among buttons of the same parent, so all the choices have to be children of
        // one form.
        setAutoExclusive(true);
        setCursor(Qt::PointingHandCursor);
        setToolTip(emoji);
    }
    const QString& emoji() const { return emoji_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            QPainterPath back;
            back.addRoundedRect(QRectF(rect()), 8, 8);
            p.fillPath(back, Palette::accentSoft().on(this));
        }
        GoalIcon::paint(p, QRectF(4, 4, 26, 26), emoji_, Palette::accent().on(this));
    }

  private:
    QString emoji_;
};

// The form for a new goal: an emoji, a title and a target.
class NewGoalForm : public QWidget {
  public:
    NewGoalForm(std::function<void()> done, QWidget* parent)
        : QWidget(parent), done_(std::move(done)) {
        setObjectName("newGoalForm");
        setAttribute(Qt::WA_TranslucentBackground);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        column->addWidget(line(T("Yeni hedef"), 20, QFont::Bold, Palette::ink(), this));
        auto* emojis = new QHBoxLayout;
        emojis->setSpacing(6);
        for (const QString& emoji : GoalStore::emojis()) {
            auto* button = new EmojiButton(emoji, this);
            // `emoji_` starts as the first emoji, so one choice is checked before the user touches
            // anything. setChecked() does not emit `clicked`, so the field changes only by a
            // click.
            button->setChecked(emoji == emoji_);
            connect(button, &QAbstractButton::clicked, this, [this, emoji] { emoji_ = emoji; });
            emojis->addWidget(button);
        }
        emojis->addStretch(1);
        column->addLayout(emojis);
        title_ = new Field(T("Adı (ör. Tatil kasası)"), this);
        title_->setObjectName("title");
        target_ = new Field(T("Hedef tutar (%@)", GoalStore::currencySymbol()), this);
        target_->setObjectName("target");
        column->addWidget(title_);
        column->addWidget(target_);
        create_ = new Capsule(T("Hedefi kur"),
                              {.fontSize = 13,
                               .whiteText = true,
                               .fill = &Palette::accent(),
                               .hInset = 16,
                               .height = 32},
                              this);
        create_->setObjectName("create");
        create_->setEnabled(false);
        column->addWidget(create_, 0, Qt::AlignLeft);
        // Runs on each edit of either field, as the two decide together.
        const auto check = [this] {
            create_->setEnabled(GoalsScreen::canCreate(title_->text(), target_->text()));
        };
        connect(title_, &QLineEdit::textChanged, this, check);
        connect(target_, &QLineEdit::textChanged, this, check);
        connect(create_, &QAbstractButton::clicked, this, [this] {
            // The store's `changed` arrives inside create(), while the screen still counts as
            // creating, so rebuild() leaves this form alone. `done_` then ends that state, and
            // only then is the form replaced.
            GoalStore::shared().create(emoji_, title_->text(), GoalAmount::parse(target_->text()));
            if (done_) done_();
        });
    }

  private:
    std::function<void()> done_;
    QString emoji_ = GoalStore::emojis().first();
    Field* title_;
    Field* target_;
    Capsule* create_;
};

// One goal: its progress, the amount row, the newest entries and delete.
// The amount typed and an armed delete survive the goal's updates.
class GoalDetail : public QWidget {
  public:
    // Splits the view into two kinds of parts: `shown_` and `history_` are emptied and refilled by
    // setGoal(), while the amount field and the delete button are made once here. That is how
    // typed text and an armed delete outlast an update.
    GoalDetail(const Goal& goal, Side side, std::function<void()> deleted, QWidget* parent)
        : QWidget(parent), goal_(goal), side_(side), deleted_(std::move(deleted)) {
        setObjectName("goalDetail");
        setAttribute(Qt::WA_TranslucentBackground);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(14);
        shown_ = new QWidget(this);
        shownColumn_ = new QVBoxLayout(shown_);
        shownColumn_->setContentsMargins(0, 0, 0, 0);
        shownColumn_->setSpacing(14);
        column->addWidget(shown_);

        auto* amountRow = new QHBoxLayout;
        amountRow->setSpacing(8);
        amount_ = new Field(T("Tutar (%@)", GoalStore::currencySymbol()), this);
        amount_->setObjectName("amount");
        amount_->setFixedWidth(140);
        // Return means a deposit; a withdrawal needs its own button.
        connect(amount_, &QLineEdit::returnPressed, this, [this] { commit(1); });
        amountRow->addWidget(amount_);
        amountRow->addWidget(button(T("+ Ekle"), true, [this] { commit(1); }));
        amountRow->addWidget(button(T("− Çıkar"), false, [this] { commit(-1); }));
        amountRow->addStretch(1);
        column->addLayout(amountRow);

        history_ = new QWidget(this);
        historyColumn_ = new QVBoxLayout(history_);
        historyColumn_->setContentsMargins(0, 0, 0, 0);
        column->addWidget(history_);

        delete_ = new Capsule(T("Hedefi sil"),
                              {.fontSize = 12,
                               .weight = QFont::Normal,
                               .text = &Palette::muted(),
                               .hInset = 0,
                               .height = 20},
                              this);
        delete_->setObjectName("delete");
        connect(delete_, &QAbstractButton::clicked, this, [this] {
            // The first click only arms the button and changes its look and title; the second one
            // deletes. Nothing disarms it while this widget lives.
            if (!confirmDelete_) {
                confirmDelete_ = true;
                Capsule::Style style = delete_->style();
                style.text = &Palette::accent();
                delete_->setStyle(style);
                delete_->setTitle(T("Emin misin? Hedefi sil"));
                return;
            }
            GoalStore::shared().remove(goal_.id);
            // The screen's selection still names the removed goal; the callback resets it.
            if (deleted_) deleted_();
        });
        column->addWidget(delete_, 0, Qt::AlignLeft);
        // Comes last, as it fills the columns made above.
        setGoal(goal);
    }

    const QUuid& goalID() const { return goal_.id; }

    // Called by the constructor and again by rebuild() when the same goal stays open. Refills the
    // header, the progress card and the history from the goal passed in.
    void setGoal(const Goal& goal) {
        goal_ = goal;
        clear(shownColumn_);
        auto* header = new QHBoxLayout;
        header->setSpacing(8);
        header->addWidget(new GoalIcon(goal.emoji, 38, shown_));
        header->addWidget(line(goal.title, 20, QFont::Bold, Palette::ink(), shown_));
        header->addStretch(1);
        header->addWidget(line(GoalsScreen::percent(goal.progress()), 18, QFont::Bold,
                               Palette::accent(), shown_));
        shownColumn_->addLayout(header);

        auto* progress = new Card(shown_);
        auto* inside = cardColumn(progress, 14, 6);
        inside->addWidget(new ProgressBar(goal.progress(), 12, progress));
        auto* sums = new QHBoxLayout;
        sums->addWidget(line(T("%@ biriktirdiniz", GoalStore::money(goal.saved())), 13,
                             QFont::DemiBold, Palette::ink(), progress));
        sums->addStretch(1);
        sums->addWidget(line(T("Hedef %@", GoalStore::money(goal.target)), 13, QFont::Normal,
                             Palette::muted(), progress));
        inside->addLayout(sums);
        // progress() is capped at 1, so this also holds for a goal saved beyond its target.
        inside->addWidget(line(goal.progress() >= 1
                                   ? T("Tamamlandı 🎉")
                                   : T("%@ kaldı", GoalStore::money(goal.remaining())),
                               12, QFont::Normal, Palette::muted(), progress));
        shownColumn_->addWidget(progress);

        clear(historyColumn_);
        // Hidden when empty, so that the column leaves no gap for it.
        history_->setVisible(!goal.entries.isEmpty());
        if (goal.entries.isEmpty()) return;
        auto* card = new Card(history_);
        card->setObjectName("history");
        auto* rows = cardColumn(card, 12, 6);
        // mid() stops at the end of a shorter list: 3 entries give 3 rows, 12 give 8.
        for (const Goal::Entry& entry : goal.entries.mid(0, kHistoryRows)) {
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            row->addWidget(new PanelKit::Dot(sideColor(entry.side, this), card));
            row->addWidget(line(GameStore::name(entry.side, side_), 12, QFont::DemiBold,
                                Palette::ink(), card));
            // Signed amounts are shown as they stand.
            const bool deposit = entry.amount >= 0;
            // An entry of -50 reads as the minus sign followed by money(50).
            row->addWidget(line(deposit ? "+" + GoalStore::money(entry.amount)
                                        : kMinus + GoalStore::money(std::abs(entry.amount)),
                                12, QFont::Normal, deposit ? Palette::ink() : Palette::muted(),
                                card));
            row->addStretch(1);
            row->addWidget(line(when(entry.date), 11, QFont::Normal, Palette::muted(), card));
            rows->addLayout(row);
        }
        historyColumn_->addWidget(card);
    }

  private:
    // `filled` picks more than the look: it also gives the object name, so a third button made
    // here would share one of the two names.
    Capsule* button(const QString& title, bool filled, std::function<void()> action) {
        auto* b = new Capsule(title,
                              {.fontSize = 13,
                               .text = &Palette::accent(),
                               .whiteText = filled,
                               .fill = filled ? &Palette::accent() : &Palette::accentSoft(),
                               .hInset = 14,
                               .height = 30},
                              this);
        b->setObjectName(filled ? "deposit" : "withdraw");
        connect(b, &QAbstractButton::clicked, this, std::move(action));
        return b;
    }

    // Books the typed amount with a sign; a text that is not above 0 stays.
    void commit(double sign) {
        // `sign` is 1 or -1: a typed 50 with -1 is booked as -50. Text that does not parse reads
        // as 0 and ends at the next line.
        const double value = GoalAmount::parse(amount_->text());
        if (!(value > 0)) return;
        // add() emits `changed` and may announce before it returns, and either can lead to this
        // detail being replaced. The guarded pointer is on the stack, so the field can be tested
        // without touching `this`.
        QPointer<Field> field(amount_);
        GoalStore::shared().add(value * sign, goal_.id, side_);
        if (field) field->clear();
    }

    Goal goal_;
    Side side_;
    std::function<void()> deleted_;
    bool confirmDelete_ = false;
    QWidget* shown_;
    QVBoxLayout* shownColumn_;
    Field* amount_;
    QWidget* history_;
    QVBoxLayout* historyColumn_;
    Capsule* delete_;
};

// Gives a copy, so the result stays valid when the store's list changes; no value when the goal
// has been removed.
std::optional<Goal> goalWith(const QUuid& id) {
    for (const Goal& goal : GoalStore::shared().goals()) {
        if (goal.id == id) return goal;
    }
    return std::nullopt;
}

}  // namespace

GoalsScreen::GoalsScreen(Side side, QWidget* parent) : QWidget(parent), side_(side) {
    setAttribute(Qt::WA_TranslucentBackground);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(16);
    // Local edits and lists from the partner both arrive here.
    connect(&GoalStore::shared(), &GoalStore::changed, this, &GoalsScreen::rebuild);
    rebuild();
}

// With no id this drops the selection, and the scroll position is left alone.
void GoalsScreen::select(const std::optional<QUuid>& id) {
    selected_ = id;
    rebuild();
    if (id) revealTop();
}

void GoalsScreen::setCreating(bool creating) {
    creating_ = creating;
    rebuild();
    if (creating) revealTop();
}

// When the screen sits in a scroll area further up, a body opened from a low row could start out
// of view. This moves the nearest such area just enough to show the screen's top.
void GoalsScreen::revealTop() {
    // Queued behind the layout requests the new body posted.
    QMetaObject::invokeMethod(
        this,
        [this] {
            for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
                auto* area = qobject_cast<QScrollArea*>(w);
                if (!area || !area->widget()) continue;
                // Collects the widgets from this one outward to the area's content. Their layouts
                // are then activated in that order, inner before outer, so that the position and
                // height read below belong to the new body.
                QList<QWidget*> chain;
                for (QWidget* c = this; c && c != area->widget(); c = c->parentWidget()) chain << c;
                chain << area->widget();
                for (QWidget* c : chain)
                    if (c->layout()) c->layout()->activate();
                const QPoint top = mapTo(area->widget(), QPoint(0, 0));
                const int viewport = area->viewport()->height();
                // Its top in view, and as much of it below as the view holds.
                QScrollBar* bar = area->verticalScrollBar();
                // Only as much as fits is asked for. With top 100, height 900 and a viewport of
                // 500, bottom is 600, and from 0 the bar moves to 100, the top edge flush; a
                // height of 300 gives 400 and no scrolling.
                const int bottom = top.y() + std::min(height(), viewport);
                if (top.y() < bar->value())
                    bar->setValue(top.y());
                else if (bottom > bar->value() + viewport)
                    bar->setValue(bottom - viewport);
                return;
            }
        },
        Qt::QueuedConnection);
}

bool GoalsScreen::canCreate(const QString& title, const QString& target) {
    bool blank = true;
    for (QChar c : title) {
        // White space other than line breaks: spaces, tabs and the other space separators.
        const bool space = c == '\t' || c.category() == QChar::Separator_Space;
        if (!space) blank = false;
    }
    // True means create() will accept the same input: a title that is not blank keeps something
    // after trimming, and parse() gives finite numbers only.
    return !blank && GoalAmount::parse(target) > 0;
}

QString GoalsScreen::percent(double progress) {
    // Truncated, not rounded: 0.996 shows 99, so 100 appears only once the target is met.
    return T("%%%@", QString::number(qint64(std::trunc(progress * 100))));
}

void GoalsScreen::rebuild() {
    // Creating outranks a selection. A selected goal that is no longer in the store gives no
    // value, and the code below then falls through to the list.
    const std::optional<Goal> goal = selected_ && !creating_ ? goalWith(*selected_) : std::nullopt;
    if (body_) {
        // The open form keeps its fields while the goals change beneath it,
        // and the same detail keeps what is typed in it, showing the goal anew.
        if (creating_ && shown_ == Shown::form) return;
        if (goal && shown_ == Shown::detail) {
            // `shown_` is set together with `body_`, which is what makes this cast valid; a new
            // kind of body has to keep the two in step.
            auto* detail = static_cast<GoalDetail*>(body_.data());
            // Another goal gets a new widget, so an amount typed for one goal cannot be booked on
            // the next.
            if (detail->goalID() == goal->id) {
                detail->setGoal(*goal);
                return;
            }
        }
    }
    // Any other case starts afresh, with the back button and the stretch removed along with the
    // body.
    clear(column_);

    if (selected_ || creating_) {
        auto* back = new Capsule(T("Hedeflerimiz"),
                                 {.fontSize = 13,
                                  .weight = QFont::Normal,
                                  .hInset = 0,
                                  .height = 20,
                                  .symbol = "chevron.left",
                                  .symbolSize = 12},
                                 this);
        back->setObjectName("back");
        // Clears both reasons for leaving the list, so one handler serves the form and the detail.
        connect(back, &QAbstractButton::clicked, this, [this] {
            selected_.reset();
            creating_ = false;
            rebuild();
        });
        column_->addWidget(back, 0, Qt::AlignLeft);
    }
    if (creating_) {
        body_ = new NewGoalForm([this] { setCreating(false); }, this);
        shown_ = Shown::form;
    } else if (goal) {
        body_ = new GoalDetail(
            *goal, side_, [this] { select(std::nullopt); }, this);
        shown_ = Shown::detail;
    } else {
        auto* list = new QWidget(this);
        list->setObjectName("goalList");
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(12);
        auto* header = new QHBoxLayout;
        header->setSpacing(8);
        header->addWidget(new AppIcon("nav_goals", 34, list));
        auto* titles = new QVBoxLayout;
        titles->setSpacing(1);
        titles->addWidget(line(T("Hedeflerimiz"), 20, QFont::Bold, Palette::ink(), list));
        titles->addWidget(
            new Text(T("Ortak kumbaralar. Bankaya bağlanmaz, ikiniz de elle eklersiniz."), 12,
                     QFont::Normal, Palette::muted(), list));
        header->addLayout(titles, 1);
        rows->addLayout(header);
        for (const Goal& g : GoalStore::shared().goals()) {
            auto* card = new GoalCard(g, list);
            // The id is captured instead of the goal, because the list may change before the
            // click; select() looks it up again.
            const QUuid id = g.id;
            connect(card, &QAbstractButton::clicked, this, [this, id] { select(id); });
            rows->addWidget(card);
        }
        auto* add = new Capsule(T("Yeni hedef"),
                                {.fontSize = 13,
                                 .fill = &Palette::accentSoft(),
                                 .hInset = 16,
                                 .height = 34,
                                 .symbol = "plus",
                                 .symbolSize = 13},
                                list);
        add->setObjectName("newGoal");
        connect(add, &QAbstractButton::clicked, this, [this] { setCreating(true); });
        rows->addWidget(add, 0, Qt::AlignLeft);
        body_ = list;
        shown_ = Shown::list;
    }
    column_->addWidget(body_);
    // The stretch takes up spare height, so the body stays at the top.
    column_->addStretch(1);
}
