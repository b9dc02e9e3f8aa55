#include "characters/CharacterPanel.h"

void CharacterPanel::show() {}
