/*
 * Lays the kept letters out two to a row in a scrolled column whose rows are made on demand. The
 * letters come from BoxModel; LazyColumn gets callbacks for the row count, a row's height, its
 * widget and whether a made row still matches. Heights are measured on cells that are not shown
 * and cached by column width, so a row needs no widget to have a height. A model change refreshes
 * the rows from the first changed letter on; the view is rebuilt only when the list turns empty or
 * stops being so. Cells hold copies of their letters and delete by id through ReminderStore.
 */
#include "keepsakes/LettersTab.h"

#include "keepsakes/BoxEmpty.h"
#include "keepsakes/BoxModel.h"
#include "keepsakes/KeepsakeLook.h"
#include "keepsakes/KeepsakeReplay.h"
#include "keepsakes/LetterCards.h"
#include "keepsakes/StampArt.h"
#include "keepsakes/TrashConfirm.h"
#include "notes/PinBoard.h"
#include "notes/ReminderStore.h"
#include "notes/Stamp.h"
#include "platform/Lang.h"
#include "platform/Services.h"
#include "stage/LazyColumn.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

using namespace KeepsakeLook;

namespace {

constexpr double kStampTilt = 0.13962634015954636;  // 8 degrees
// The grid: its margins, the gap between its two columns and between rows.
constexpr int kTop = 6, kRight = 12, kBottom = 6, kColumnGap = 14, kRowGap = 16;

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
        // Rounded up, so the cell is never shorter than the card's proportions ask. paintEvent
        // takes its rectangle from the same formula.
        return int(std::ceil(width * size.height() / size.width()));
    }
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }
    // Lets the layout shrink a cell below the 200 of sizeHint, down to the size of its stamp.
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
        // A cell 180 points wide on a screen of ratio 2 asks for 180 * 4 = 720 pixels at 4 per
        // point, then draws them into 180 points. The cache is keyed by that pixel width, so a
        // resized cell gets a newly rendered card.
        const QImage card =
            LetterCards::shared().card(letter_, int(std::ceil(width() * ratio)), ratio);
        if (!card.isNull()) {
            const QRectF r(0, 0, width(), heightForWidth(width()));
            p.save();
            // The origin moves to the card's middle, so the rotation turns it about its centre and
            // not its corner; the image is then drawn from minus half its size.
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

// A letter's cell: its card, the reply if there is one, the footer with
// the date and the trash button. A secondary click opens the letter's menu.
class LetterCell : public QWidget {
  public:
    LetterCell(const Reminder& letter, QWidget* parent = nullptr)
        : QWidget(parent), letter_(letter) {
        setAttribute(Qt::WA_TranslucentBackground);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 6, 0, 0);  // room for the stamp above the card
        column->setSpacing(4);
        QImage stamp;
        if (letter.stamp) {
            if (auto found = Stamp::find(*letter.stamp)) stamp = StampArt::image(*found, 34, true);
        }
        column->addWidget(new CardButton(letter, stamp, this));
        if (letter.reply) {
            reply_ = new Text("↳ " + *letter.reply, 11, QFont::Normal, Palette::muted(), this);
            reply_->setMaxLines(2);
            column->addWidget(reply_);
        }
        auto* footerRow = new QHBoxLayout;
        auto* date =
            new Text(LettersTab::footer(letter), 11, QFont::Normal, Palette::muted(), this);
        date->setMaxLines(1);
        footerRow->addWidget(date, 1);
        const QUuid id = letter.id;
        // Holds the id by value and not the cell, so the removal doesn't depend on the cell still
        // being there.
        trash_ = new TrashConfirm([id] { ReminderStore::shared().remove(id); }, this);
        footerRow->addWidget(trash_);
        column->addLayout(footerRow);
        column->addStretch(1);
    }

    const Reminder& letter() const { return letter_; }
    TrashConfirm* trash() const { return trash_; }
    // For measuring: the cell as tall as it is with this reply.
    void setReply(const QString& reply) {
        // Without a reply at construction there is no label to fill, so a cell meant for measuring
        // has to be built with a placeholder reply.
        if (!reply_) return;
        reply_->setText("↳ " + reply);
        // The layout may still hold the height worked out for the previous reply; this makes the
        // next heightForWidth count anew.
        layout()->invalidate();
    }

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu* menu = LettersTab::menuFor(letter_, this);
        // popup returns at once, so the menu can't live on the stack; it frees itself when it
        // closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }

  private:
    Reminder letter_;
    Text* reply_ = nullptr;
    TrashConfirm* trash_ = nullptr;
};

// One row of the grid: one or two cells side by side, each as tall as it
// needs, at the top of the row.
class CellPair : public QWidget {
  public:
    explicit CellPair(QWidget* parent = nullptr) : QWidget(parent) {
        setAttribute(Qt::WA_TranslucentBackground);
        grid_ = new QGridLayout(this);
        grid_->setContentsMargins(0, 0, 0, 0);
        grid_->setHorizontalSpacing(kColumnGap);
        // Equal stretches split the row the way columnWidths computes it; change one and the
        // measured heights no longer fit the cells.
        grid_->setColumnStretch(0, 1);
        grid_->setColumnStretch(1, 1);
    }
    void add(LetterCell* cell) {
        // The number of cells so far is the next column, so the order of the calls is the order in
        // the row. makeRow adds two at most.
        grid_->addWidget(cell, 0, int(cells_.size()), Qt::AlignTop);
        cells_.append(cell);
    }
    const QList<LetterCell*>& cells() const { return cells_; }

  private:
    QGridLayout* grid_;
    QList<LetterCell*> cells_;
};

// The two columns' widths in a row `width` wide: the first takes the odd
// pixel, as the grid shares out equal stretches.
std::pair<int, int> columnWidths(int width) {
    // A row 377 wide leaves 363 after the gap of 14, shared as 182 and 181. A row narrower than
    // the gap gives 0 and 0, which cellHeight raises to 1.
    const int both = std::max(width - kColumnGap, 0);
    return {(both + 1) / 2, both / 2};
}

}  // namespace

LettersTab::LettersTab(BoxModel& model, QWidget* parent)
    : QWidget(parent), model_(model), live_(&model) {
    setAttribute(Qt::WA_TranslucentBackground);
    area_ = new QVBoxLayout(this);
    area_->setContentsMargins(0, 0, 0, 0);
    connect(&model_, &BoxModel::lettersChanged, this, &LettersTab::lettersChanged);
    rebuild();
}

LettersTab::~LettersTab() = default;

// Returned by reference so that it can be assigned through. The menu reads it when its action is
// triggered, so a hook set after the menu was built still counts, and an unset one does nothing.
std::function<void(const QString&, const QString&)>& LettersTab::reportHook() {
    return Services::get<Hooks>().report;
}

// The menu is a child of the given parent. Its actions hold the letter, or just its id, by value
// and don't reach back into the cell.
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

int LettersTab::madeCells() const {
    if (!rows_) return 0;
    int cells = 0;
    for (int row = 0; row < rows_->count(); ++row) {
        // Rows without a widget are passed over, and a last row with a single letter counts as one
        // cell.
        if (auto* pair = static_cast<CellPair*>(rows_->made(row))) cells += pair->cells().size();
    }
    return cells;
}

void LettersTab::rebuild() {
    clear(area_);
    // A null rows_ marks the empty state, which lettersChanged and madeCells test, so it is reset
    // before the empty case returns.
    scroll_ = nullptr;
    rows_ = nullptr;
    if (model_.letters().isEmpty()) {
        area_->addWidget(new BoxEmpty(
            "nav_memories", T("Gelen ve biten mektuplar kaybolmaz, burada birikir."), this));
        return;
    }
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, kTop, kRight, kBottom);
    column->setSpacing(0);
    // The count rounds up: five letters give (5 + 1) / 2 = 3 rows, the last with one cell.
    rows_ = new LazyColumn(
        {.count = [this] { return live_ ? int((model_.letters().size() + 1) / 2) : 0; },
         .height = [this](int row, int width) { return rowHeight(row, width); },
         .make = [this](int row) { return makeRow(row); },
         .current =
             [this](int row, QWidget* made) {
                 if (!live_) return false;
                 const QList<Reminder>& letters = model_.letters();
                 const QList<LetterCell*>& cells = static_cast<CellPair*>(made)->cells();
                 const qsizetype first = 2 * qsizetype(row);
                 // Row 2 starts at letter 4. With five letters it shows 1; once there are six it
                 // should show 2, so the made row no longer matches. If the list has shrunk to
                 // four or fewer, the result is 0 or less and no row with cells matches.
                 const qsizetype shown = std::min<qsizetype>(2, letters.size() - first);
                 if (cells.size() != shown) return false;
                 for (qsizetype i = 0; i < shown; ++i) {
                     if (!(cells[i]->letter() == letters[first + i])) return false;
                 }
                 return true;
             }},
        kRowGap);
    column->addWidget(rows_);
    column->addStretch(1);
    scroll_ = scroller(content, this);
    area_->addWidget(scroll_);
    rows_->follow(scroll_);
}

void LettersTab::lettersChanged() {
    // A null rows_ means the empty note is on show, so the two sides differ just when the list has
    // become empty or got its first letters.
    if (model_.letters().isEmpty() != !rows_) {
        rebuild();
        return;
    }
    // Halving the letter's index gives its row: a change from letter 5 on refreshes from row 2,
    // which letters 4 and 5 share.
    if (rows_) rows_->refresh(int(model_.lettersChangedFrom() / 2));
}

// Works from the cache where it can. A letter without a reply takes the plain height of its width;
// one with a reply is looked up by id, and the stored text must match too, so a changed reply is
// measured again and replaces its old entry.
int LettersTab::cellHeight(const Reminder& letter, int width) {
    width = std::max(width, 1);
    auto at = measured_.find(width);
    if (at == measured_.end()) {
        // The two columns differ by a pixel at most; a resize makes a new pair.
        if (measured_.size() >= 4) measured_.clear();
        // A blank letter will do: the text is painted inside the card, whose height follows from
        // the width alone.
        LetterCell plain(Reminder{.kind = Reminder::Kind::partner, .text = " ", .delivered = true});
        at = measured_.insert(width, {plain.heightForWidth(width), {}});
    }
    if (!letter.reply) return at->plain;
    const auto known = at->replies.constFind(letter.id);
    if (known != at->replies.cend() && known->first == *letter.reply) return known->second;
    // One hidden cell measures the replies in turn. Its blank reply makes the constructor create
    // the label that setReply fills.
    if (!measure_)
        measure_ = std::make_unique<LetterCell>(Reminder{
            .kind = Reminder::Kind::partner, .text = " ", .delivered = true, .reply = " "});
    auto* cell = static_cast<LetterCell*>(measure_.get());
    cell->setReply(*letter.reply);
    const int height = cell->heightForWidth(width);
    at->replies.insert(letter.id, {*letter.reply, height});
    return height;
}

// Gives 0 for a row past the end. Each letter is measured at its own column's width, since a
// single pixel can decide whether a reply wraps to a second line.
int LettersTab::rowHeight(int row, int width) {
    if (!live_) return 0;
    const QList<Reminder>& letters = model_.letters();
    const auto [left, right] = columnWidths(width);
    const qsizetype first = 2 * qsizetype(row);
    int height = first < letters.size() ? cellHeight(letters[first], left) : 0;
    if (first + 1 < letters.size())
        height = std::max(height, cellHeight(letters[first + 1], right));
    return height;
}

QWidget* LettersTab::makeRow(int row) {
    if (!live_) return nullptr;
    const QList<Reminder>& letters = model_.letters();
    auto* pair = new CellPair;
    for (qsizetype index = 2 * qsizetype(row);
         index < std::min<qsizetype>(letters.size(), 2 * qsizetype(row) + 2); ++index) {
        auto* cell = new LetterCell(letters[index], pair);
        const QUuid id = letters[index].id;
        // Restored before the signal is connected, so restoring doesn't run the handler. The
        // handler keeps just the ids that are asking; a missing id reads as false. A row dropped
        // while scrolling thus comes back with its question still open.
        cell->trash()->setAsking(asking_.value(id));
        connect(cell->trash(), &TrashConfirm::askingChanged, this, [this, id](bool on) {
            if (on)
                asking_.insert(id, true);
            else
                asking_.remove(id);
        });
        pair->add(cell);
    }
    return pair;
}
