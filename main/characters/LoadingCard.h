#pragma once

#include "platform/RunLoop.h"

#include <QString>
#include <QWidget>

// The card shown while something long runs: the application icon breathing,
// a title, a progress bar and a subtitle.
class LoadingCard : public QWidget {
    Q_OBJECT
  public:
    LoadingCard(const QString& title, const QString& subtitle, double progress,
                QWidget* parent = nullptr);
    void setProgress(double progress);
    double progress() const { return progress_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QString title_;
    QString subtitle_;
    double progress_;
    double shownAt_ = 0;
    Timer pulse_;
};
