// Draws every built-in character in every pose:
//   zinvo-figures <resources-dir>
// writes <resources-dir>/Sprites/<character>/<pose>.png and Sprites/contact-sheet.png.

#include "Figures.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

// Loops over characters and poses, saving one full-size sprite for each pair, then draws the
// contact sheet at its own smaller scale. The platform variable has to be set before the
// application object exists, because Qt picks its platform plugin while constructing it; a value
// already set is respected. Creating the character folders also creates Sprites, which the sheet
// relies on. The first failure ends the run with 1 and leaves earlier files in place, while wrong
// usage returns 2.
int main(int argc, char** argv) {
    // Fonts for the sheet's labels need a GUI application, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: zinvo-figures <resources-dir>\n";
        return 2;
    }

    const QDir sprites(QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("Sprites")));
    int written = 0;
    for (const Figures::Character character : Figures::allCharacters()) {
        const QString folder = sprites.filePath(Figures::rawValue(character));
        if (!QDir().mkpath(folder)) {
            err << "cannot create " << folder << "\n";
            return 1;
        }
        for (const Figures::Pose pose : Figures::allPoses()) {
            const QString file = QDir(folder).filePath(Figures::rawValue(pose) + ".png");
            if (!Figures::draw(character, pose).save(file)) {
                err << "cannot write " << file << "\n";
                return 1;
            }
            ++written;
        }
    }
    const QString sheetFile = sprites.filePath(QStringLiteral("contact-sheet.png"));
    if (!Figures::sheet(Figures::allCharacters(), Figures::allPoses()).save(sheetFile)) {
        err << "cannot write " << sheetFile << "\n";
        return 1;
    }
    QTextStream(stdout) << "wrote " << written << " sprites and " << sheetFile << "\n";
    return 0;
}
