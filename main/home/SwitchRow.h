#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class Toggle;

// A setting's title with a switch at the trailing end.
class SwitchRow : public QWidget {
    Q_OBJECT
  public:
    SwitchRow(const QString& title, bool on, std::function<void(bool)> changed, bool dark,
              QWidget* parent = nullptr);
    Toggle* toggle() const { return toggle_; }
    QString title() const { return title_; }

  private:
    QString title_;
    Toggle* toggle_;
};
