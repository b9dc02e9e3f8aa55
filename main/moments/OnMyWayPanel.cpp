#include "moments/OnMyWayPanel.h"

void OnMyWayPanel::show() {}
