/*
 * Builds the colours and features that set one character apart on the shared rig. Each builder
 * starts from the defaults in Look, human and without extras, and sets only what its character
 * needs; a colour left alone stays an invalid QColor. Giving a character a new feature therefore
 * means setting that feature's colours as well.
 */
#include "Look.h"

namespace Figures {

namespace {

const QColor kSkin(0xff, 0xdc, 0xc6);
const QColor kCream(0xff, 0xf6, 0xea);
const QColor kPandaBlack(0x47, 0x3e, 0x44);

Look woman() {
    Look l;
    l.hair = Hair::Long;
    l.outfit = Outfit::Dress;
    l.headBow = true;
    l.skin = l.hand = l.arm = l.leg = kSkin;
    l.foot = QColor(0xbd, 0x58, 0x66);
    l.body = QColor(0xf8, 0xa9, 0xb6);
    l.trim = kCream;
    l.accent = QColor(0xf0, 0x72, 0x8a);
    l.hairColor = QColor(0x9e, 0x5f, 0x43);
    l.earColor = kSkin;
    return l;
}

// No bow, sash or collar here, so `accent` stays unset.
Look man() {
    Look l;
    l.hair = Hair::Short;
    l.outfit = Outfit::Shirt;
    l.skin = l.hand = l.arm = kSkin;
    l.leg = QColor(0x62, 0x75, 0xa6);
    l.foot = QColor(0x80, 0x57, 0x45);
    l.body = QColor(0x93, 0xcb, 0xec);
    l.trim = kCream;
    l.hairColor = QColor(0x5c, 0x41, 0x37);
    l.earColor = kSkin;
    return l;
}

// One ginger covers head, limbs, torso and ears; cream hands and feet against it read as white
// socks.
Look cat() {
    Look l;
    l.ears = Ears::Pointed;
    l.tail = Tail::Long;
    l.muzzle = Muzzle::Cat;
    l.collar = Collar::Bell;
    l.paws = true;
    const QColor ginger(0xf8, 0xbf, 0x86);
    l.skin = l.arm = l.leg = l.body = l.earColor = ginger;
    l.hand = l.foot = l.trim = kCream;
    l.accent = QColor(0x6c, 0xc4, 0xb8);
    l.innerEar = QColor(0xff, 0xb8, 0xc4);
    l.patch = QColor(0xe5, 0x94, 0x5a);
    l.nose = QColor(0xff, 0x8c, 0xa0);
    return l;
}

// Paws share the coat colour, unlike the cat's, so only `trim` is cream.
Look dog() {
    Look l;
    l.ears = Ears::Floppy;
    l.tail = Tail::Wag;
    l.muzzle = Muzzle::Dog;
    l.collar = Collar::Tag;
    l.paws = true;
    const QColor tan(0xf3, 0xd6, 0xab);
    l.skin = l.arm = l.leg = l.body = l.hand = l.foot = tan;
    l.trim = kCream;
    l.accent = QColor(0xee, 0x6b, 0x7a);
    l.earColor = QColor(0xb8, 0x7c, 0x56);
    l.patch = QColor(0xd6, 0xa0, 0x6e);
    l.nose = QColor(0x3e, 0x2e, 0x33);
    return l;
}

// Torso and trim are the same white, and the contrast comes from the black limbs, ears and
// patches.
Look panda() {
    Look l;
    l.ears = Ears::Round;
    l.outfit = Outfit::PandaCoat;
    l.muzzle = Muzzle::Panda;
    l.paws = true;
    l.skin = l.body = l.trim = QColor(0xfc, 0xfb, 0xf7);
    l.hand = l.arm = l.leg = l.foot = l.earColor = l.patch = l.nose = kPandaBlack;
    return l;
}

}  // namespace

Look lookFor(Character character) {
    switch (character) {
        case Character::Woman:
            return woman();
        case Character::Man:
            return man();
        case Character::Cat:
            return cat();
        case Character::Dog:
            return dog();
        case Character::Panda:
            return panda();
    }
    // Reached only by a value outside the enum; the caller still gets a complete look.
    return woman();
}

}  // namespace Figures
