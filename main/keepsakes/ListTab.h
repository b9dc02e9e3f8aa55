#pragma once

#include <QHash>
#include <QList>
#include <QUuid>
#include <QWidget>

class BoxModel;
class QVBoxLayout;
namespace KeepsakeLook {
class Capsule;
class Field;
class Text;
}  // namespace KeepsakeLook
class ListRow;

// The keepsake box's shared list: an add field, the open entries, then the
// done ones under a heading that clears them. Changes go to the list store;
// the rows follow the model, each edited in place when its entry changes.
class ListTab : public QWidget {
    Q_OBJECT
  public:
    explicit ListTab(BoxModel& model, QWidget* parent = nullptr);

    KeepsakeLook::Field* field() const { return field_; }
    KeepsakeLook::Capsule* addButton() const { return addButton_; }

    // Rows (and the heading) are made a batch at a time as the reader scrolls.
    static constexpr int kBatch = 30;
    int madeRows() const { return int(order_.size()); }

  private:
    // Adds the field's text trimmed of spaces and tabs, unless that is empty.
    void add();
    void rebuild();

    BoxModel& model_;
    KeepsakeLook::Field* field_;
    KeepsakeLook::Capsule* addButton_;
    QVBoxLayout* area_;
    QWidget* content_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QWidget* heading_ = nullptr;
    KeepsakeLook::Text* doneCount_ = nullptr;
    QHash<QUuid, ListRow*> rowsByID_;
    QList<QWidget*> order_;      // the column's rows and heading as laid out
    int made_ = kBatch;          // how many of them to make
    int slots_ = 0;              // how many there are
    QHash<QUuid, bool> asking_;  // rows keep their confirmation across reloads
};
