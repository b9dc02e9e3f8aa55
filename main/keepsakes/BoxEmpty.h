#pragma once

#include <QString>
#include <QWidget>

// The empty state of a keepsake tab: a large icon over a centred hint.
class BoxEmpty : public QWidget {
    Q_OBJECT
  public:
    // `text` is already translated.
    BoxEmpty(const QString& icon, const QString& text, QWidget* parent = nullptr);

    const QString& icon() const { return icon_; }
    const QString& text() const { return text_; }

  private:
    QString icon_;
    QString text_;
};
