#pragma once

#include <QString>
#include <QWidget>

// A setting's title with any control at the trailing end.
class LabeledRow : public QWidget {
    Q_OBJECT
  public:
    LabeledRow(const QString& title, QWidget* control, bool dark, QWidget* parent = nullptr);
};
