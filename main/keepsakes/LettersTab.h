#pragma once

#include "notes/Reminder.h"

#include <QHash>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>

class BoxModel;
class QGridLayout;
class QMenu;
class QVBoxLayout;

// The kept letters as a grid of small paper cards with their stamps,
// replies and dates: read again, reported or deleted.
class LettersTab : public QWidget {
    Q_OBJECT
  public:
    explicit LettersTab(BoxModel& model, QWidget* parent = nullptr);

    // Opens the report window for a partner's letter; the shell sets it.
    static std::function<void(const QString& kind, const QString& excerpt)>& reportHook();

    // The context menu of a letter's cell: read again, report (only the
    // partner's), delete.
    static QMenu* menuFor(const Reminder& letter, QWidget* parent);
    // "Ondan · " for the partner's letter, else "Kendime · ", then the date.
    static QString footer(const Reminder& letter);

  private:
    void rebuild();

    BoxModel& model_;
    QVBoxLayout* area_;
    QHash<QUuid, bool> asking_;
};
