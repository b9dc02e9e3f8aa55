/*
 * Builds a small upper-case title above a card and leaves the card's inner column for callers to
 * fill through content().
 */
#include "devtools/PartnerSection.h"

#include "keepsakes/KeepsakeLook.h"
#include "platform/Lang.h"
#include "stage/Palette.h"

#include <QVBoxLayout>

PartnerSection::PartnerSection(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The locale matters for Turkish, where "i" becomes "İ": "Küçük sürpriz" turns into "KÜÇÜK
    // SÜRPRİZ".
    column->addWidget(new KeepsakeLook::Text(Lang::locale().toUpper(title), 11, QFont::DemiBold,
                                             Palette::muted(), this));
    auto* card = new KeepsakeLook::Card(this);
    content_ = new QVBoxLayout(card);
    content_->setContentsMargins(14, 14, 14, 14);
    content_->setSpacing(10);
    content_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(card);
}
