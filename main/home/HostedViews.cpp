#include "home/HostedViews.h"

HostedViews& HostedViews::shared() {
    static HostedViews views;
    return views;
}
