/*
 * Holds the creation window's state and moves it between form, generation and result. A photo and
 * consent open the way to start(), which wraps the drawing in run(); restore() and backToBuiltIn()
 * switch characters without it. The coroutines keep a QPointer to the flow and test it after their
 * co_await, because the window may be gone by then and touching a member would be invalid.
 * Listeners hear changed and read the getters again.
 */
#include "characters/CharacterFlow.h"

#include "characters/CharacterStore.h"
#include "characters/PhotoIntake.h"
#include "cloud/CoupleCloud.h"
#include "platform/Lang.h"

#include <QPointer>

CharacterFlow::CharacterFlow(CharacterExchange& exchange, CoupleCloud& cloud, bool startOver,
                             QObject* parent)
    : QObject(parent),
      exchange_(exchange),
      cloud_(cloud),
      mineID_(CharacterStore::installedID(CharacterStore::Owner::mine)),
      startOver_(startOver) {}

CharacterFlow::CharacterFlow(bool startOver, QObject* parent)
    : CharacterFlow(CharacterExchange::shared(), CoupleCloud::shared(), startOver, parent) {}

// The order decides: a run hides everything else, and startOver_ brings up the form although a
// character is installed. With mineID_ set, startOver_ true gives form and false gives result.
CharacterFlow::Screen CharacterFlow::screen() const {
    if (generating_) return Screen::generating;
    if (mineID_ && !startOver_) return Screen::result;
    return Screen::form;
}

bool CharacterFlow::paired() const {
    return cloud_.isPaired();
}

// Names the first unmet condition of canCreate(), the photo before the consent.
QString CharacterFlow::createTitle() const {
    if (photo_.isNull()) return T("Önce fotoğrafını ekle");
    if (!consent_) return T("Önce onay kutusunu işaretle");
    return T("Karakterimi oluştur");
}

void CharacterFlow::toggleConsent() {
    consent_ = !consent_;
    emit changed();
}

void CharacterFlow::setDropping(bool dropping) {
    // Repeated calls with the same value during a drag emit nothing.
    if (dropping_ == dropping) return;
    dropping_ = dropping;
    emit changed();
}

Task<void> CharacterFlow::takeDroppedFile(QString path) {
    QPointer<CharacterFlow> self(this);
    const PhotoIntake::Taken taken = co_await PhotoIntake::load(path, this);
    if (!self) co_return;
    if (taken.ok()) {
        photo_ = taken.image;
        message_.reset();
    } else {
        message_ = taken.message;
    }
    emit changed();
}

Task<void> CharacterFlow::takePickedFile(QString path) {
    QPointer<CharacterFlow> self(this);
    const PhotoIntake::Taken taken = co_await PhotoIntake::load(path, this);
    if (!self) co_return;
    // A refusal is recognised below by its translated text, so that key has to match the one
    // PhotoIntake reports.
    if (taken.ok()) {
        photo_ = taken.image;
    } else if (taken.message == T("Fotoğrafın boyutları uygun değil.")) {
        // The dialog offers only images; a shape the generator refuses
        // would otherwise fail only after the upload.
        message_ = taken.message;
    } else {
        co_return;
    }
    emit changed();
}

void CharacterFlow::takeImage(const QImage& image) {
    if (image.isNull()) return;
    photo_ = image;
    emit changed();
}

void CharacterFlow::start() {
    if (photo_.isNull() || !canCreate()) return;
    const auto jpeg = PhotoIntake::prepared(photo_);
    if (!jpeg) return;
    QPointer<CharacterFlow> self(this);
    // A lambda coroutine reads its captures from the closure, not from its own frame. run() holds
    // the closure in its parameter until the work has finished, which keeps jpeg and self valid
    // across the co_await.
    run([this, self, jpeg = *jpeg]() -> Task<CharacterExchange::Result<void>> {
        const auto made = co_await exchange_.createCharacter(jpeg);
        if (!made) co_return made.error();
        // The form is emptied only on success, so after a failure the same photo and consent are
        // still there for another try.
        if (self) {
            photo_ = QImage();
            consent_ = false;
            startOver_ = false;
        }
        co_return {};
    });
}

Task<void> CharacterFlow::run(std::function<Task<CharacterExchange::Result<void>>()> work) {
    QPointer<CharacterFlow> self(this);
    message_.reset();
    generating_ = true;
    progress_ = 0;
    emit changed();
    ticker_.start(kTickSeconds, [this] {
        // Each tick covers 1.2% of the distance left to 0.95: 0, then 0.0114, then about 0.0227.
        // After two minutes, or 240 ticks, it stands near 0.90, so the bar keeps moving yet never
        // looks finished early.
        progress_ += (0.95 - progress_) * kCreep;
        emit changed();
    });
    // A closed window does not stop the run: the character is still installed.
    const CharacterExchange::Result<void> done = co_await work();
    if (!self) co_return;
    if (done) {
        progress_ = 1;
        mineID_ = CharacterStore::installedID(CharacterStore::Owner::mine);
    } else {
        message_ = done.error().description();
    }
    ticker_.stop();
    generating_ = false;
    emit changed();
}

Task<void> CharacterFlow::findPrevious() {
    QPointer<CharacterFlow> self(this);
    const QList<CharacterExchange::CharacterInfo> mine = co_await exchange_.myCharacters();
    if (!self) co_return;
    // The list comes newest first, so its first entry is the one to offer.
    previousID_ = mine.isEmpty() ? std::nullopt : std::optional<QString>(mine.first().id);
    emit changed();
}

Task<void> CharacterFlow::restore(QString id) {
    QPointer<CharacterFlow> self(this);
    const auto done = co_await exchange_.activateCharacter(id);
    if (!self) co_return;
    if (done) {
        mineID_ = CharacterStore::installedID(CharacterStore::Owner::mine);
        // Without this, screen() would stay on the form although the character is back.
        startOver_ = false;
        message_.reset();
    } else {
        message_ = done.error().description();
    }
    emit changed();
}

Task<void> CharacterFlow::backToBuiltIn() {
    QPointer<CharacterFlow> self(this);
    const std::optional<QString> current = mineID_;
    const auto done = co_await exchange_.activateCharacter(std::nullopt);
    if (!self) co_return;
    if (done) {
        mineID_.reset();
        // The character just left becomes the one to bring back, with no further question to the
        // backend.
        previousID_ = current;
        message_ = T("Hazır karaktere dönüldü.");
    } else {
        message_ = done.error().description();
    }
    emit changed();
}

// mineID_ stays set, which is what lets keepCurrent() return to the result.
void CharacterFlow::newPhoto() {
    startOver_ = true;
    photo_ = QImage();
    consent_ = false;
    message_.reset();
    emit changed();
}

void CharacterFlow::keepCurrent() {
    startOver_ = false;
    emit changed();
}
