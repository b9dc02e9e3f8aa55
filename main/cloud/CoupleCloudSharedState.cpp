// The pair's shared-state rows, one per key.
#include "cloud/CoupleCloud.h"

#include "platform/Json.h"

#include <QTimeZone>

Task<CloudResult<void>> CoupleCloud::putState(QString key, QByteArray value) {
    if (!coupleID_ || !session_) co_return CloudError::server("Çift yok");
    // Parsed first, so the value goes into the row as JSON and not as a quoted string.
    const auto parsed = Json::parse(value);
    if (!parsed) co_return CloudError::json(QStringLiteral("invalid JSON"));
    const QJsonObject row{{"couple_id", *coupleID_},
                          {"key", key},
                          {"value", *parsed},
                          {"updated_by", session_->userID}};
    // The conflict target is pair and key together, so merge-duplicates turns a second write of
    // the same key into an update of its row; return=minimal asks for no row back.
    const CloudRequest upsert{
        .method = "POST",
        .path = "/rest/v1/shared_state?on_conflict=couple_id,key",
        .raw = Json::serialize(row),
        .contentType = "application/json",
        .headers = {{"Prefer", "resolution=merge-duplicates,return=minimal"}}};
    const auto written = co_await request(upsert);
    if (!written) co_return written.error();
    co_return {};
}

// An empty answer covers no pair, a failed request, no row, and a value that is neither object nor
// array; the caller cannot tell these apart.
Task<std::optional<CoupleCloud::StateRow>> CoupleCloud::getState(QString key) {
    if (!coupleID_) co_return std::nullopt;
    // Encoded because the key goes into a query string: a plain "a&b" would end the filter at "a".
    const auto rows = co_await jsonRows(
        "GET", "/rest/v1/shared_state?couple_id=eq." + percentEncoded(*coupleID_) + "&key=eq." +
                   percentEncoded(key) + "&select=value,updated_at");
    if (!rows || rows->isEmpty()) co_return std::nullopt;
    const QJsonValue value = rows->first().value("value");
    if (!value.isObject() && !value.isArray()) co_return std::nullopt;
    const QJsonValue updated = rows->first().value("updated_at");
    std::optional<QDateTime> at;
    if (updated.isString()) at = parseDate(updated.toString());
    // Unknown: the distant past, so every record made here survives a merge.
    co_return StateRow{Json::serialize(value),
                       at.value_or(QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()))};
}
