/*
 * Prints the usage text or the readings of sample texts in place of a normal launch. One call
 * tries the switches in a fixed order: help, then time parsing, then smart-input guessing. The
 * first with something to print returns true, which tells the caller to stop, and later switches
 * are then not looked at.
 */
#include "app/LaunchProbes.h"

#include "notes/SmartInput.h"
#include "notes/TimeLabel.h"
#include "notes/TimeParser.h"
#include "platform/Lang.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"

namespace LaunchProbes {

namespace {

// What "--help" prints: the launch arguments a person or a script may give.
constexpr const char* kUsage = R"(Usage: zinvo [ARGUMENT...]

A tray application for two partners at their own computers.

  --help, -h               print this text and exit
  --dev                    show the developer menu
  --mute                   play no sounds
  --theme Açık|Koyu        force the panels light (Açık) or dark (Koyu)
  --quit-after SECONDS     quit after that many seconds
  --snapshot DIR           write pictures of what is shown into DIR
  --scene NAME             play one scene (heart, knock, sleep, ...) and go on
  --demo                   play every scene in turn
  --home                   open the home window at launch
  --home-page PAGE         the home window's page to open: "Ana Sayfa", "Gönder",
                           "Gelenler", "Birlikte" or "Ayarlar"
  --partner                open the partner panel
  --composer, --paper      open the note composer or the letter paper
  --surprise               open the surprise panel
  --parse TEXT...          print how each TEXT reads as a time, and exit
  --guess TEXT...          print what the smart input makes of each TEXT, and exit

Settings live in ~/.config/Zinvo/zinvo.ini; "backendURL" and "backendKey"
choose the server.)";

}  // namespace

bool run(const LaunchArguments& args) {
    // Found at any position, so "--parse --help" prints the usage and parses nothing.
    if (args.has("--help") || args.has("-h")) {
        logLine(QString::fromUtf8(kUsage));
        return true;
    }
    // rest() takes everything after the switch, later switches included: "--parse a --guess b"
    // parses the three texts "a", "--guess" and "b" and never reaches the guess branch.
    if (const QStringList values = args.rest("--parse"); !values.isEmpty()) {
        for (const QString& value : values) {
            const auto result = TimeParser::parse(value, RunLoop::now());
            QString line = value + "  →  ";
            // A text that does not parse still gets its line, so the output keeps one line per
            // text, in the order given.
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
            // One guess feeds both the title and the preview, so both halves of the line speak of
            // the same intent.
            const Intent intent = SmartInput::guess(value);
            logLine(value + "  →  " + intent.title() + "  |  " +
                    SmartInput::preview(value, intent));
        }
        return true;
    }
    return false;
}

}  // namespace LaunchProbes
