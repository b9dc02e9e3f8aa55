#include "notes/SmartInput.h"

#include <gtest/gtest.h>

TEST(SmartInput, GuessReadsListMarkersQuestionsAndGroceries) {
    struct Row {
        const char* text;
        Intent intent;
    } rows[] = {
        {"   ", Intent::partner},
        {"Liste: pil", Intent::list},
        {"+ ampul", Intent::list},
        {"Süt bitti", Intent::list},
        {"SÜT", Intent::list},
        {"Ekmek alır mısın?", Intent::partner},
        {"bugün ne yiyelim", Intent::partner},
        {"eve gelirken süt ve ekmek de al lütfen", Intent::partner},
        {"Seni özledim", Intent::partner},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SmartInput::guess(row.text), row.intent) << row.text;
    }
}

TEST(SmartInput, PreviewNamesWhatSendingDoes) {
    EXPECT_EQ(SmartInput::preview("  ", Intent::partner),
              "Ne yazarsan yaz; ne olduğunu ben anlarım. Enter: gönder · Tab: değiştir");
    EXPECT_EQ(SmartInput::preview("süt", Intent::list), "🛒 Ortak listeye eklenir (ona da görünür)");
    EXPECT_EQ(SmartInput::preview("su iç", Intent::remind),
              "⏰ Zaman yazmadın: 1 saat sonra hatırlatırım");
}
