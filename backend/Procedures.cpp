/*
 * Runs the procedures clients call by name: pairing, invites, account deletion, devices and the
 * active character. call() finds the handler in a table, checks the arguments' names and lengths
 * and passes them on; each handler checks the types it needs. Changes that span several statements
 * share a transaction. What can't be rolled back, such as removing files or closing connections,
 * waits until the commit has succeeded. Wrong invite codes are counted per user and per address,
 * and joinCouple() turns callers away once either count is used up.
 */
#include "Procedures.h"

#include "Auth.h"
#include "BackendSettings.h"
#include "Clock.h"
#include "Database.h"
#include "ObjectStore.h"
#include "Realtime.h"
#include "RestTable.h"
#include "Timestamps.h"

#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>

namespace {

// For requests that are well formed but against the rules of pairing; the text is meant for the
// user to read.
HttpReply refused(const QString& message) {
    return HttpReply::error(400, message, "P0001");
}

// Text arguments: absent reads as empty, any other type is malformed.
std::optional<QString> textArg(const QJsonObject& args, const QString& name) {
    // Only a missing argument reads as empty. An explicit null is present but not text, so it
    // counts as malformed.
    const QJsonValue value = args.value(name);
    if (value.isUndefined()) return QString();
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

}  // namespace

Procedures::Procedures(Database& db, Auth& auth, ObjectStore& objects, Realtime& realtime,
                       const Clock& clock, const BackendSettings& settings)
    : db_(db),
      auth_(auth),
      objects_(objects),
      realtime_(realtime),
      clock_(clock),
      settings_(settings),
      failedJoinsByUser_(clock, settings.failedJoinsPerMinute),
      failedJoinsByAddress_(clock, settings.failedJoinsPerAddress) {}

// A new procedure needs an entry in the table with every argument it takes, since a name missing
// there is refused before the handler runs. Types aren't checked here.
HttpReply Procedures::call(const QString& name, const HttpRequest& request, const Caller& caller) {
    struct Procedure {
        const char* name;
        QStringList arguments;  // every argument it takes; others are refused
        HttpReply (Procedures::*handler)(const Call&);
    };
    static const Procedure kProcedures[] = {
        {"create_couple", {"p_name"}, &Procedures::createCouple},
        {"join_couple", {"p_code", "p_name"}, &Procedures::joinCouple},
        {"renew_invite", {}, &Procedures::renewInvite},
        {"leave_couple", {}, &Procedures::leaveCouple},
        {"my_couple", {}, &Procedures::myCouple},
        {"delete_my_account", {}, &Procedures::deleteMyAccount},
        {"register_device",
         {"p_token", "p_sandbox", "p_lang", "p_live"},
         &Procedures::registerDevice},
        {"activate_character", {"p_id"}, &Procedures::activateCharacter},
        {"deactivate_character", {}, &Procedures::deactivateCharacter},
    };
    const auto known =
        std::find_if(std::begin(kProcedures), std::end(kProcedures),
                     [&](const Procedure& p) { return name == QLatin1String(p.name); });
    if (known == std::end(kProcedures)) {
        return HttpReply::error(404, QStringLiteral("Unknown procedure '%1'").arg(name),
                                "PGRST202");
    }
    // An empty body means no arguments; anything else has to be a JSON object.
    QJsonObject args;
    if (!request.body.trimmed().isEmpty()) {
        const auto body = request.jsonBody();
        if (!body || !body->isObject())
            return HttpReply::error(400, "Arguments must be a JSON object");
        args = body->toObject();
    }
    for (auto it = args.begin(); it != args.end(); ++it) {
        if (!known->arguments.contains(it.key())) {
            return HttpReply::error(400, QStringLiteral("Unknown argument '%1'").arg(it.key()));
        }
        // A display name is shown on the partner's screen; nothing else we
        // take is long either.
        const int longest = it.key() == "p_name" ? kMaxNameLength : 512;
        // Only text is measured. Values of other types pass through to the handler, which refuses
        // them or not.
        if (it.value().isString() && RestTable::characters(it.value().toString()) > longest) {
            return HttpReply::error(400, QStringLiteral("'%1' is too long").arg(it.key()), "22001");
        }
    }
    return (this->*known->handler)(Call{args, caller, request.remoteAddress});
}

// Draws six letters until the code is in no pair's row, at most 20 times; after that it returns
// none and the caller answers with an error. Both callers open their transaction first, so that
// the lookup and the storing of the code belong together.
std::optional<QString> Procedures::newInviteCode() {
    // Codes are read aloud and typed off a screen: no 0/O, 1/I/L to mix up.
    // Joining takes any stored code, also one made before this rule.
    static constexpr char kAlphabet[] = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
    // sizeof also counts the closing zero byte, hence the minus one: 31 letters, and so 31^6 or
    // about 887 million codes.
    constexpr int kLetters = int(sizeof(kAlphabet)) - 1;
    for (int attempt = 0; attempt < 20; ++attempt) {
        QString code;
        for (int i = 0; i < 6; ++i) {
            // The system's generator rather than a seeded one, because knowing a code is all it
            // takes to join a pair.
            code += QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(kLetters)]);
        }
        const auto taken = db_.value("SELECT 1 FROM vendrix WHERE invite_code = ?", {code});
        if (!taken) return code;
    }
    return std::nullopt;
}

// Stored as text in a form that joinCouple() reads back with Timestamps::parse(). With
// inviteSeconds at 3600, an invite made at 12:00 ends at 13:00.
QString Procedures::inviteExpiry() const {
    return Timestamps::text(clock_.now().addSecs(settings_.inviteSeconds));
}

// Three cases: a caller with a partner is refused, one who waits alone keeps the pair and gets a
// new code and name, and one without a pair gets a new pair with themselves as its first member.
// The reply is the bare code.
HttpReply Procedures::createCouple(const Call& call) {
    const Caller& caller = call.caller;
    const auto name = textArg(call.args, "p_name");
    if (!name) return HttpReply::error(400, "p_name must be text");
    if (caller.hasPartner()) return refused("Senin zaten bir çiftin var.");

    Transaction tx(db_);
    const auto code = newInviteCode();
    if (!tx.started() || !code) return HttpReply::error(500, "Could not create the invite");
    const QString now = clock_.timestamp();
    bool ok;
    if (caller.inPair()) {
        // Still waiting for a partner: the same pair gets a fresh invite.
        ok = db_.exec("UPDATE vendrix SET invite_code = ?, invite_expires_at = ? WHERE id = ?",
                      {*code, inviteExpiry(), caller.coupleId}) &&
             db_.exec("UPDATE members SET name = ? WHERE user_id = ?", {*name, caller.userId});
    } else {
        const QString coupleId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        ok = db_.exec(
                 "INSERT INTO vendrix (id, created_by, invite_code, invite_expires_at, created_at) "
                 "VALUES (?, ?, ?, ?, ?)",
                 {coupleId, caller.userId, *code, inviteExpiry(), now}) &&
             db_.exec(
                 "INSERT INTO members (user_id, couple_id, name, joined_at) VALUES (?, ?, ?, ?)",
                 {caller.userId, coupleId, *name, now});
    }
    if (!ok || !tx.commit()) return HttpReply::error(500, "Could not create the invite");
    // Told only after the commit, so that it doesn't act on a membership that was never stored.
    auth_.membershipChanged();
    return HttpReply::json(*code);
}

// Counts one wrong attempt against both the account and the address. Database errors and a
// caller's own code don't come here, as neither is a guess.
void Procedures::noteFailedJoin(const Call& call) {
    failedJoinsByUser_.note(call.caller.userId);
    failedJoinsByAddress_.note(call.address);
}

// Puts the caller into the pair that holds the code. The checks go from cheap to costly: argument
// types, existing partner, attempts left, and only then the database. A code that is unknown,
// expired or of a full pair counts as a failed attempt.
HttpReply Procedures::joinCouple(const Call& call) {
    const Caller& caller = call.caller;
    const auto codeArg = textArg(call.args, "p_code");
    const auto name = textArg(call.args, "p_name");
    if (!codeArg || !name) return HttpReply::error(400, "p_code and p_name must be text");
    if (caller.hasPartner()) return refused("Senin zaten bir çiftin var.");
    // Checked before the code is looked at, so a blocked caller learns
    // nothing. Per address too: new accounts cost nothing.
    if (failedJoinsByUser_.exhausted(caller.userId) ||
        failedJoinsByAddress_.exhausted(call.address)) {
        return HttpReply::error(429, "Çok fazla deneme. Bir dakika sonra tekrar dene.");
    }
    // Codes are made in upper case, so " abc234 " typed by hand still finds "ABC234".
    const QString code = codeArg->trimmed().toUpper();

    // One transaction from the lookup to the new membership: of two joiners
    // of one code exactly one finds the pair still open.
    Transaction tx(db_);
    if (!tx.started()) return HttpReply::error(500, "Could not join");
    // The member count comes with the pair in one query, so the checks below all judge the same
    // state.
    const auto found = db_.select(
        "SELECT v.id, v.invite_expires_at, (SELECT COUNT(*) FROM members m WHERE m.couple_id = "
        "v.id) "
        "FROM vendrix v WHERE v.invite_code = ?",
        {code});
    // No result at all is a database error and costs the caller no attempt; an empty result is a
    // wrong code and does.
    if (!found) return HttpReply::error(500, "Could not join");
    if (code.isEmpty() || found->isEmpty()) {
        noteFailedJoin(call);
        return refused("Bu kod bulunamadı.");
    }
    const QString coupleId = found->first().at(0).toString();
    // Must come before the caller's waiting pair is dissolved below, or joining with one's own
    // code would delete the very pair being joined.
    if (coupleId == caller.coupleId) return refused("Bu senin kendi davet kodun.");
    if (found->first().at(2).toInt() >= 2) {
        noteFailedJoin(call);
        return refused("Bu çift zaten dolu.");
    }
    const QDateTime expires = Timestamps::parse(found->first().at(1).toString());
    // An expiry that can't be read counts as expired, and so does the exact moment of expiry.
    if (!expires.isValid() || expires <= clock_.now()) {
        noteFailedJoin(call);
        return refused("Davetin süresi dolmuş.");
    }
    // A caller still waiting on an invite of their own gives it up.
    const QString abandoned = caller.coupleId;
    // Callers with a partner were refused above, so this pair can hold nobody but the caller. It
    // shares the transaction with the new membership: if joining fails, the old invite isn't lost.
    if (!abandoned.isEmpty() && !dissolveRows(abandoned))
        return HttpReply::error(500, "Could not join");
    if (!db_.exec("INSERT INTO members (user_id, couple_id, name, joined_at) VALUES (?, ?, ?, ?)",
                  {caller.userId, coupleId, *name, clock_.timestamp()}) ||
        !tx.commit()) {
        return HttpReply::error(500, "Could not join");
    }
    auth_.membershipChanged();
    // The old pair's files and connections go only now that its rows are gone for good.
    if (!abandoned.isEmpty()) dissolved(abandoned);
    return HttpReply::json(coupleId);
}

// Only for a pair still waiting for its second member. The new code overwrites the old one, which
// stops working at once because joining looks up the stored code.
HttpReply Procedures::renewInvite(const Call& call) {
    const Caller& caller = call.caller;
    if (!caller.inPair()) return refused("Çift yok.");
    if (caller.hasPartner()) return refused("Çiftin zaten tamam, yeni davet gerekmiyor.");
    Transaction tx(db_);
    const auto code = newInviteCode();
    if (!tx.started() || !code ||
        !db_.exec("UPDATE vendrix SET invite_code = ?, invite_expires_at = ? WHERE id = ?",
                  {*code, inviteExpiry(), caller.coupleId}) ||
        !tx.commit()) {
        return HttpReply::error(500, "Could not renew the invite");
    }
    return HttpReply::json(*code);
}

// Deletes a pair and what hangs on it, the pair's own row last, after the rows that carry its id.
// The first failure ends the chain and returns false; the caller must then not commit, or half a
// pair would remain. Needs the caller's open transaction and touches rows only.
bool Procedures::dissolveRows(const QString& coupleId) {
    return db_.exec("DELETE FROM members WHERE couple_id = ?", {coupleId}) &&
           db_.exec("DELETE FROM shared_state WHERE couple_id = ?", {coupleId}) &&
           db_.exec("DELETE FROM events WHERE couple_id = ?", {coupleId}) &&
           objects_.removeRows("surprises", coupleId) &&
           db_.exec("DELETE FROM vendrix WHERE id = ?", {coupleId});
}

// The second half of dissolveRows(), to be called once that has been committed: it deletes files
// and closes connections, which no rollback would bring back.
void Procedures::dissolved(const QString& coupleId) {
    auth_.membershipChanged();
    objects_.removeFiles("surprises", coupleId);
    realtime_.closePair(coupleId);
}

// Ends the pair for both members, not just for the caller. Someone without a pair gets the same
// success reply, so repeating the call does no harm.
HttpReply Procedures::leaveCouple(const Call& call) {
    const Caller& caller = call.caller;
    if (!caller.inPair()) return HttpReply::json(QJsonValue::Null);
    Transaction tx(db_);
    if (!tx.started() || !dissolveRows(caller.coupleId) || !tx.commit()) {
        return HttpReply::error(500, "Could not leave the pair");
    }
    dissolved(caller.coupleId);
    return HttpReply::json(QJsonValue::Null);
}

HttpReply Procedures::myCouple(const Call& call) {
    return HttpReply::json(call.caller.inPair() ? QJsonValue(call.caller.coupleId)
                                                : QJsonValue::Null);
}

// Removes the account and, if there is one, the whole pair, so the partner is left without a pair
// too. The user's row goes last, after the rows that carry its id. tx.commit() ends the chain, so
// `ok` means that everything is stored, and only then are files deleted and connections closed.
HttpReply Procedures::deleteMyAccount(const Call& call) {
    const Caller& caller = call.caller;
    Transaction tx(db_);
    const bool ok = tx.started() && (!caller.inPair() || dissolveRows(caller.coupleId)) &&
                    db_.exec("DELETE FROM characters WHERE user_id = ?", {caller.userId}) &&
                    objects_.removeRows("characters", caller.userId) &&
                    db_.exec("DELETE FROM devices WHERE user_id = ?", {caller.userId}) &&
                    auth_.revokeTokens(caller.userId) &&
                    db_.exec("DELETE FROM users WHERE id = ?", {caller.userId}) && tx.commit();
    if (!ok) return HttpReply::error(500, "Could not delete the account");
    auth_.membershipChanged();
    if (caller.inPair()) dissolved(caller.coupleId);
    objects_.removeFiles("characters", caller.userId);
    realtime_.closeUser(caller.userId);
    return HttpReply::json(QJsonValue::Null);
}

// p_token and p_sandbox are required; p_lang and p_live may be missing or null, and both are then
// stored as NULL.
HttpReply Procedures::registerDevice(const Call& call) {
    const QJsonValue token = call.args.value("p_token");
    const QJsonValue sandbox = call.args.value("p_sandbox");
    const QJsonValue lang = call.args.value("p_lang");
    const QJsonValue live = call.args.value("p_live");
    if (!token.isString() || token.toString().isEmpty() || !sandbox.isBool() ||
        !(lang.isString() || lang.isUndefined() || lang.isNull()) ||
        !(live.isString() || live.isUndefined() || live.isNull())) {
        return HttpReply::error(400, "p_token (text) and p_sandbox (boolean) are required");
    }
    // A user's known token is updated rather than added again. The update replaces every setting,
    // so leaving out p_lang clears the language stored before.
    if (!db_.exec("INSERT INTO devices (user_id, token, sandbox, lang, live, updated_at) "
                  "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (user_id, token) DO UPDATE SET "
                  "sandbox = excluded.sandbox, lang = excluded.lang, live = excluded.live, "
                  "updated_at = excluded.updated_at",
                  {call.caller.userId, token.toString(), sandbox.toBool() ? 1 : 0,
                   lang.isString() ? QVariant(lang.toString()) : QVariant(),
                   live.isString() ? QVariant(live.toString()) : QVariant(), clock_.timestamp()})) {
        return HttpReply::error(500, "Could not register the device");
    }
    return HttpReply::json(QJsonValue::Null);
}

HttpReply Procedures::activateCharacter(const Call& call) {
    const Caller& caller = call.caller;
    const QJsonValue id = call.args.value("p_id");
    if (!id.isString()) return HttpReply::error(400, "p_id must be text");
    Transaction tx(db_);
    if (!tx.started()) return HttpReply::error(500, "Could not activate the character");
    // Someone else's character or one that isn't ready gets the same 404 as an unknown id.
    const auto mine =
        db_.value("SELECT 1 FROM characters WHERE id = ? AND user_id = ? AND status = 'ready'",
                  {id.toString(), caller.userId});
    if (!mine) return HttpReply::error(404, "Karakter bulunamadı.");
    // One statement switches the chosen character on and the user's others off, since (id = ?) is
    // 1 for the match and 0 for the rest. Of A, B and C with B chosen, the result is 0, 1, 0.
    if (!db_.exec("UPDATE characters SET active = (id = ?) WHERE user_id = ?",
                  {id.toString(), caller.userId}) ||
        !tx.commit()) {
        return HttpReply::error(500, "Could not activate the character");
    }
    return HttpReply::json(QJsonValue::Null);
}

// A single statement, so it needs no transaction of its own. It succeeds too when no character was
// active.
HttpReply Procedures::deactivateCharacter(const Call& call) {
    if (!db_.exec("UPDATE characters SET active = 0 WHERE user_id = ?", {call.caller.userId})) {
        return HttpReply::error(500, "Could not deactivate the character");
    }
    return HttpReply::json(QJsonValue::Null);
}
