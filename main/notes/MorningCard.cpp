#include "notes/MorningCard.h"

#include "platform/Services.h"

MorningCard& MorningCard::shared() {
    return Services::get<MorningCard>([] { return new MorningCard; });
}

void MorningCard::show() {}
