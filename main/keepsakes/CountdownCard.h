#pragma once

#include <QAbstractButton>

namespace KeepsakeLook {
class Text;
}

// The home page's countdown card: the days left to the next meeting and its
// date, or an invitation to add one; a click opens the editor. Highlighted
// on the meeting day.
class CountdownCard : public QAbstractButton {
    Q_OBJECT
  public:
    explicit CountdownCard(QWidget* parent = nullptr);

    QString firstLine() const;
    QString secondLine() const;
    // "plus" without a countdown, else "chevron.right".
    QString symbol() const;
    bool highlighted() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void refresh();

    KeepsakeLook::Text* first_;
    KeepsakeLook::Text* second_;
};
