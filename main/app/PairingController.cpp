/*
 * Holds the state behind the pairing window and turns its actions into calls on the cloud client.
 * Setters store a value and emit `changed`, and three of the client's signals are forwarded to it,
 * so a listener needs one connection and reads again whatever it shows. The screen comes from two
 * sources: the client's paired state wins, and only otherwise does the local step count. Calls to
 * the client finish later, so their continuations hold a QPointer and check it before touching the
 * controller.
 */
#include "app/PairingController.h"

#include "app/Links.h"
#include "cloud/CoupleCloud.h"
#include "cloud/Invitation.h"
#include "cloud/TextLimits.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrlQuery>

PairingController::PairingController(CoupleCloud& cloud, QObject* parent)
    : QObject(parent),
      cloud_(cloud),
      name_(TextLimits::cut(Settings::string("myName"), TextLimits::name)) {
    // One braced list can hold the three only because they share a member pointer type; a signal
    // with other parameters needs its own connect.
    for (auto signal : {&CoupleCloud::statusChanged, &CoupleCloud::partnerNameChanged,
                        &CoupleCloud::inviteExpiresChanged}) {
        connect(&cloud_, signal, this, &PairingController::changed);
    }
}

PairingController::PairingController(QObject* parent)
    : PairingController(CoupleCloud::shared(), parent) {}

// Two indexes close in from both ends: " Ada " ends with from 1 and to 4, hence mid(1, 3). Blanks
// alone leave from equal to to and give an empty string.
QString PairingController::trimmedName(const QString& name) {
    int from = 0, to = int(name.size());
    auto blank = [](QChar c) { return c == ' ' || c == '\t'; };
    while (from < to && blank(name[from])) ++from;
    while (to > from && blank(name[to - 1])) --to;
    return name.mid(from, to - from);
}

QList<QPair<QString, QUrl>> PairingController::shareTargets(const QString& code) {
    const QString message = Invitation::message(code);
    QUrl mail("mailto:");
    QUrlQuery mailQuery;
    // QUrlQuery takes values as already encoded, so the message is encoded first; a "+" or a "%26"
    // in it would otherwise pass through unchanged.
    mailQuery.addQueryItem("subject", "Zinvo");
    mailQuery.addQueryItem("body", QString(QUrl::toPercentEncoding(message)));
    mail.setQuery(mailQuery.query(QUrl::FullyEncoded), QUrl::StrictMode);

    QUrl whatsApp("https://wa.me/");
    whatsApp.setQuery("text=" + QString(QUrl::toPercentEncoding(message)), QUrl::StrictMode);

    QUrl telegram("https://t.me/share/url");
    // Both values are encoded whole, so an "&" or "=" inside the link or the message is not read
    // as a separator of this query.
    telegram.setQuery("url=" + QString(QUrl::toPercentEncoding(CloudConfig::inviteLink(code))) +
                          "&text=" + QString(QUrl::toPercentEncoding(message)),
                      QUrl::StrictMode);
    return {{T("E-postayla gönder"), mail},
            {T("WhatsApp ile gönder"), whatsApp},
            {T("Telegram ile gönder"), telegram}};
}

QString PairingController::screen() const {
    // Tested before the step, so the confirmation replaces whichever screen was on show without a
    // step being set.
    if (cloud_.isPaired()) return "paired";
    switch (step_) {
        case Step::choose:
            return "choose";
        case Step::invite:
            return "invite";
        case Step::join:
            return "join";
    }
    return "choose";
}

QString PairingController::code() const {
    const auto& status = cloud_.status();
    return status.value == CoupleCloud::Status::Case::waiting ? status.code : QString();
}

QString PairingController::link() const {
    return CloudConfig::inviteLink(code());
}

bool PairingController::expired() const {
    // Looked at whenever anything changes; there is no timer of its own.
    const auto& expires = cloud_.inviteExpires();
    // No known expiry counts as not expired, and so does the exact moment of expiry.
    return expires && *expires < RunLoop::now();
}

// This only governs the button; joinNow() itself checks nothing but busy_.
bool PairingController::canJoin() const {
    return !busy_ && CoupleCloud::code(joinText_).size() == 6;
}

std::optional<QString> PairingController::partnerName() const {
    return cloud_.partnerName();
}

bool PairingController::partnerLeft() {
    return CoupleCloud::partnerLeft();
}

bool PairingController::accountWasReset() {
    return CoupleCloud::accountWasReset();
}

void PairingController::setStep(Step step) {
    step_ = step;
    emit changed();
}
void PairingController::setName(const QString& name) {
    // Typed or pasted past the limit: kept to it, and the user is told why.
    name_ = TextLimits::cut(name, TextLimits::name);
    // Also serves to recognise the note later: a name that fits clears this message but leaves
    // another error standing.
    const QString tooLong = T("Adın en fazla %ld karakter olabilir.", TextLimits::name);
    if (name_.size() < name.size())
        error_ = tooLong;
    else if (error_ == tooLong)
        error_.reset();
    emit changed();
}
void PairingController::typeJoinText(const QString& text) {
    setJoinText(Invitation::joinInput(text));
}
void PairingController::setJoinText(const QString& text) {
    joinText_ = text;
    emit changed();
}
void PairingController::setBusy(bool busy) {
    busy_ = busy;
    emit changed();
}
void PairingController::setError(std::optional<QString> error) {
    error_ = std::move(error);
    emit changed();
}
void PairingController::setCopied(bool copied) {
    copied_ = copied;
    emit changed();
}

void PairingController::opened() {
    if (cloud_.status().value == CoupleCloud::Status::Case::waiting) setStep(Step::invite);
}

// Unlike typed text, this is stored uncut; canJoin() and the client's join() work from the whole
// of it.
void PairingController::prefill(const QString& text) {
    setJoinText(text);
    setStep(Step::join);
}

// An error from a failed createInvite() is cleared here, or it would still show on the join
// screen.
void PairingController::haveInvite() {
    setError(std::nullopt);
    setStep(Step::join);
}

void PairingController::back() {
    setStep(Step::choose);
}

void PairingController::skip() {
    Settings::set("pairingSkipped", true);
}

// Only the stored copy is trimmed. name_ keeps its blanks, so a space typed between two words is
// not lost from the field.
void PairingController::saveName() {
    Settings::set("myName", trimmedName(name_));
}

void PairingController::copy() {
    Invitation::copy(code());
    setCopied(true);
}

// For mail the handler is looked up first and openUrl runs only if there is one; failure of either
// gives the same message.
void PairingController::send(const QUrl& target) {
    const bool mail = target.scheme() == "mailto";
    setError(std::nullopt);
    // Without a mail program the click would do nothing at all.
    if (mail && (!Links::hasHandler("mailto") || !QDesktopServices::openUrl(target))) {
        setError(
            T("Bu bilgisayarda e-posta programı bulunamadı. Daveti kopyalayıp "
              "kendin gönderebilirsin."));
        return;
    }
    if (!mail) QDesktopServices::openUrl(target);
}

void PairingController::createInvite() {
    setBusy(true);
    setError(std::nullopt);
    saveName();
    QPointer<PairingController> self(this);
    // A call still running when the window closes finishes all the same.
    cloud_.createInvite(name_).then([self](CloudResult<QString> result) {
        // The step is left alone on failure, so the user stays on the first screen and can try
        // again once busy is cleared.
        if (!result) {
            if (self) {
                self->setError(Invitation::errorText(result.error()));
                self->setBusy(false);
            }
            return;
        }
        // Copied before self is checked, so the invitation reaches the clipboard even when the
        // window has gone.
        Invitation::copy(*result);
        if (!self) return;
        self->setCopied(true);
        self->setStep(Step::invite);
        self->setBusy(false);
    });
}

// The result serves only the clipboard; the link on show is read from the client's status through
// code().
void PairingController::renew() {
    QPointer<PairingController> self(this);
    cloud_.renewInvite().then([self](CloudResult<QString> result) {
        if (!result) {
            if (self) self->setError(Invitation::errorText(result.error()));
            return;
        }
        Invitation::copy(*result);
        if (self) self->setCopied(true);
    });
}

void PairingController::joinNow() {
    // Needed although the button is disabled while busy: Return in the join field comes here
    // directly.
    if (busy_) return;
    setBusy(true);
    setError(std::nullopt);
    saveName();
    QPointer<PairingController> self(this);
    cloud_.join(joinText_, name_).then([self](CloudResult<void> result) {
        if (!self) return;
        // Success sets no step, since screen() turns to "paired" as soon as the client says so.
        self->setBusy(false);
        if (!result) self->setError(Invitation::errorText(result.error()));
    });
}
