#pragma once

#include <QWidget>

class QVBoxLayout;

// A titled card of the partner test panel: the title upper-cased in the
// application language's case rules, the content on the game card look.
class PartnerSection : public QWidget {
    Q_OBJECT
  public:
    PartnerSection(const QString& title, QWidget* parent = nullptr);
    // Where the content goes: a column with 10 points between its parts.
    QVBoxLayout* content() const { return content_; }

  private:
    QVBoxLayout* content_;
};
