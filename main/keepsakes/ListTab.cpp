/*
 * Shows the shared list with its add field and keeps the rows in step with BoxModel. User actions
 * go to SharedList and don't touch the rows themselves; the model's listChanged signal then runs
 * rebuild, which reuses rows by entry id, makes missing ones and retires the rest. Only the first
 * made_ places of the column are filled, and scrolling near the end raises that number and runs
 * rebuild again. Open trash questions are kept in asking_, outside the rows, so they last when a
 * row is made anew.
 */
#include "keepsakes/ListTab.h"

#include "keepsakes/BoxEmpty.h"
#include "keepsakes/BoxModel.h"
#include "keepsakes/KeepsakeLook.h"
#include "keepsakes/TrashConfirm.h"
#include "notes/SharedList.h"
#include "platform/DataFile.h"
#include "platform/Lang.h"
#include "platform/Log.h"
#include "platform/OnDisk.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

using namespace KeepsakeLook;

namespace {

// Strips just these two characters, so other white space stays. A tab, a space, "süt" and a space
// give start 2 and end 5, hence the three letters; a text of blanks alone ends with start equal to
// end and gives an empty string.
QString trimSpacesAndTabs(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.mid(start, end - start);
}

}  // namespace

// One entry: its tick, text, who added it and a trash button that asks
// once more. An edit of the entry updates the row in place.
class ListRow : public Card {
  public:
    // The row writes its trash question straight into the given hash, which therefore has to
    // outlive the row.
    ListRow(const ListItem& item, QHash<QUuid, bool>& asking, QWidget* parent)
        : Card(parent), id_(item.id) {
        setFixedHeight(44);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(12, 0, 12, 0);
        line->setSpacing(10);
        tick_ = new SymbolButton("circle", 18, 24, Palette::muted(), this);
        // Reads item_ at the click and not at construction, so the tick toggles the state last set
        // on the row.
        connect(tick_, &QAbstractButton::clicked, this,
                [this] { SharedList::shared().setDone(id_, !item_.done); });
        text_ = new Text(item.text, 14, QFont::Normal, Palette::ink(), this);
        text_->setMaxLines(1);
        // The two badge words are the same in every language.
        Capsule::Style badgeStyle{
            .fontSize = 10, .weight = QFont::Bold, .whiteText = true, .hInset = 7, .height = 16};
        if (item.byPartner) {
            badgeStyle.fixedFill = QColor::fromRgbF(0.42f, 0.47f, 0.86f);
        } else {
            badgeStyle.fill = &Palette::accent();
        }
        auto* badge = new Capsule(item.byPartner ? "o" : "sen", badgeStyle, this);
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* trash = new TrashConfirm([id = id_] { SharedList::shared().remove(id); }, this);
        // Set before the connect below, so restoring an open question isn't written back as a
        // change.
        trash->setAsking(asking.value(id_));
        connect(trash, &TrashConfirm::askingChanged, this,
                [&asking, id = id_](bool on) { asking[id] = on; });
        line->addWidget(tick_);
        text_->setAlignment(Qt::AlignVCenter);
        line->addWidget(text_, 1);
        line->addWidget(badge);
        line->addWidget(trash);
        // apply reads item_ and not the argument, so this has to come first.
        item_ = item;
        apply();
    }

    const ListItem& item() const { return item_; }
    void set(const ListItem& item) {
        // An unchanged entry costs no repaint, which matters because rebuild calls this for each
        // row it reuses.
        if (item == item_) return;
        item_ = item;
        apply();
    }

  private:
    void apply() {
        const ListItem& item = item_;
        setObjectName(item.text);
        if (item.done) {
            tick_->setSymbol("checkmark.circle.fill", QColor(52, 199, 89));
        } else {
            tick_->setSymbol("circle", QColor());
        }
        text_->setText(item.text);
        text_->setColor(item.done ? Palette::muted() : Palette::ink());
        text_->setStrikeOut(item.done);
    }

    QUuid id_;
    ListItem item_;
    SymbolButton* tick_;
    Text* text_;
};

ListTab::ListTab(BoxModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* addRow = new QHBoxLayout;
    addRow->setSpacing(8);
    field_ = new Field(T("Listeye ekle (ör. süt, ekmek)"), this);
    addButton_ = new Capsule(
        T("Ekle"),
        {.fontSize = 13, .whiteText = true, .fill = &Palette::accent(), .hInset = 14, .height = 28},
        this);
    // textChanged hasn't fired for the empty field yet, so the starting state is set by hand.
    addButton_->setEnabled(false);
    addRow->addWidget(field_, 1);
    addRow->addWidget(addButton_);
    column->addLayout(addRow);

    area_ = new QVBoxLayout;
    area_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(area_, 1);

    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        addButton_->setEnabled(!trimSpacesAndTabs(text).isEmpty());
    });
    connect(field_, &QLineEdit::returnPressed, this, &ListTab::add);
    connect(addButton_, &QAbstractButton::clicked, this, &ListTab::add);
    connect(&model_, &BoxModel::listChanged, this, &ListTab::rebuild);
    rebuild();
}

void ListTab::add() {
    // Checked here again because Return in the field calls this even while the button is disabled.
    const QString text = trimSpacesAndTabs(field_->text());
    if (text.isEmpty()) return;
    SharedList::shared().add(text, false);
    // The field empties once the entry is on the disk; one the disk refused
    // stays typed there (the storage notice says why).
    QPointer<QLineEdit> field(field_);
    // The answer may come after the tab is gone, hence the guarded pointer. The field is cleared
    // only if it still holds the text that was saved, so anything typed in the meantime stays.
    DataFile::whenWritten({SharedList::shared().filePath()}, [field, text](bool saved) {
        if (!saved) return;
        logLine("LIST entry saved");
        if (field && trimSpacesAndTabs(field->text()) == text) field->clear();
    });
}

void ListTab::rebuild() {
    QList<ListItem> open, done;
    for (const ListItem& item : model_.list()) (item.done ? done : open) << item;
    if (open.isEmpty() && done.isEmpty()) {
        clear(area_);
        // A null content_ makes the next rebuild with entries set up the scroll area again. The
        // row maps are emptied with it, so that no pointer to a cleared row is used later.
        content_ = nullptr;
        rowsByID_.clear();
        order_.clear();
        area_->addWidget(new BoxEmpty(
            "tool_list",
            T("Liste boş. Eklediğin şeyler ona da gider; onun ekledikleri yapışkan not olarak "
              "sana gelir."),
            this));
        return;
    }
    if (!content_) {
        clear(area_);
        content_ = new QWidget;
        rows_ = new QVBoxLayout(content_);
        rows_->setContentsMargins(0, 0, 4, 0);
        rows_->setSpacing(6);
        heading_ = new QWidget(content_);
        auto* heading = new QHBoxLayout(heading_);
        heading->setContentsMargins(0, 0, 0, 0);
        doneCount_ = new Text(QString(), 12, QFont::DemiBold, Palette::muted(), heading_);
        doneCount_->setSingleLine(true);
        auto* clearDone = new Capsule(
            T("Temizle"), {.fontSize = 12, .weight = QFont::Normal, .hInset = 2, .height = 20},
            heading_);
        connect(clearDone, &QAbstractButton::clicked, this,
                [] { SharedList::shared().clearDone(); });
        heading->addWidget(doneCount_);
        heading->addStretch(1);
        heading->addWidget(clearDone);
        QScrollArea* area = scroller(content_, this);
        area_->addWidget(area);
        // More rows are made as the reader nears the end of those made.
        auto more = [this, area] {
            QScrollBar* bar = area->verticalScrollBar();
            if (made_ >= slots_) return;
            // With a maximum of 1000 and a viewport 400 high, nothing happens at value 500, as 500
            // remain; at 650 only 350 remain and a batch is added. The longer column changes the
            // range, which runs this again until more than a viewport remains below or all places
            // are made.
            if (bar->maximum() - bar->value() > area->viewport()->height()) return;
            made_ += kBatch;
            rebuild();
        };
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, more);
        connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, more);
    }

    // Rows are kept by entry and only edited; the column is put in order again.
    QHash<QUuid, ListRow*> kept;
    auto rowFor = [&](const ListItem& item) {
        // take empties the map of the rows in use, so what is left in it at the end is what has to
        // go.
        ListRow* row = rowsByID_.take(item.id);
        if (row) {
            row->set(item);
        } else {
            row = new ListRow(item, asking_, content_);
            // A child added to a parent already on screen stays hidden until it is shown.
            if (content_->isVisible()) row->show();
        }
        kept.insert(item.id, row);
        return row;
    };
    // Only the first rows in reading order are made; the rest wait for the
    // reader to scroll near them.
    slots_ = int(open.size()) + (done.isEmpty() ? 0 : 1 + int(done.size()));
    QList<QWidget*> order;
    for (const ListItem& item : open) {
        if (order.size() >= made_) break;
        order << rowFor(item);
    }
    heading_->setVisible(!done.isEmpty() && order.size() < made_);
    if (!done.isEmpty()) {
        doneCount_->setText(T("Bitenler (%@)", QString::number(done.size())));
        if (order.size() < made_) order << heading_;
        for (const ListItem& item : done) {
            if (order.size() >= made_) break;
            order << rowFor(item);
        }
    }
    // When only the contents changed, the same widgets stand in the same order and the column is
    // left alone.
    if (order != order_) {
        // From the end: taking the first of many items moves all the others.
        for (int i = rows_->count() - 1; i >= 0; --i) delete rows_->takeAt(i);
        for (QWidget* w : order) {
            if (w == heading_) rows_->addSpacing(8);
            rows_->addWidget(w);
            // Children stay in reading order: screen readers follow it.
            w->raise();
        }
        rows_->addStretch(1);
        order_ = order;
    }
    // Rows of entries gone go after the event that removed them (it may be theirs).
    for (ListRow* gone : std::as_const(rowsByID_)) {
        gone->hide();
        // The row lives until the event loop deletes it, and would until then still be found under
        // its entry's text.
        gone->setObjectName(QString());
        gone->deleteLater();
    }
    rowsByID_ = kept;
    // Questions asked on entries since removed are forgotten.
    for (auto it = asking_.begin(); it != asking_.end();) {
        const QUuid id = it.key();
        // Looked up in the model and not among the rows, so a question survives on an entry that
        // has no row at the moment.
        const bool listed = std::any_of(model_.list().begin(), model_.list().end(),
                                        [&](const ListItem& item) { return item.id == id; });
        it = listed ? std::next(it) : asking_.erase(it);
    }
}
