#include "keepsakes/ListTab.h"

#include "keepsakes/BoxEmpty.h"
#include "keepsakes/BoxModel.h"
#include "keepsakes/KeepsakeLook.h"
#include "keepsakes/SharedList.h"
#include "keepsakes/TrashConfirm.h"
#include "platform/Lang.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace KeepsakeLook;

namespace {

QString trimSpacesAndTabs(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.mid(start, end - start);
}

}  // namespace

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
    connect(&model_, &BoxModel::changed, this, &ListTab::rebuild);
    rebuild();
}

void ListTab::add() {
    const QString text = trimSpacesAndTabs(field_->text());
    if (text.isEmpty()) return;
    SharedList::shared().add(text, false);
    field_->clear();
}

void ListTab::rebuild() {
    clear(area_);
    QList<ListItem> open, done;
    for (const ListItem& item : model_.list()) (item.done ? done : open) << item;
    if (open.isEmpty() && done.isEmpty()) {
        area_->addWidget(new BoxEmpty(
            "tool_list",
            T("Liste boş. Eklediğin şeyler ona da gider; onun ekledikleri yapışkan not olarak "
              "sana gelir."),
            this));
        return;
    }
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 4, 0);
    rows->setSpacing(6);

    QHash<QUuid, bool> asking;
    auto addRow = [&](const ListItem& item) {
        auto* row = new Card(content);
        row->setObjectName(item.text);
        row->setFixedHeight(44);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 0, 12, 0);
        line->setSpacing(10);
        auto* tick = new SymbolButton(item.done ? "checkmark.circle.fill" : "circle", 18, 24,
                                      Palette::muted(), row);
        if (item.done) tick->setSymbol("checkmark.circle.fill", QColor(52, 199, 89));
        const QUuid id = item.id;
        const bool isDone = item.done;
        connect(tick, &QAbstractButton::clicked, this,
                [id, isDone] { SharedList::shared().setDone(id, !isDone); });
        auto* text = new Text(item.text, 14, QFont::Normal,
                              item.done ? Palette::muted() : Palette::ink(), row);
        text->setMaxLines(1);
        text->setStrikeOut(item.done);
        // The two badge words are the same in every language.
        Capsule::Style badgeStyle{
            .fontSize = 10, .weight = QFont::Bold, .whiteText = true, .hInset = 7, .height = 16};
        if (item.byPartner) {
            badgeStyle.fixedFill = QColor::fromRgbF(0.42f, 0.47f, 0.86f);
        } else {
            badgeStyle.fill = &Palette::accent();
        }
        auto* badge = new Capsule(item.byPartner ? "o" : "sen", badgeStyle, row);
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* trash = new TrashConfirm([id] { SharedList::shared().remove(id); }, row);
        trash->setAsking(asking_.value(id));
        connect(trash, &TrashConfirm::askingChanged, this,
                [this, id](bool on) { asking_[id] = on; });
        asking[id] = asking_.value(id);
        line->addWidget(tick);
        text->setAlignment(Qt::AlignVCenter);
        line->addWidget(text, 1);
        line->addWidget(badge);
        line->addWidget(trash);
        rows->addWidget(row);
    };
    for (const ListItem& item : open) addRow(item);
    if (!done.isEmpty()) {
        rows->addSpacing(8);
        auto* heading = new QHBoxLayout;
        auto* count = new Text(T("Bitenler (%@)", QString::number(done.size())), 12,
                               QFont::DemiBold, Palette::muted(), content);
        count->setSingleLine(true);
        auto* clearDone = new Capsule(
            T("Temizle"), {.fontSize = 12, .weight = QFont::Normal, .hInset = 2, .height = 20},
            content);
        connect(clearDone, &QAbstractButton::clicked, this,
                [] { SharedList::shared().clearDone(); });
        heading->addWidget(count);
        heading->addStretch(1);
        heading->addWidget(clearDone);
        rows->addLayout(heading);
        for (const ListItem& item : done) addRow(item);
    }
    rows->addStretch(1);
    asking_ = asking;
    area_->addWidget(scroller(content, this));
}
