#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The fixed items of the answer games, as Turkish source texts: whoever shows
// them translates them.
namespace GameContent {

struct QuizItem {
    QString question;
    QStringList options;  // four
};

const QStringList& daily();        // 20 questions
const QList<QuizItem>& quiz();     // 10 items
const QStringList& drawPrompts();  // 12 topics

}  // namespace GameContent
