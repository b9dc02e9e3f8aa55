/*
 * Defines togglePopover with an empty body, so calling it does nothing.
 */
#include "app/AppDelegate.h"

void AppDelegate::togglePopover() {}
