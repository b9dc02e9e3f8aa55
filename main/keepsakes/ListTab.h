#pragma once

#include <QHash>
#include <QUuid>
#include <QWidget>

class BoxModel;
class QVBoxLayout;
namespace KeepsakeLook {
class Capsule;
class Field;
}  // namespace KeepsakeLook

// The keepsake box's shared list: an add field, the open entries, then the
// done ones under a heading that clears them. Changes go to the list store;
// the rows follow the model.
class ListTab : public QWidget {
    Q_OBJECT
  public:
    explicit ListTab(BoxModel& model, QWidget* parent = nullptr);

    KeepsakeLook::Field* field() const { return field_; }
    KeepsakeLook::Capsule* addButton() const { return addButton_; }

  private:
    // Adds the field's text trimmed of spaces and tabs, unless that is empty.
    void add();
    void rebuild();

    BoxModel& model_;
    KeepsakeLook::Field* field_;
    KeepsakeLook::Capsule* addButton_;
    QVBoxLayout* area_;
    QHash<QUuid, bool> asking_;  // rows keep their confirmation across reloads
};
