#include "moments/VoicePanel.h"

void VoicePanel::show() {}
