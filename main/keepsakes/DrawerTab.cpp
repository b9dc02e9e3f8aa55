/*
 * Shows the drawer's items as a scrolling column of cards, or a hint when there are none. The rows
 * are thrown away and built again on each `changed` of the model, so what must outlive a row is
 * kept in the tab: the item last copied, the deletes waiting for confirmation, and the current
 * copy buttons by item id. Copying goes straight from a row to the clipboard and relabels the
 * buttons in place; deleting goes to the shared drawer instead of through the model.
 */
#include "keepsakes/DrawerTab.h"

#include "keepsakes/BoxEmpty.h"
#include "keepsakes/BoxModel.h"
#include "keepsakes/KeepsakeLook.h"
#include "keepsakes/TrashConfirm.h"
#include "notes/SharedDrawer.h"
#include "platform/Lang.h"
#include "stage/AppIcon.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace KeepsakeLook;

namespace {

// An image scaled to fill a square and clipped to rounded corners.
class Thumbnail : public QWidget {
  public:
    Thumbnail(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {
        setFixedSize(44, 44);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 8, 8);
        p.setClipPath(clip);
        // The image covers the square and its excess is cut evenly on both sides: 400 x 200 scales
        // to 88 x 44, so it is drawn from x = (44 - 88) / 2 = -22.
        const QSizeF size =
            QSizeF(image_.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatioByExpanding);
        p.drawImage(
            QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size),
            image_);
    }

  private:
    QImage image_;
};

// A null image stands for both missing and undecodable bytes, so callers test only isNull().
QImage decoded(const SharedItem& item) {
    if (!item.image) return {};
    return QImage::fromData(*item.image);
}

}  // namespace

DrawerTab::DrawerTab(BoxModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_TranslucentBackground);
    area_ = new QVBoxLayout(this);
    area_->setContentsMargins(0, 0, 0, 0);
    connect(&model_, &BoxModel::changed, this, &DrawerTab::rebuild);
    rebuild();
}

QString DrawerTab::preview(const SharedItem& item) {
    // The file name is tested first, so an image sent as a file is listed by its name.
    if (item.fileName) return "📄 " + *item.fileName;
    if (item.image) return T("🖼️ Fotoğraf");
    return item.text.value_or(QString());
}

void DrawerTab::copy(const SharedItem& item) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Cleared first, so an item with neither a readable image nor a text leaves the clipboard
    // empty. An image that does not decode falls back to the text.
    clipboard->clear();
    const QImage image = decoded(item);
    if (!image.isNull()) {
        clipboard->setImage(image);
    } else if (item.text) {
        clipboard->setText(*item.text);
    }
}

void DrawerTab::markCopied(const QUuid& id) {
    copied_ = id;
    // Relabels every button, which also takes the mark off the item copied before, without the
    // cost of a rebuild.
    for (auto it = copyButtons_.begin(); it != copyButtons_.end(); ++it) {
        it.value()->setTitle(it.key() == id ? T("Kopyalandı ✓") : T("Kopyala"));
    }
}

void DrawerTab::rebuild() {
    clear(area_);
    // These pointers belong to the rows just cleared and must go with them.
    copyButtons_.clear();
    if (model_.drawer().isEmpty()) {
        area_->addWidget(new BoxEmpty("tool_drawer",
                                      T("Birbirinize gönderdiğiniz son 20 şey burada durur.\n"
                                        "Panondakini göndermek için Control + Alt + C."),
                                      this));
        return;
    }
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 4, 0);
    rows->setSpacing(8);
    // Collects the confirmation state of the items still listed; replacing `asking_` with it at
    // the end drops the ids of items that are gone.
    QHash<QUuid, bool> asking;
    for (const SharedItem& item : model_.drawer()) {
        auto* row = new Card(content);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(10, 10, 10, 10);
        line->setSpacing(10);

        auto* direction = new SymbolButton({}, 18, 22, Palette::accent(), row);
        // Only a picture of the direction: clicks pass through it.
        direction->setAttribute(Qt::WA_TransparentForMouseEvents);
        direction->setCursor(Qt::ArrowCursor);
        if (item.sent) {
            direction->setSymbol("arrow.up.right.circle.fill", QColor());
        } else {
            direction->setSymbol("arrow.down.left.circle.fill",
                                 QColor::fromRgbF(0.42f, 0.47f, 0.86f));
        }
        line->addWidget(direction, 0, Qt::AlignVCenter);
        const QImage image = decoded(item);
        if (!image.isNull()) line->addWidget(new Thumbnail(image, row), 0, Qt::AlignVCenter);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* main = new Text(preview(item), 13, QFont::Normal, Palette::ink(), row);
        main->setMaxLines(2);
        auto* sub = new Text((item.sent ? T("Gönderdin · ") : T("Ondan · ")) + when(item.date), 11,
                             QFont::Normal, Palette::muted(), row);
        sub->setMaxLines(1);
        texts->addWidget(main);
        texts->addWidget(sub);
        line->addLayout(texts, 1);

        const QUuid id = item.id;
        auto* copyButton = new Capsule(copied_ == id ? T("Kopyalandı ✓") : T("Kopyala"),
                                       {.fontSize = 12,
                                        .text = &Palette::ink(),
                                        .fill = &Palette::card(),
                                        .outline = &Palette::line(),
                                        .hInset = 10,
                                        .height = 26},
                                       row);
        // The lambda holds its own copy of the item, so a click does not depend on the model's
        // list staying as it is.
        connect(copyButton, &QAbstractButton::clicked, this, [this, item] {
            copy(item);
            markCopied(item.id);
        });
        copyButtons_.insert(id, copyButton);
        line->addWidget(copyButton, 0, Qt::AlignVCenter);
        auto* trash = new TrashConfirm([id] { SharedDrawer::shared().remove(id); }, row);
        // Puts an armed delete back as it was before the rebuild; an unknown id reads as false.
        trash->setAsking(asking_.value(id));
        asking[id] = asking_.value(id);
        connect(trash, &TrashConfirm::askingChanged, this,
                [this, id](bool on) { asking_[id] = on; });
        line->addWidget(trash, 0, Qt::AlignVCenter);
        rows->addWidget(row);
    }
    rows->addStretch(1);
    asking_ = asking;
    area_->addWidget(scroller(content, this));
}
