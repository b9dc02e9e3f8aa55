#include "app/LaunchProbes.h"

#include "notes/SmartInput.h"
#include "notes/TimeLabel.h"
#include "notes/TimeParser.h"
#include "platform/Lang.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"

namespace LaunchProbes {

bool run(const LaunchArguments& args) {
    if (const QStringList values = args.rest("--parse"); !values.isEmpty()) {
        for (const QString& value : values) {
            const auto result = TimeParser::parse(value, RunLoop::now());
            QString line = value + "  →  ";
            if (!result) {
                line += T("anlaşılmadı");
            } else {
                line +=
                    TimeLabel::repeatText(result->repeatEvery, result->repeatDaily, result->date) +
                    "  |  " + result->remainder;
            }
            logLine(line);
        }
        return true;
    }
    if (const QStringList values = args.rest("--guess"); !values.isEmpty()) {
        for (const QString& value : values) {
            const Intent intent = SmartInput::guess(value);
            logLine(value + "  →  " + intent.title() + "  |  " +
                    SmartInput::preview(value, intent));
        }
        return true;
    }
    return false;
}

}  // namespace LaunchProbes
