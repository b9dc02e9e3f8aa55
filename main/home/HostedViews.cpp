/*
 * Looks HostedViews up in Services on each call, keeping no copy here.
 */
#include "home/HostedViews.h"

#include "platform/Services.h"

HostedViews& HostedViews::shared() {
    return Services::get<HostedViews>();
}
