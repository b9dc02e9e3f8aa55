#pragma once

#include <QString>
#include <QWidget>

#include <optional>

// A page's heading: the title in 22 pt bold and an optional muted subtitle.
class PageTitle : public QWidget {
    Q_OBJECT
  public:
    PageTitle(const QString& title, const std::optional<QString>& subtitle, bool dark,
              QWidget* parent = nullptr);
};
