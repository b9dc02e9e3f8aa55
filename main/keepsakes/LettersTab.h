#pragma once

#include "notes/Reminder.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>

class BoxModel;
class LazyColumn;
class QMenu;
class QScrollArea;
class QVBoxLayout;

// The kept letters as a grid of small paper cards with their stamps,
// replies and dates: read again, reported or deleted. Only the rows of
// cards near the view exist; the rest are made as the reader scrolls.
class LettersTab : public QWidget {
    Q_OBJECT
  public:
    explicit LettersTab(BoxModel& model, QWidget* parent = nullptr);
    ~LettersTab() override;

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

    // The grid's rows of two cells; null while there are no letters.
    LazyColumn* rows() const { return rows_; }
    // The cells made now.
    int madeCells() const;
    // The height of a letter's cell at a column width, as its row lays it out.
    int cellHeight(const Reminder& letter, int width);

  private:
    // Builds the list, or the note that there are no letters yet.
    void rebuild();
    void lettersChanged();
    // A row's height at the grid's width: the taller of its two cells.
    int rowHeight(int row, int width);
    QWidget* makeRow(int row);

    BoxModel& model_;
    // A window closed late may outlive the model: its rows then read nothing.
    QPointer<BoxModel> live_;
    QVBoxLayout* area_;
    QScrollArea* scroll_ = nullptr;
    LazyColumn* rows_ = nullptr;
    // The letters whose trash button asks "Sil" now, kept as their rows come and go.
    QHash<QUuid, bool> asking_;
    // Cells measured at a column width: every cell without a reply is as
    // tall as the rest; each reply is measured once, with its text.
    struct Measured {
        int plain = 0;
        QHash<QUuid, std::pair<QString, int>> replies;
    };
    QHash<int, Measured> measured_;
    std::unique_ptr<QWidget> measure_;
};
