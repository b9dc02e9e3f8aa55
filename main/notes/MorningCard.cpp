#include "notes/MorningCard.h"

MorningCard& MorningCard::shared() {
    static MorningCard* card = new MorningCard;
    return *card;
}

void MorningCard::show() {}
