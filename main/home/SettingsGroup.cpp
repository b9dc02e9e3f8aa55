/*
 * Puts a heading over a painted card and appends rows to the card's layout. The card's colours are
 * resolved at each paint, the heading's once from `dark`.
 */
#include "home/SettingsGroup.h"

#include "home/CardBackground.h"
#include "home/HomeKit.h"
#include "stage/Palette.h"
#include "stage/PanelTheme.h"

#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

namespace {

class GroupCard : public QWidget {
  public:
    explicit GroupCard(QWidget* parent = nullptr) : QWidget(parent) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const bool d = PanelThemes::appearanceOf(this) == PanelAppearance::dark;
        CardBackground::paint(p, QRectF(rect()).adjusted(2, 1, -2, -4), false,
                              Palette::card().resolve(d), d);
    }
};

}  // namespace

SettingsGroup::SettingsGroup(const QString& title, bool dark, Title kind, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The card is painted 1 px below the top of its widget, so 5 here shows as 6.
    column->setSpacing(6 - 1);
    // The C locale turns "Linux" into "LINUX", where Turkish case rules would give "LİNUX".
    QLabel* heading =
        HomeKit::label(kind == Title::fixed ? QLocale::c().toUpper(title) : HomeKit::upper(title),
                       11, QFont::DemiBold, Palette::muted().resolve(dark));
    heading->setContentsMargins(4, 0, 0, 0);
    column->addWidget(heading);
    auto* card = new GroupCard;
    rows_ = new QVBoxLayout(card);
    // The second terms repeat the insets in GroupCard::paintEvent(), which leaves 14 inside the
    // visible card; change both together.
    rows_->setContentsMargins(14 + 2, 14 + 1, 14 + 2, 14 + 4);
    rows_->setSpacing(10);
    column->addWidget(card);
}

void SettingsGroup::add(QWidget* row) {
    rows_->addWidget(row);
}
