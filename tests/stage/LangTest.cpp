/*
 * Checks how the application language is chosen, how a text is looked up in that language's table
 * and how arguments are put into the result. Language choice reads a stored setting first and the
 * system's preferred languages second; lookup goes from the language's own table to the English
 * one and then to the source text. The cases share process-wide settings and tables, so the
 * fixture resets them around each one, and load counts are compared with a value taken at the
 * start of the test.
 */
#include "platform/Lang.h"

#include "platform/NotificationHub.h"
#include "platform/Settings.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

namespace {

// An ASSERT in a helper returns only from the helper, so a failed open is reported but the calling
// test goes on. The QFile destructor closes the file, so its content is on disk when this returns.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
}

// Every case starts with no stored choice, Turkish system languages and the
// built-in tables, and leaves them so.
class LangTest : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset() {
        // Removing the setting differs from storing some default: it lets the system languages
        // decide again.
        Settings::remove("appLanguage");
        Lang::setPreferredLanguagesOverride(QStringList{"tr-TR"});
        Lang::setTableFolder(":/Strings");
    }

    // Small tables: French lacks one English text, German has no file, and
    // the Japanese, Korean, Spanish and Italian files are broken in different ways.
    void useFixtureTables() {
        // The English table is the complete one. French has neither "Sadece İngilizce" nor
        // "Kapat|düğme", so both fall through to English.
        ASSERT_TRUE(folder.isValid());
        const QString d = folder.path() + "/";
        writeFile(d + "en.json", R"({"Merhaba": "Hello", "Sadece İngilizce": "English only",
                                     "Kapat|düğme": "Close", "%d kalp": "%d hearts"})");
        writeFile(d + "fr.json", R"({"Merhaba": "Bonjour", "%d kalp": "%d cœurs"})");
        // The closing brace is left out on purpose, which makes this invalid JSON.
        writeFile(d + "ja.json", R"({"Merhaba": "こんにちは")");
        // This is valid JSON with one number among the values. The whole table is then refused, so
        // even "Merhaba", which has a proper string here, comes out in English.
        writeFile(d + "ko.json", R"({"Merhaba": "안녕하세요", "Kapat|düğme": 5})");
        writeFile(d + "es.json", R"(["Merhaba", "Hola"])");
        writeFile(d + "it.json", R"("Ciao")");
        // The folder is switched only after all the files are written, so no lookup can find it
        // half filled.
        Lang::setTableFolder(folder.path());
    }

    // Each test gets its own folder, because GoogleTest builds a new fixture object per test.
    // TearDown runs before the destructor, so Lang is pointed back at the built-in tables before
    // the folder is deleted.
    QTemporaryDir folder;
};

TEST_F(LangTest, CodeComesFromAValidStoredChoiceElseFromTheSystemLanguages) {
    struct Row {
        const char* name;
        std::optional<QString> stored;
        QStringList preferred;
        QString code;
        QString localeIdentifier;
    };
    // A stored code must match a supported one exactly, including case. System languages are
    // matched more loosely, ignoring case and region and accepting an underscore for a hyphen.
    // They are tried in order and unsupported ones skipped: for {"pt-BR", "es-419"} the first
    // matches nothing and the second gives "es". Chinese counts only when its script or region
    // means Traditional, and English is the last resort.
    const std::vector<Row> rows{
        {"stored Portuguese is ignored", "pt", {"de-DE"}, "de", "de"},
        {"stored code in the wrong case is ignored", "zh-hant", {"it-IT"}, "it", "it"},
        {"a valid stored choice wins", "ko", {"de-DE"}, "ko", "ko"},
        {"stored Turkish wins over the system", "tr", {"en-US"}, "tr", "tr"},
        {"Simplified Chinese is skipped", std::nullopt, {"zh-Hans-CN", "ja-JP"}, "ja", "ja"},
        {"plain Chinese is Simplified", std::nullopt, {"zh", "fr-CA"}, "fr", "fr"},
        {"Hong Kong Chinese", std::nullopt, {"zh-HK"}, "zh-Hant", "zh_Hant"},
        {"Taiwan Chinese", std::nullopt, {"zh-TW", "en"}, "zh-Hant", "zh_Hant"},
        {"Macau Chinese", std::nullopt, {"zh-MO"}, "zh-Hant", "zh_Hant"},
        {"Traditional script", std::nullopt, {"zh-Hant-US"}, "zh-Hant", "zh_Hant"},
        {"underscore form", std::nullopt, {"zh_HK"}, "zh-Hant", "zh_Hant"},
        {"British English", std::nullopt, {"en-GB"}, "en", "en"},
        {"Brazilian Portuguese matches nothing", std::nullopt, {"pt-BR"}, "en", "en"},
        {"unmatched languages are passed over", std::nullopt, {"pt-BR", "es-419"}, "es", "es"},
        {"case is ignored", std::nullopt, {"DE-AT"}, "de", "de"},
        {"Turkish system", std::nullopt, {"tr-TR", "en-US"}, "tr", "tr"},
        {"no system languages", std::nullopt, {}, "en", "en"},
        {"only Simplified Chinese", std::nullopt, {"zh-CN"}, "en", "en"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both branches are needed, since the setting outlives a row and an earlier choice would
        // decide the rows that rely on the system languages.
        if (row.stored)
            Settings::set("appLanguage", *row.stored);
        else
            Settings::remove("appLanguage");
        Lang::setPreferredLanguagesOverride(row.preferred);
        EXPECT_EQ(Lang::code(), row.code);
        EXPECT_EQ(Lang::localeIdentifier(), row.localeIdentifier);
    }
}

TEST_F(LangTest, LocaleFormatsInTheApplicationLanguage) {
    Lang::setPreferredLanguagesOverride(QStringList{"zh-HK"});
    EXPECT_EQ(Lang::locale().language(), QLocale::Chinese);
    EXPECT_EQ(Lang::locale().script(), QLocale::TraditionalChineseScript);
    // The stored choice takes effect on the next call, with no reload in between, and overrides
    // the zh-HK set above.
    Settings::set("appLanguage", "de");
    EXPECT_EQ(Lang::locale().language(), QLocale::German);
    Settings::set("appLanguage", "tr");
    EXPECT_EQ(Lang::locale().language(), QLocale::Turkish);
}

TEST_F(LangTest, SetCodeStoresAnyTextAndPostsTheChange) {
    QSignalSpy changed(&NotificationHub::shared(), &NotificationHub::vendrixLanguageChanged);
    Lang::setPreferredLanguagesOverride(QStringList{"it-IT"});

    Lang::setCode("ja");
    EXPECT_EQ(Settings::string("appLanguage"), "ja");
    EXPECT_EQ(Lang::code(), "ja");

    // An unsupported code is stored and announced like any other. It is only ignored on reading,
    // so code() returns to the system's Italian, and the spy counts two changes.
    Lang::setCode("pt");
    EXPECT_EQ(Settings::string("appLanguage"), "pt");
    EXPECT_EQ(Lang::code(), "it");
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(LangTest, TranslateFallsBackToEnglishThenToTheSourceWithoutItsSuffix) {
    useFixtureTables();
    struct Row {
        const char* name;
        QString code;
        QString key;
        QString expected;
    };
    // The lookup uses the whole key, with the part after the bar. Only when no table has it is the
    // key split at the bars, empty pieces dropped and the first one returned: "|ikinci|üçüncü"
    // gives "ikinci". A lone "|" leaves no piece and comes back unchanged. Turkish is the language
    // of the keys, so it goes straight to that last step.
    const std::vector<Row> rows{
        {"own table", "fr", "Merhaba", "Bonjour"},
        {"only in English", "fr", "Sadece İngilizce", "English only"},
        {"suffix is part of the key", "fr", "Kapat|düğme", "Close"},
        {"in no table", "fr", "Yok|bağlam", "Yok"},
        {"English itself", "en", "Kapat|düğme", "Close"},
        {"no German table", "de", "Merhaba", "Hello"},
        {"no German table, not in English", "de", "Yok", "Yok"},
        {"table that is not JSON", "ja", "Merhaba", "Hello"},
        {"table with a non-string value", "ko", "Merhaba", "Hello"},
        {"table that is an array", "es", "Merhaba", "Hello"},
        {"table that is a bare value", "it", "Merhaba", "Hello"},
        {"Turkish ignores the tables", "tr", "Merhaba", "Merhaba"},
        {"Turkish drops the suffix", "tr", "Kapat|düğme", "Kapat"},
        {"only the first piece", "tr", "a|b|c", "a"},
        {"empty pieces are dropped", "tr", "|ikinci|üçüncü", "ikinci"},
        {"only a bar", "tr", "|", "|"},
        {"empty", "tr", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Settings::set("appLanguage", row.code);
        EXPECT_EQ(Lang::translate(row.key), row.expected);
    }
}

TEST_F(LangTest, EachTableIsReadOnceEvenWhenMissingAndTurkishReadsNone) {
    useFixtureTables();
    // The counter is not reset between tests, so only its growth is checked.
    const int before = Lang::tableLoadCount();

    Settings::set("appLanguage", "tr");
    EXPECT_EQ(T("Kapat|düğme"), "Kapat");
    EXPECT_EQ(Lang::tableLoadCount(), before);

    // A failed read is remembered but not counted: German adds nothing and the English fallback
    // adds one.
    Settings::set("appLanguage", "de");
    EXPECT_EQ(T("Merhaba"), "Hello");
    EXPECT_EQ(Lang::tableLoadCount(), before + 1);  // English; German is missing

    // A German table appearing later is not looked for again.
    writeFile(folder.path() + "/de.json", R"({"Merhaba": "Hallo"})");
    EXPECT_EQ(T("Merhaba"), "Hello");
    Settings::set("appLanguage", "fr");
    // French adds the second load. The English text after it uses the table already read for
    // German.
    EXPECT_EQ(T("Merhaba"), "Bonjour");
    EXPECT_EQ(T("Sadece İngilizce"), "English only");
    EXPECT_EQ(Lang::tableLoadCount(), before + 2);
}

TEST_F(LangTest, ConcurrentFirstLookupsReadEachTableOnce) {
    useFixtureTables();
    Settings::set("appLanguage", "fr");
    const int before = Lang::tableLoadCount();
    // The vector has its full size before any thread starts, so each thread writes to its own
    // element and the references stay valid.
    std::vector<QString> results(8);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&result] { result = T("Sadece İngilizce"); });
    // All threads must be joined before the results are read; otherwise the reads would race with
    // the writes.
    for (auto& thread : threads) thread.join();
    for (const auto& result : results) EXPECT_EQ(result, "English only");
    // The text is missing from the French table, so every thread needs both tables, yet the eight
    // of them cause just two loads.
    EXPECT_EQ(Lang::tableLoadCount(), before + 2);
}

TEST_F(LangTest, TFormatsTheTranslationOnlyWhenGivenArguments) {
    useFixtureTables();
    EXPECT_EQ(T("Az önce gönderdin 💕 %@ sn sonra tekrar", "12"),
              "Az önce gönderdin 💕 12 sn sonra tekrar");
    // Without arguments the text is not treated as a pattern, so a bare percent sign survives.
    EXPECT_EQ(T("%100 uyum"), "%100 uyum");
    EXPECT_EQ(T("%d kalp", 3), "3 kalp");
    Settings::set("appLanguage", "fr");
    EXPECT_EQ(T("%d kalp", 3), "3 cœurs");
    Settings::set("appLanguage", "de");
    // The fallback text is formatted too: with no German table the English pattern is filled in.
    EXPECT_EQ(T("%d kalp", 2), "2 hearts");
}

TEST(LangFormat, FillsPlaceholdersInOnePassInTheGivenLocale) {
    const QLocale tr("tr"), en("en"), de("de");
    struct Row {
        const char* name;
        QString pattern;
        QList<Lang::Arg> args;
        QLocale locale;
        QString expected;
    };
    // The pattern is read once from left to right, and inserted text is not scanned again. For "%@
    // ve %@" with "%@" and "b" the result is "%@ ve b"; replacing one argument after another would
    // put "b" into the first one's text. An unknown conversion stays as it is and uses up no
    // argument, so in "%k %@" the "x" goes to the second. The sign counts towards a padded width:
    // -5 in "%03d" becomes "-05".
    const std::vector<Row> rows{
        {"text", "Merhaba %@!", {QString("Ayşe")}, tr, "Merhaba Ayşe!"},
        {"placeholders inside an argument stay",
         "%@ dedi",
         {QString("%@ %1 %d %% <b>x</b>")},
         tr,
         "%@ %1 %d %% <b>x</b> dedi"},
        {"an argument's placeholder takes no later argument",
         "%@ ve %@",
         {QString("%@"), QString("b")},
         tr,
         "%@ ve b"},
        {"zero padded", "%02d:%02d", {qint64(5), qint64(7)}, tr, "05:07"},
        {"wider than the padding", "%02d", {qint64(123)}, tr, "123"},
        {"negative zero padded", "%03d", {qint64(-5)}, tr, "-05"},
        {"long integer", "%ld sn", {qint64(42)}, tr, "42 sn"},
        {"number as text", "%@ sn", {qint64(12)}, tr, "12 sn"},
        {"Turkish decimal comma", "%.1f km", {2.26}, tr, "2,3 km"},
        {"German decimal comma", "%.1f", {3.14159}, de, "3,1"},
        {"English decimal point", "%.1f", {3.14159}, en, "3.1"},
        {"no group separator", "%.1f", {12345.67}, en, "12345.7"},
        {"whole number as decimal", "%.1f", {qint64(2)}, en, "2.0"},
        {"negative decimal", "%.1f", {-0.76}, en, "-0.8"},
        {"percent sign", "%%%d", {qint64(50)}, tr, "%50"},
        {"escaped percent before @", "%%@ %@", {QString("x")}, tr, "%@ x"},
        {"trailing percent", "%d%", {qint64(9)}, tr, "9%"},
        {"unknown conversion kept", "%k %@", {QString("x")}, tr, "%k x"},
        {"missing argument kept", "%@ ve %@", {QString("a")}, tr, "a ve %@"},
        {"emoji around", "💕%@💕", {QString("😀")}, tr, "💕😀💕"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Lang::format(row.pattern, row.args, row.locale), row.expected);
    }
}

}  // namespace

TEST_F(LangTest, CountsTakeTheSingularForOneWhereTheLanguageHasOne) {
    struct Row {
        const char* code;
        qint64 count;
        QString expected;
    };
    // These rows use the built-in tables, so rewording a translation there means changing it here.
    // French takes the singular for 0 as well as 1, while English takes the plural for 0. Turkish
    // has the same form for every count.
    const std::vector<Row> rows{
        {"en", 1, "1 sealed envelope"},
        {"en", 0, "0 sealed envelopes"},
        {"en", 2, "2 sealed envelopes"},
        {"de", 1, "1 versiegelter Umschlag"},
        {"de", 3, "3 versiegelte Umschläge"},
        {"it", 1, "1 busta sigillata"},
        {"fr", 0, "0 enveloppe scellée"},
        {"fr", 1, "1 enveloppe scellée"},
        {"fr", 2, "2 enveloppes scellées"},
        {"es", 1, "1 sobre sellado"},
        {"tr", 1, "1 mühürlü zarf"},
        {"tr", 2, "2 mühürlü zarf"},
        {"ja", 1, "ja"},  // no singular: the one form the table has
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.code) + " " + std::to_string(row.count));
        Settings::set("appLanguage", row.code);
        // For Japanese the expected text is built from the plain translation, so row.expected is
        // not compared. Wrapping "ja" in std::string makes this a comparison of characters and not
        // of pointers.
        const QString expected =
            row.code == std::string("ja")
                ? Lang::format(Lang::translate("%@ mühürlü zarf"), {qint64(1)}, Lang::locale())
                : row.expected;
        // The count is passed twice: once to choose the form and once as the argument that fills
        // the text.
        EXPECT_EQ(TN("%@ mühürlü zarf", row.count, row.count), expected);
    }
}
