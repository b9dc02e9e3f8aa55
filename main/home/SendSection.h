#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QGridLayout;

// A titled group of tiles: the title upper-cased in the application
// language over a two-column grid of equal columns.
class SendSection : public QWidget {
    Q_OBJECT
  public:
    SendSection(const QString& title, bool dark, QWidget* parent = nullptr);

    // Adds a tile in the next free cell, row by row.
    void add(QWidget* tile);

  private:
    QGridLayout* grid_;
    int count_ = 0;
};
