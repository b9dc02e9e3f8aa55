/*
 * Scans the C++ sources under main/ for literals passed straight to T or TN and checks them
 * against the JSON tables in resources/Strings. TCallScanner turns one file's bytes into texts
 * with line numbers, textsPassedToT() gathers them across files without repeats, and readTable()
 * loads one language. The tests then require the tables to be well formed and compiled in, to hold
 * each text found, and to keep their keys' placeholders. Two further tests run the scanner and
 * placeholders() on fixed samples, since the other results depend on them.
 */
#include "platform/Json.h"
#include "support/TestEnv.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

const QStringList kTableCodes{"en", "ja", "ko", "de", "fr", "zh-Hant", "es", "it"};

// A small C++ lexer, just enough to find string literals passed directly as
// the first argument of T(...): comments, character literals and strings are
// skipped so that their contents never look like a call.
class TCallScanner {
  public:
    explicit TCallScanner(const QByteArray& source) : s(source.toStdString()) {}

    struct Found {
        QString text;
        int line;
    };

    // Walks the source once, each branch moving i forward by at least one byte. After a T the walk
    // resumes right behind the name, not behind its argument list, so the arguments are scanned
    // too: T("%@ dedi", T("Merhaba")) gives the outer text first, then "Merhaba".
    std::vector<Found> calls() const {
        std::vector<Found> found;
        size_t i = 0;
        while (i < s.size()) {
            const char c = s[i];
            if (skipComment(i)) continue;
            if (c == '\'') {
                skipQuoted(i, '\'');
            } else if (c == '"') {
                readString(i, i);
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                // A pp-number, so that 1'000 is not a character literal.
                while (i < s.size() && (isIdent(s[i]) || s[i] == '\'' || s[i] == '.')) ++i;
            } else if (isIdentStart(c)) {
                const size_t start = i;
                while (i < s.size() && isIdent(s[i])) ++i;
                const std::string word = s.substr(start, i - start);
                // A word touching a quote may be a prefix, as in u8"é", and must be taken together
                // with its literal, because raw strings end by a different rule.
                if (i < s.size() && (s[i] == '"' || (s[i] == '\'' && !isRawPrefix(word))) &&
                    isStringPrefix(word)) {
                    if (s[i] == '"')
                        readString(i, start);
                    else
                        skipQuoted(i, '\'');
                } else if ((word == "T" || word == "TN") && !isMemberAccess(start)) {
                    if (auto text = literalArgument(i))
                        found.push_back(
                            {*text, int(std::count(s.begin(), s.begin() + start, '\n')) + 1});
                }
            } else {
                ++i;
            }
        }
        return found;
    }

    QStringList literals() const {
        QStringList texts;
        for (const Found& f : calls()) texts << f.text;
        return texts;
    }

  private:
    // Bytes from 0x80 up count as letters, so a multi-byte UTF-8 character stays inside its word
    // and a T right after it is not taken for a separate name. The cast matters because
    // std::isalpha is undefined for a negative char.
    static bool isIdentStart(char c) {
        return std::isalpha(static_cast<unsigned char>(c)) || c == '_' ||
               static_cast<unsigned char>(c) >= 0x80;
    }
    static bool isIdent(char c) {
        return isIdentStart(c) || std::isdigit(static_cast<unsigned char>(c));
    }
    static bool isStringPrefix(const std::string& w) {
        return w == "u8" || w == "u" || w == "U" || w == "L" || isRawPrefix(w);
    }
    static bool isRawPrefix(const std::string& w) {
        return w == "R" || w == "u8R" || w == "uR" || w == "UR" || w == "LR";
    }

    // Looks back past white space at what precedes the name. A '>' counts only with '-' before it,
    // so p -> T("c") is a member call while a > T("c") is not.
    bool isMemberAccess(size_t identStart) const {
        size_t k = identStart;
        while (k > 0 && std::isspace(static_cast<unsigned char>(s[k - 1]))) --k;
        if (k == 0) return false;
        return s[k - 1] == '.' || (s[k - 1] == '>' && k >= 2 && s[k - 2] == '-');
    }

    bool skipComment(size_t& i) const {
        if (s.compare(i, 2, "//") == 0) {
            i = s.find('\n', i);
            if (i == std::string::npos) i = s.size();
            return true;
        }
        if (s.compare(i, 2, "/*") == 0) {
            i = s.find("*/", i + 2);
            i = i == std::string::npos ? s.size() : i + 2;
            return true;
        }
        return false;
    }

    void skipSpaceAndComments(size_t& i) const {
        while (i < s.size()) {
            if (std::isspace(static_cast<unsigned char>(s[i])))
                ++i;
            else if (!skipComment(i))
                return;
        }
    }

    // Enters with i on the opening quote. A newline also ends the scan, which limits a stray quote
    // to its own line. i may finish beyond s.size(), so callers must compare with < and not with
    // !=.
    void skipQuoted(size_t& i, char quote) const {
        for (++i; i < s.size() && s[i] != quote && s[i] != '\n'; ++i) {
            if (s[i] == '\\') ++i;
        }
        ++i;
    }

    static void appendUtf8(std::string& out, char32_t cp) {
        const QString text = QString::fromUcs4(&cp, 1);
        out += text.toStdString();
    }

    // Reads the literal whose prefix starts at `prefixStart` and whose quote is
    // at `i`; leaves `i` after it (and after any user-defined suffix).
    std::string readString(size_t& i, size_t prefixStart) const {
        std::string out;
        const bool raw = prefixStart < i && s[i - 1] == 'R';
        ++i;
        if (raw) {
            const size_t open = s.find('(', i);
            if (open == std::string::npos) {
                i = s.size();
                return out;
            }
            // For R"x(a"b)x" the delimiter is x, so the literal ends at )x" and the quote after a
            // is plain text. Backslashes are copied untouched in this branch.
            const std::string close = ")" + s.substr(i, open - i) + "\"";
            const size_t end = s.find(close, open + 1);
            const size_t stop = end == std::string::npos ? s.size() : end;
            out = s.substr(open + 1, stop - open - 1);
            i = end == std::string::npos ? s.size() : end + close.size();
        } else {
            while (i < s.size() && s[i] != '"' && s[i] != '\n') {
                if (s[i] != '\\' || i + 1 >= s.size()) {
                    out += s[i++];
                    continue;
                }
                const char e = s[i + 1];
                i += 2;
                switch (e) {
                    case 'n':
                        out += '\n';
                        break;
                    case 't':
                        out += '\t';
                        break;
                    case 'r':
                        out += '\r';
                        break;
                    case 'a':
                        out += '\a';
                        break;
                    case 'b':
                        out += '\b';
                        break;
                    case 'f':
                        out += '\f';
                        break;
                    case 'v':
                        out += '\v';
                        break;
                    case 'x': {
                        // A hex escape has no fixed length, so digits are taken until something
                        // else appears. Each escape yields a single byte: \xc3\xa7 adds two bytes
                        // that become ç only when the finished text is decoded.
                        const size_t start = i;
                        while (i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i]))) ++i;
                        out += char(std::stoul(s.substr(start, i - start), nullptr, 16));
                        break;
                    }
                    case 'u':
                    case 'U': {
                        const size_t digits = e == 'u' ? 4 : 8;
                        appendUtf8(out, char32_t(std::stoul(s.substr(i, digits), nullptr, 16)));
                        i += digits;
                        break;
                    }
                    default:
                        if (e >= '0' && e <= '7') {
                            // Octal escapes have at most three digits, the first already in e. For
                            // \101 the value goes 1, 8, 65, which is A.
                            unsigned value = e - '0';
                            for (int n = 0; n < 2 && i < s.size() && s[i] >= '0' && s[i] <= '7';
                                 ++n)
                                value = value * 8 + (s[i++] - '0');
                            out += char(value);
                        } else {
                            out += e;  // \" \\ \' \?
                        }
                }
            }
            ++i;
        }
        while (i < s.size() && isIdent(s[i])) ++i;
        return out;
    }

    // After "T" at `i`: "(", one or more adjacent literals, then "," or ")".
    std::optional<QString> literalArgument(size_t i) const {
        skipSpaceAndComments(i);
        if (i >= s.size() || s[i] != '(') return std::nullopt;
        ++i;
        std::string text;
        bool any = false;
        while (true) {
            skipSpaceAndComments(i);
            // A word here is accepted only as a prefix directly followed by a quote. In
            // T(QString("b")) a parenthesis follows QString, so the loop ends with nothing read.
            // An empty literal still sets any and counts as a text.
            size_t start = i;
            while (i < s.size() && isIdent(s[i])) ++i;
            if (i >= s.size() || s[i] != '"' ||
                !(start == i || isStringPrefix(s.substr(start, i - start))))
                break;
            text += readString(i, start);
            any = true;
        }
        if (!any) return std::nullopt;
        skipSpaceAndComments(i);
        // Another character after the literal means a larger expression, such as T("a" + x), whose
        // text cannot be known from the source.
        if (i >= s.size() || (s[i] != ',' && s[i] != ')')) return std::nullopt;
        return QString::fromStdString(text);
    }

    std::string s;
};

struct Use {
    QString text;
    QString where;
};

// Every literal passed to T in main/, with the first place it appears.
std::vector<Use> textsPassedToT() {
    const QString root = TestEnv::sourceDir() + "/main";
    std::vector<Use> uses;
    QMap<QString, bool> seen;
    QStringList files;
    QDirIterator it(root, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    // QDirIterator promises no order, so the sort is what keeps the place reported for a repeated
    // text the same on each run.
    files.sort();
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        for (const auto& call : TCallScanner(file.readAll()).calls()) {
            if (seen.contains(call.text)) continue;
            seen.insert(call.text, true);
            uses.push_back({call.text, path.mid(TestEnv::sourceDir().size() + 1) + ":" +
                                           QString::number(call.line)});
        }
    }
    return uses;
}

struct Table {
    QMap<QString, QString> entries;
    QString problem;  // empty when the file is a JSON object of non-empty strings
};

Table readTable(const QString& code) {
    Table table;
    QFile file(TestEnv::sourceDir() + "/resources/Strings/" + code + ".json");
    if (!file.open(QIODevice::ReadOnly)) {
        table.problem = "cannot be read";
        return table;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        table.problem =
            "is not JSON: " + error.errorString() + " at offset " + QString::number(error.offset);
        return table;
    }
    if (!doc.isObject()) {
        table.problem = "is not a JSON object";
        return table;
    }
    const QJsonObject object = doc.object();
    for (auto i = object.begin(); i != object.end(); ++i) {
        if (!i.value().isString() || i.value().toString().isEmpty()) {
            table.problem = "has a value that is not a non-empty string under " + i.key();
            return table;
        }
        table.entries.insert(i.key(), i.value().toString());
    }
    return table;
}

// The placeholders a format pattern fills, "%%" excluded, in sorted order.
QStringList placeholders(const QString& text) {
    // The %% alternative comes first so that it consumes both signs: in %%@ the match is %% and
    // the @ left over is no placeholder. Width and precision stay in the match, so %d and %02d
    // count as different.
    static const QRegularExpression pattern(R"(%(%|0?\d*(?:\.\d*)?l*[@disuf]))");
    QStringList found;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QString match = it.next().captured(0);
        if (match != "%%") found << match;
    }
    // Sorting lets a translation reorder its placeholders, while duplicates stay in the list, so
    // losing one of two %02d still shows.
    found.sort();
    return found;
}

std::string quoted(const QString& text) {
    return Json::serialize(QJsonValue(text)).toStdString();
}

TEST(TranslationTables, ScannerFindsOnlyLiteralsPassedDirectlyToT) {
    struct Row {
        const char* name;
        QByteArray source;
        QStringList expected;
    };
    // Most samples are raw literals so that the scanner receives their backslashes unprocessed;
    // the -- delimiter is needed because one sample contains )" itself. In the digit separator
    // row, reading the apostrophes as quotes would swallow everything from 1' to 2', T("a")
    // included.
    const std::vector<Row> rows{
        {"plain call", R"--(x = T("Merhaba");)--", {"Merhaba"}},
        {"with arguments", R"--(T("Sunucu hatası (%@)", code))--", {"Sunucu hatası (%@)"}},
        {"a count", R"--(TN("%@ zarf", n, n))--", {"%@ zarf"}},
        {"adjacent literals and spaces", "T (\n  \"Bir \" /* c */ \"iki\" ,n)", {"Bir iki"}},
        {"escapes", R"--(T("\"a\" \\ b\n\t\u00fc\xc3\xa7\101"))--", {"\"a\" \\ b\n\tüçA"}},
        {"raw and prefixed", R"--(T(R"x(a"b)x"); T(u8"é"); T(u"ö"))--", {"a\"b", "é", "ö"}},
        {"global qualification", R"--(::T("q"))--", {"q"}},
        {"identifiers ending in T",
         R"--(QT("a"); SORT("b"); assertT("c"); my_T("d"); T2("e");)--",
         {}},
        {"member calls", R"--(o.T("a"); p->T("b"); p -> T("c");)--", {}},
        {"comments", "// T(\"a\")\n/* T(\"b\") */ T(\"c\")", {"c"}},
        {"inside strings and characters",
         R"--(s = "T(\"a\")"; c = '"'; d = '\''; T("b"))--",
         {"b"}},
        {"digit separators", R"--(n = 1'000; T("a"); m = 2'0;)--", {"a"}},
        {"not a literal first argument", R"--(T(name); T("a" + x); T(QString("b")); T())--", {}},
        {"nested call", R"--(T("%@ dedi", T("Merhaba")))--", {"%@ dedi", "Merhaba"}},
        {"the definition", "inline QString T(const QString& text) { return x; }", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TCallScanner(row.source).literals(), row.expected);
    }
}

TEST(TranslationTables, EveryTableIsAnObjectOfStringsBuiltIntoTheProgram) {
    for (const QString& code : kTableCodes) {
        SCOPED_TRACE(code.toStdString());
        const Table table = readTable(code);
        EXPECT_TRUE(table.problem.isEmpty()) << "resources/Strings/" << code.toStdString()
                                             << ".json " << table.problem.toStdString();
        // The :/ path is looked up among the compiled-in resources, so a table that exists on disk
        // but was left out of the build passes readTable() and is caught here.
        EXPECT_TRUE(QFile::exists(":/Strings/" + code + ".json"));
    }
    EXPECT_FALSE(QFile::exists(":/Strings/tr.json")) << "Turkish is the source and has no table";
}

TEST(TranslationTables, EveryTextPassedToTIsInEveryTable) {
    // With a wrong source folder the scan would find no texts and the test would pass without
    // checking anything, so it stops here instead.
    ASSERT_TRUE(QFile::exists(TestEnv::sourceDir() + "/main/platform/Lang.h"))
        << "no sources under " << TestEnv::sourceDir().toStdString();
    const std::vector<Use> uses = textsPassedToT();
    QMap<QString, Table> tables;
    for (const QString& code : kTableCodes) tables.insert(code, readTable(code));
    std::string report;
    int count = 0;
    for (const Use& use : uses) {
        QStringList lacking;
        for (const QString& code : kTableCodes) {
            if (!tables[code].entries.contains(use.text)) lacking << code;
        }
        if (lacking.isEmpty()) continue;
        ++count;
        report += "  " + quoted(use.text) + "  (" + use.where.toStdString() + ") missing in " +
                  lacking.join(' ').toStdString() + "\n";
    }
    if (count > 0) {
        ADD_FAILURE() << count << " text(s) passed to T lack a translation in "
                      << "resources/Strings/<code>.json:\n"
                      << report;
    }
}

TEST(TranslationTables, TranslationsKeepTheirKeysPlaceholders) {
    std::string report;
    for (const QString& code : kTableCodes) {
        const Table table = readTable(code);
        for (auto i = table.entries.begin(); i != table.entries.end(); ++i) {
            // The key is the source text itself, so its placeholders are the reference. A table
            // that cannot be read has no entries and adds nothing to this report; the test of the
            // table format names it.
            const QStringList want = placeholders(i.key());
            const QStringList got = placeholders(i.value());
            if (want == got) continue;
            report += code.toStdString() + ": " + quoted(i.key()) + " -> " + quoted(i.value()) +
                      " has [" + got.join(' ').toStdString() + "], wants [" +
                      want.join(' ').toStdString() + "]\n";
        }
    }
    if (!report.empty())
        ADD_FAILURE() << "Translations that change their key's placeholders:\n" << report;
}

TEST(TranslationTables, PlaceholdersAreFoundAsTheFormatterReadsThem) {
    struct Row {
        QString text;
        QStringList expected;
    };
    // In "%100 uyum" the u would be a valid conversion letter, but a space separates it from the
    // digits and the pattern allows none there.
    const std::vector<Row> rows{
        {"%@ ve %d, %02d:%02d, %.1f km", {"%.1f", "%02d", "%02d", "%@", "%d"}},
        {"%%100 ve %%@", {}},
        {"%100 uyum", {}},
        {"%ld sn", {"%ld"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(placeholders(row.text), row.expected);
    }
}

}  // namespace
