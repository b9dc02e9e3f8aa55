#pragma once

#include <QString>

// What became of one outgoing moment, so that the window that sent it can
// say what really happened.
struct SendOutcome {
    enum class Case {
        queued,     // on its way to the partner
        waiting,    // queued, but the backend is out of reach: it goes once it answers
        notPaired,  // there is no pair to send to: nothing was queued
        unsaved,    // queued, but the queue could not be written: it goes only while the
                    // program runs, until the disk takes it
        refused,    // not sent, for `reason`
    };
    Case value = Case::refused;
    QString reason{};  // translated, for the user

    static SendOutcome queued() { return {Case::queued}; }
    static SendOutcome waiting() { return {Case::waiting}; }
    // Queued, while something else than the network keeps it: `reason` says what.
    static SendOutcome waiting(QString reason) { return {Case::waiting, std::move(reason)}; }
    static SendOutcome notPaired() { return {Case::notPaired}; }
    static SendOutcome unsaved() { return {Case::unsaved}; }
    static SendOutcome refused(QString reason) { return {Case::refused, std::move(reason)}; }

    bool operator==(const SendOutcome&) const = default;

    // The partner will get it, now or once the backend answers again.
    bool reachesPartner() const {
        return value == Case::queued || value == Case::waiting || value == Case::unsaved;
    }
    // The toast after a send: `delivered` when it is on its way, the waiting
    // text (or what it waits for) while it waits, the unsaved text when the
    // disk refused the queue, `kept` when it stays on
    // this computer for want of a pair, else the reason.
    QString toast(const QString& delivered, const QString& kept) const;
    // The same for a moment that leaves nothing behind here: without a pair
    // it is refused.
    QString toast(const QString& delivered) const;

    // The shared texts.
    static QString waitingText();
    static QString unsavedText();
    static QString keptText();
    static QString pairFirstText();
};
