#pragma once

#include <QString>
#include <QWidget>

class QVBoxLayout;

// A titled card of settings rows: the title upper-cased above a card holding
// the rows 10 pt apart.
class SettingsGroup : public QWidget {
    Q_OBJECT
  public:
    // A translated title takes the application language's case rules; a fixed
    // name ("Linux") keeps its own letters in every language.
    enum class Title { translated, fixed };
    SettingsGroup(const QString& title, bool dark, Title kind = Title::translated,
                  QWidget* parent = nullptr);
    QVBoxLayout* rows() const { return rows_; }
    void add(QWidget* row);

  private:
    QVBoxLayout* rows_;
};
