#pragma once

#include <QString>
#include <QWidget>

// The card an empty list shows: an emoji over a muted line.
class EmptyNote : public QWidget {
    Q_OBJECT
  public:
    EmptyNote(QString emoji, QString text, QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString emoji_;
    QString text_;
};
