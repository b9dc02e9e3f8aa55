#include "home/HomeOwners.h"

HomeOwners& HomeOwners::shared() {
    static HomeOwners owners;
    return owners;
}
