/*
 * Answers a record reader's questions about one field from either of two sources: a QJsonObject
 * already parsed, or the raw text of a flat object scanned in a single pass. FlatObject::read()
 * walks the bytes with one index, checks the grammar as it goes and stores views into the text
 * rather than copies. Decoding waits until a getter asks for the value, so unread strings cost no
 * conversion. The getters look a key up through find() and give the same neutral value as
 * ObjectFields for a missing key or a wrong type. Text that read() refuses is left for the caller
 * to parse in full.
 */
#include "platform/JsonFields.h"

#include <cmath>

namespace Json {

// A missing key gives undefined and a key set to null gives null, so a reader can tell the two
// apart. Arrays and objects both come out as other, which FlatObject does not yield because read()
// refuses nested values.
Type ObjectFields::type(QLatin1StringView key) const {
    const QJsonValue v = o_.value(key);
    switch (v.type()) {
        case QJsonValue::Undefined:
            return Type::undefined;
        case QJsonValue::Null:
            return Type::null;
        case QJsonValue::Bool:
            return Type::boolean;
        case QJsonValue::Double:
            return Type::number;
        case QJsonValue::String:
            return Type::string;
        default:
            return Type::other;
    }
}

// A missing key or a value that is not text becomes an empty string here, which fromString() turns
// into the null id. The one isNull() check therefore covers absent, wrongly typed and malformed
// values alike.
std::optional<QUuid> ObjectFields::uuid(QLatin1StringView key) const {
    const QUuid id = QUuid::fromString(o_.value(key).toString());
    if (id.isNull()) return std::nullopt;
    return id;
}

namespace {

bool space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// Bytes after the lead have the form 10xxxxxx, so masking the top two bits tells them from ASCII
// and from leads.
bool continuation(uchar c) {
    return (c & 0xC0) == 0x80;
}

// One well-formed UTF-8 sequence of two to four bytes at `i`, moved past;
// false for a malformed one and for a noncharacter, which are left to the
// general parser.
bool scanUtf8(QByteArrayView t, qsizetype& i) {
    const uchar lead = uchar(t[i]);
    int more = 0;
    uchar low = 0x80, high = 0xBF;  // bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
    } else {
        return false;
    }
    // A lead with `more` followers needs more + 1 bytes. E2 82 at the end of the text leaves 2
    // bytes while more is 2, so it is refused before anything past the end is read.
    if (t.size() - i <= more) return false;
    const uchar second = uchar(t[i + 1]);
    if (second < low || second > high) return false;
    // The lead keeps 5, 4 or 3 payload bits for 1, 2 or 3 followers, and each follower adds 6. E2
    // 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
    char32_t cp = lead & (0x3F >> more);
    for (int k = 1; k <= more; ++k) {
        const uchar c = uchar(t[i + k]);
        if (!continuation(c)) return false;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Refuses U+FDD0 to U+FDEF and the last two code points of each plane. The mask ignores the
    // plane, so U+FFFE and U+1FFFF are both caught.
    if ((cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE) return false;
    i += more + 1;
    return true;
}

}  // namespace

// The index moves forward and is compared with n before a byte is read, because a view need not
// end in a zero byte. Keep that order when adding a case.
std::optional<FlatObject> FlatObject::read(QByteArrayView t) {
    const qsizetype n = t.size();
    qsizetype i = 0;
    auto skip = [&] {
        while (i < n && space(t[i])) ++i;
    };
    skip();
    if (i == n || t[i] != '{') return std::nullopt;
    ++i;
    skip();
    FlatObject object;
    if (i < n && t[i] == '}') {
        ++i;
    } else {
        for (;;) {
            // The key: plain printable ASCII only.
            if (i == n || t[i] != '"') return std::nullopt;
            const qsizetype keyStart = ++i;
            while (i < n && t[i] != '"') {
                const uchar c = uchar(t[i]);
                if (c < 0x20 || c >= 0x7F || c == '\\') return std::nullopt;
                ++i;
            }
            if (i == n) return std::nullopt;
            Field field;
            field.key = t.sliced(keyStart, i - keyStart);
            ++i;
            // The field is appended after its value has been read, so this search sees just the
            // earlier keys and a match means a duplicate.
            if (object.find(QLatin1StringView(field.key))) return std::nullopt;
            skip();
            if (i == n || t[i] != ':') return std::nullopt;
            ++i;
            skip();
            if (i == n) return std::nullopt;

            const char c = t[i];
            if (c == '"') {
                const qsizetype start = ++i;
                for (;;) {
                    if (i == n) return std::nullopt;
                    const uchar b = uchar(t[i]);
                    if (b == '"') break;
                    if (b == '\\') {
                        // Besides guarding the read of t[i + 1], this ensures that a backslash in
                        // `raw` has its second byte there too, which string() relies on.
                        if (i + 1 == n) return std::nullopt;
                        switch (t[i + 1]) {
                            case '"':
                            case '\\':
                            case '/':
                            case 'b':
                            case 'f':
                            case 'n':
                            case 'r':
                            case 't':
                                break;
                            default:
                                return std::nullopt;  // \u and anything unknown
                        }
                        field.escaped = true;
                        i += 2;
                    } else if (b >= 0x80) {
                        // Tells uuid() that the bytes cannot be taken as Latin-1. A byte from 0x80
                        // up means one thing in Latin-1 and another in UTF-8.
                        field.ascii = false;
                        if (!scanUtf8(t, i)) return std::nullopt;
                    } else if (b < 0x20) {
                        return std::nullopt;
                    } else {
                        ++i;
                    }
                }
                field.type = Type::string;
                field.raw = t.sliced(start, i - start);
                ++i;
            } else if (c == 't' || c == 'f' || c == 'n') {
                const QByteArrayView word = c == 't' ? "true" : c == 'f' ? "false" : "null";
                // Shortening to what is left keeps first() within the view. A cut "tru" then
                // compares unequal to "true" and is refused.
                if (t.sliced(i).first(qMin(n - i, word.size())) != word) return std::nullopt;
                i += word.size();
                field.type = c == 'n' ? Type::null : Type::boolean;
                field.flag = c == 't';
            } else if (c == '-' || digit(c)) {
                // Strict JSON numbers, converted by the functions the general
                // parser uses: a whole number as a 64-bit integer, else a double.
                const qsizetype start = i;
                if (t[i] == '-') ++i;
                if (i == n || !digit(t[i])) return std::nullopt;
                // A leading zero ends the whole part. In 012 the number is read as 0, and the 1
                // that follows is neither a comma nor a closing brace, so the object is refused.
                if (t[i] == '0') {
                    ++i;
                } else {
                    while (i < n && digit(t[i])) ++i;
                }
                bool whole = true;
                if (i < n && t[i] == '.') {
                    whole = false;
                    ++i;
                    if (i == n || !digit(t[i])) return std::nullopt;
                    while (i < n && digit(t[i])) ++i;
                }
                if (i < n && (t[i] == 'e' || t[i] == 'E')) {
                    whole = false;
                    ++i;
                    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
                    if (i == n || !digit(t[i])) return std::nullopt;
                    while (i < n && digit(t[i])) ++i;
                }
                const QByteArrayView text = t.sliced(start, i - start);
                bool ok = false;
                if (whole) {
                    const qlonglong value = text.toLongLong(&ok);
                    if (ok) field.number = double(value);
                }
                // Reached for fractions and exponents, and for whole numbers beyond 64 bits:
                // 9223372036854775808 fails toLongLong(), leaves ok false and is read as a double.
                // A value too large for a double is refused below.
                if (!ok) field.number = text.toDouble(&ok);
                if (!ok || !std::isfinite(field.number)) return std::nullopt;
                field.type = Type::number;
            } else {
                return std::nullopt;  // an array or an object
            }
            object.fields_.append(field);

            skip();
            if (i == n) return std::nullopt;
            if (t[i] == '}') {
                ++i;
                break;
            }
            if (t[i] != ',') return std::nullopt;
            // After a comma the loop demands a quote, so a trailing comma as in {"a":1,} is
            // refused at the top of the next round.
            ++i;
            skip();
        }
    }
    skip();
    // Anything but white space after the closing brace means the text is more than one object.
    if (i != n) return std::nullopt;
    return object;
}

// A linear search, which suits the small number of fields in a record. The pointer leads into
// fields_, so it holds no longer than this object, and appending a field may move it.
const FlatObject::Field* FlatObject::find(QLatin1StringView key) const {
    for (const Field& field : fields_) {
        if (field.key.size() == key.size() &&
            std::equal(field.key.begin(), field.key.end(), key.begin()))
            return &field;
    }
    return nullptr;
}

Type FlatObject::type(QLatin1StringView key) const {
    const Field* field = find(key);
    return field ? field->type : Type::undefined;
}

bool FlatObject::boolean(QLatin1StringView key) const {
    const Field* field = find(key);
    return field && field->type == Type::boolean && field->flag;
}

double FlatObject::number(QLatin1StringView key) const {
    const Field* field = find(key);
    return field && field->type == Type::number ? field->number : 0;
}

// Without escapes the raw bytes are converted directly. With them the text is first rebuilt byte
// by byte, which cannot split a character: no byte of a multi-byte UTF-8 sequence equals a
// backslash.
QString FlatObject::string(QLatin1StringView key) const {
    const Field* field = find(key);
    if (!field || field->type != Type::string) return QString();
    if (!field->escaped) return QString::fromUtf8(field->raw);
    QByteArray plain;
    plain.reserve(field->raw.size());
    for (qsizetype i = 0; i < field->raw.size(); ++i) {
        char c = field->raw[i];
        if (c == '\\') {
            switch (field->raw[++i]) {
                case 'b':
                    c = '\b';
                    break;
                case 'f':
                    c = '\f';
                    break;
                case 'n':
                    c = '\n';
                    break;
                case 'r':
                    c = '\r';
                    break;
                case 't':
                    c = '\t';
                    break;
                default:
                    c = field->raw[i];  // " \ /
            }
        }
        plain.append(c);
    }
    return QString::fromUtf8(plain);
}

// Plain ASCII text is parsed straight from the view, without building a QString first. Other text
// goes through string(), since an id may be written with escapes or hold characters that make it
// invalid.
std::optional<QUuid> FlatObject::uuid(QLatin1StringView key) const {
    const Field* field = find(key);
    if (!field || field->type != Type::string) return std::nullopt;
    const QUuid id = field->ascii && !field->escaped
                         ? QUuid::fromString(QLatin1StringView(field->raw))
                         : QUuid::fromString(string(key));
    if (id.isNull()) return std::nullopt;
    return id;
}

QJsonValue FlatObject::value(QLatin1StringView key) const {
    const Field* field = find(key);
    if (!field) return QJsonValue(QJsonValue::Undefined);
    switch (field->type) {
        case Type::null:
            return QJsonValue(QJsonValue::Null);
        case Type::boolean:
            return QJsonValue(field->flag);
        case Type::number:
            return QJsonValue(field->number);
        case Type::string:
            return QJsonValue(string(key));
        default:
            return QJsonValue(QJsonValue::Undefined);
    }
}

}  // namespace Json
