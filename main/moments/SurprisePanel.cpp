#include "moments/SurprisePanel.h"

void SurprisePanel::show() {}
