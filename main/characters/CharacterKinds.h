#pragma once

#include "cloud/KindReceivers.h"

#include <QString>

#include <functional>

// The characters' received kind: the partner has a new character ready.
// `announce` shows an announcement; `partnerName` names the partner in it.
void registerCharacterKinds(KindReceivers& receivers, std::function<void(const QString&)> announce,
                            std::function<QString()> partnerName);
