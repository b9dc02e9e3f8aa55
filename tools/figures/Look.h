#pragma once

#include "Figures.h"

#include <QColor>

namespace Figures {

enum class Ears { Human, Pointed, Floppy, Round };
enum class Hair { None, Short, Long };
enum class Outfit { Fur, Shirt, Dress, PandaCoat };
enum class Tail { None, Long, Wag };
enum class Muzzle { Human, Cat, Dog, Panda };
enum class Collar { None, Bell, Tag };

// What makes one character differ from another on the shared rig.
struct Look {
    Ears ears = Ears::Human;
    Hair hair = Hair::None;
    Outfit outfit = Outfit::Fur;
    Tail tail = Tail::None;
    Muzzle muzzle = Muzzle::Human;
    Collar collar = Collar::None;
    bool paws = false;  // open hands show toe marks instead of a thumb
    bool headBow = false;

    QColor skin;    // face, and hands unless `hand` differs
    QColor hand;    // hands and paws
    QColor arm;     // forearms and, without sleeves, whole arms
    QColor leg;     // legs, or trousers
    QColor foot;    // shoes or paws
    QColor body;    // torso: fur, shirt or dress
    QColor trim;    // belly, muzzle, shirt collar: the second body colour
    QColor accent;  // collar band, hair bow, dress sash
    QColor hairColor;
    QColor earColor;
    QColor innerEar;
    QColor patch;  // eye patch, forehead stripes, tail tip
    QColor nose;
};

Look lookFor(Character character);

}  // namespace Figures
