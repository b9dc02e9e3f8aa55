#pragma once

#include "notes/SharedItem.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <QWidget>

#include <optional>

class BoxModel;
class QVBoxLayout;
namespace KeepsakeLook {
class Capsule;
}

// The keepsake box's drawer: what the partners sent each other, newest
// first, each with a copy button and a delete that asks once more.
class DrawerTab : public QWidget {
    Q_OBJECT
  public:
    explicit DrawerTab(BoxModel& model, QWidget* parent = nullptr);

    // "📄 name" for a file, "🖼️ Fotoğraf" for an image, else the text.
    static QString preview(const SharedItem& item);
    // Writes the item's image, or else its text, to the clipboard.
    static void copy(const SharedItem& item);

    std::optional<QUuid> copied() const { return copied_; }
    // The copy button of an item's row (tests).
    KeepsakeLook::Capsule* copyButton(const QUuid& id) const { return copyButtons_.value(id); }

  private:
    void rebuild();
    void markCopied(const QUuid& id);

    BoxModel& model_;
    QVBoxLayout* area_;
    std::optional<QUuid> copied_;
    QHash<QUuid, KeepsakeLook::Capsule*> copyButtons_;
    QHash<QUuid, bool> asking_;
};
