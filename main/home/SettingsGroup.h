#pragma once

#include <QString>
#include <QWidget>

class QVBoxLayout;

// A titled card of settings rows: the title upper-cased in the application
// language above a card holding the rows 10 pt apart.
class SettingsGroup : public QWidget {
    Q_OBJECT
  public:
    SettingsGroup(const QString& title, bool dark, QWidget* parent = nullptr);
    QVBoxLayout* rows() const { return rows_; }
    void add(QWidget* row);

  private:
    QVBoxLayout* rows_;
};
