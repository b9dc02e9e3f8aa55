#include "games/GameContent.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// The games' fixed texts reach T through variables, where the tables' own
// check cannot see them: every daily question, quiz question, option and
// drawing topic is in every table.
TEST(GameTexts, EveryFixedGameTextIsInEveryTable) {
    QStringList texts = GameContent::daily() + GameContent::drawPrompts();
    for (const GameContent::QuizItem& item : GameContent::quiz())
        texts += QStringList{item.question} + item.options;
    for (const QString code : {"en", "de", "es", "fr", "it", "ja", "ko", "zh-Hant"}) {
        QFile file(TestEnv::sourceDir() + "/resources/Strings/" + code + ".json");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << code.toStdString();
        const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
        QStringList missing;
        for (const QString& text : texts)
            if (table.value(text).toString().isEmpty()) missing << text;
        EXPECT_TRUE(missing.isEmpty())
            << code.toStdString() << ": " << missing.join(" | ").toStdString();
    }
}
