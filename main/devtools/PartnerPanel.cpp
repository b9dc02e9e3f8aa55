#include "devtools/PartnerPanel.h"

void PartnerPanel::show(const PartnerActions&) {}

void PartnerPanel::toggle(const PartnerActions&) {}
