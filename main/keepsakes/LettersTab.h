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
class QScrollArea;
class QVBoxLayout;

// The kept letters as a grid of small paper cards with their stamps,
// replies and dates: read again, reported or deleted.
class LettersTab : public QWidget {
    Q_OBJECT
  public:
    explicit LettersTab(BoxModel& model, QWidget* parent = nullptr);

    // Opens the report window for a partner's letter; the shell sets it.
    static std::function<void(const QString& kind, const QString& excerpt)>& reportHook();
    // Where it is kept: a service of the program, set by the composition.
    struct Hooks {
        std::function<void(const QString& kind, const QString& excerpt)> report;
    };

    // The context menu of a letter's cell: read again, report (only the
    // partner's), delete.
    static QMenu* menuFor(const Reminder& letter, QWidget* parent);
    // "Ondan · " for the partner's letter, else "Kendime · ", then the date.
    static QString footer(const Reminder& letter);

    // Cells made so far: the first few, then more as the reader scrolls.
    int builtCells() const { return built_; }
    static constexpr int kBatch = 12;

  private:
    void rebuild();
    // Makes the next `count` cells, in reading order.
    void addCells(int count);
    // Adds cells while the made ones end within a view height below.
    void fillView();

    BoxModel& model_;
    QVBoxLayout* area_;
    QGridLayout* grid_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    int built_ = 0;
    QHash<QUuid, bool> asking_;
};
