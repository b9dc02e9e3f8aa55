/*
 * Registers with Relaunch, under a name for each window or state, one function that takes its
 * state as JSON and one that is handed that value to bring it back. A null value stands for
 * nothing to bring back, and the restoring side checks what it gets, so an absent or unreadable
 * record opens nothing. Plain windows go through window(), those holding the user's words through
 * written(), and the rest spell out their own pair. keep() registers them all, and the written
 * ones must stay last because the order decides what ends up on top.
 */
#include "app/RelaunchParts.h"

#include "app/PairingPanel.h"
#include "app/ReportController.h"
#include "app/ReportPanel.h"
#include "app/Shell.h"
#include "characters/CharacterPanel.h"
#include "home/HomePage.h"
#include "keepsakes/BoxPanel.h"
#include "keepsakes/BoxSelection.h"
#include "keepsakes/CountdownPanel.h"
#include "keepsakes/KeepsakeReplay.h"
#include "moments/JourneyBar.h"
#include "moments/OnMyWayPanel.h"
#include "moments/PanelFrame.h"
#include "moments/QuickNotePanel.h"
#include "moments/SurpriseComposer.h"
#include "moments/SurprisePanel.h"
#include "moments/VoicePanel.h"
#include "notes/ComposerPanel.h"
#include "notes/ComposerView.h"
#include "notes/InkView.h"
#include "notes/NotePaperPanel.h"
#include "notes/PaperView.h"
#include "notes/ReadingCard.h"
#include "notes/ReminderStore.h"
#include "notes/SmartBarPanel.h"
#include "notes/SmartInputView.h"
#include "platform/Json.h"
#include "platform/Relaunch.h"
#include "platform/RunLoop.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>
#include <QWidget>

namespace {

// A window that exists but is hidden counts as closed, just like none at all.
bool shown(const QWidget* window) {
    return window && window->isVisible();
}

// A window that opens with no argument: kept as `true` while it is open.
Relaunch::Part window(const QString& name, std::function<QWidget*()> current,
                      std::function<void()> show) {
    // Closed gives a null value rather than false. On the way back toBool() is false for null and
    // for anything that isn't a boolean, so neither opens the window.
    return {name, [current] { return shown(current()) ? QJsonValue(true) : QJsonValue(); },
            [show](const QJsonValue& value) {
                if (value.toBool()) show();
            }};
}

// A window where something is being written: kept while it is open with
// what `read` takes from it; `reopen` opens it again and puts that back.
// The record is the user's own words, so it is never logged.
Relaunch::Part written(const QString& name, std::function<QWidget*()> current,
                       std::function<QJsonObject()> read,
                       std::function<void(const QJsonObject&)> reopen) {
    return {name,
            [current, read]() -> QJsonValue {
                // `read` runs only after current() was found and visible. The readers below rely
                // on this and use their panel's current() without a null check, so the test must
                // stay in front of the call.
                return shown(current()) ? QJsonValue(read()) : QJsonValue();
            },
            [reopen](const QJsonValue& value) {
                if (value.isObject()) reopen(value.toObject());
            },
            true};
}

// A list that can't be read becomes an empty one, so a damaged drawing costs the strokes but not
// the text kept beside them.
QList<Stroke> strokes(const QJsonValue& value) {
    return Stroke::listFromJson(value).value_or(QList<Stroke>());
}

// The letter paper's lines keep their ruled height only when the text goes
// in through a cursor; setPlainText would reset the block format.
void putOnPaper(QTextEdit* field, const QString& text) {
    QTextCursor all(field->document());
    // With the whole document selected, insertText replaces what the paper held instead of adding
    // to it.
    all.select(QTextCursor::Document);
    all.insertText(text);
}

// The shell is held weakly because the functions registered here outlive this call and may run
// when it is gone.
void keepWrittenWindows(Relaunch& relaunch, QPointer<Shell> weak) {
    relaunch.keep(written(
        "composer", [] { return ComposerPanel::current(); },
        [] {
            const ComposerView* v = ComposerPanel::current()->view();
            // `quick` is written as null when no preset is chosen, which reads back as an empty
            // string.
            return QJsonObject{
                {"draw", v->mode() == ComposerView::Mode::draw},
                {"text", v->text()},
                {"strokes", Stroke::toJson(v->strokes())},
                {"quick",
                 v->quick() ? QJsonValue(ComposerView::rawValue(*v->quick())) : QJsonValue()}};
        },
        [](const QJsonObject& kept) {
            const bool draw = kept["draw"].toBool();
            ComposerPanel::show(draw);
            // show() is not taken as proof that a window came up; without one the kept words have
            // nowhere to go and the restore ends here.
            ComposerView* v = ComposerPanel::current() ? ComposerPanel::current()->view() : nullptr;
            if (!v) return;
            v->setMode(draw ? ComposerView::Mode::draw : ComposerView::Mode::write);
            v->setText(kept["text"].toString());
            v->setStrokes(strokes(kept["strokes"]));
            // Presets are toggled: a click on the chosen one clears it.
            const QString quick = kept["quick"].toString();
            for (ComposerView::Quick q : ComposerView::allQuicks()) {
                const bool wanted = ComposerView::rawValue(q) == quick;
                // Clicks only where the wanted and the present state differ. If the panel opened
                // with B chosen and A was kept, reaching B first clears it, and A is then clicked
                // on. v->quick() is read again at each turn because an earlier click may have
                // changed it.
                if (wanted != (v->quick() == q)) v->clickQuick(q);
            }
        }));

    relaunch.keep(written(
        "letter", [] { return NotePaperPanel::current(); },
        [] {
            const PaperView* paper = NotePaperPanel::current()->paper();
            // Writing and ink are kept apart, the text as plain characters without formatting,
            // since the paper supplies its own block format again on the way back.
            return QJsonObject{{"text", paper->textView()->toPlainText()},
                               {"strokes", Stroke::toJson(paper->ink()->strokes())}};
        },
        [](const QJsonObject& kept) {
            NotePaperPanel::show();
            if (!NotePaperPanel::current()) return;
            PaperView* paper = NotePaperPanel::current()->paper();
            putOnPaper(paper->textView(), kept["text"].toString());
            paper->ink()->setStrokes(strokes(kept["strokes"]));
        }));

    relaunch.keep(written(
        "smartBar", [] { return SmartBarPanel::current(); },
        [] {
            const SmartInputView* v = SmartBarPanel::current()->view();
            return QJsonObject{
                {"text", v->text()},
                {"picked", v->picked() ? QJsonValue(v->picked()->rawValue()) : QJsonValue()}};
        },
        [](const QJsonObject& kept) {
            SmartBarPanel::show();
            if (!SmartBarPanel::current()) return;
            SmartInputView* v = SmartBarPanel::current()->view();
            v->setText(kept["text"].toString());
            // A null or unknown intent yields none here, and the bar is then left with whatever
            // choice it has after the text went in.
            if (const auto intent = Intent::fromRaw(kept["picked"].toString())) v->pick(*intent);
        }));

    relaunch.keep(written(
        "onMyWay", [] { return OnMyWayPanel::current(); },
        [] {
            return QJsonObject{{"minutes", OnMyWayPanel::minutes()},
                               {"note", OnMyWayPanel::note()}};
        },
        [](const QJsonObject& kept) {
            OnMyWayPanel::show();
            const double minutes = kept["minutes"].toDouble();
            // The kept minutes are chosen only if the panel still offers them: a kept 15 with
            // options of 10 and 20 matches neither, and the panel keeps its own choice. Comparing
            // doubles exactly works because JSON numbers are doubles too and the value comes back
            // unchanged.
            for (const OnMyWayPanel::Option& option : OnMyWayPanel::options()) {
                if (option.minutes == minutes) OnMyWayPanel::choose(minutes);
            }
            OnMyWayPanel::setNote(kept["note"].toString());
        }));

    // The quick note panel's one caller is the knock, whose send it reopens with.
    relaunch.keep(written(
        "knock", [] { return QuickNotePanel::current(); },
        [] {
            const QLineEdit* field = QuickNotePanel::field();
            // The window may be up without its field; the text is then kept as empty and the
            // window still reopens.
            return QJsonObject{{"text", field ? field->text() : QString()}};
        },
        [weak](const QJsonObject& kept) {
            if (!weak) return;
            // The action itself may be unset, so it is tested before the call. It has to run
            // first, since the field filled on the next line belongs to the panel it opens.
            if (const auto knock = weak->makeHomeActions().knock) knock();
            if (QLineEdit* field = QuickNotePanel::field()) field->setText(kept["text"].toString());
        }));

    // A take being recorded or not yet sent is not kept: the panel opens empty.
    relaunch.keep(window(
        "voice", [] { return VoicePanel::current(); }, [] { VoicePanel::show(); }));

    relaunch.keep(written(
        "surprise", [] { return SurprisePanel::current(); },
        [] {
            const SurpriseComposer* c = SurprisePanel::current()->composer();
            QJsonObject kept{{"text", c->text()},
                             {"lines", GameLine::toJson(c->lines())},
                             {"drawing", c->drawing()}};
            // JSON has no type for raw bytes, so the photo travels as Base64 text. Without a photo
            // the key is left out, which is what isString() tests on the way back.
            if (c->photo()) kept.insert("photo", QString::fromLatin1(c->photo()->toBase64()));
            return kept;
        },
        [](const QJsonObject& kept) {
            SurprisePanel::show();
            if (!SurprisePanel::current()) return;
            SurpriseComposer* c = SurprisePanel::current()->composer();
            c->setText(kept["text"].toString());
            // Lines that can't be read become an empty list, and the text and the drawing flag are
            // still restored.
            c->setLines(GameLine::listFromJson(kept["lines"]).value_or(QList<GameLine>()));
            c->setDrawing(kept["drawing"].toBool());
            if (kept["photo"].isString()) {
                // The abort option makes a damaged string fail as a whole; the default would skip
                // the bad characters and hand over bytes that are no longer the same picture. An
                // empty result is refused as well.
                const auto photo = QByteArray::fromBase64Encoding(
                    kept["photo"].toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                if (photo && !photo.decoded.isEmpty()) c->setPhoto(photo.decoded);
            }
        }));

    // The own invitation, once made, is the cloud's and shows again by itself.
    relaunch.keep(written(
        "pairing",
        []() -> QWidget* {
            const PairingView* v = PairingPanel::view();
            // Answering with no window on the "paired" screen makes written() treat the part as
            // closed. The same test proves that the view exists, which the reader below depends on
            // when it takes the controller.
            return v && v->screen() != "paired" ? PairingPanel::current() : nullptr;
        },
        [] {
            PairingController& c = PairingPanel::view()->controller();
            return QJsonObject{{"join", c.step() == PairingController::Step::join},
                               {"name", c.name()},
                               {"joinText", c.joinText()}};
        },
        [](const QJsonObject& kept) {
            const bool join = kept["join"].toBool();
            // The typed code goes in through show(), and only if the user was at the join step;
            // otherwise none is passed and joinText is dropped. The name has no such way in and is
            // set on the controller afterwards.
            PairingPanel::show(join ? std::optional<QString>(kept["joinText"].toString())
                                    : std::nullopt);
            if (PairingView* v = PairingPanel::view())
                v->controller().setName(kept["name"].toString());
        }));

    relaunch.keep(written(
        "report", [] { return ReportPanel::current(); },
        [] {
            // ReportPanel makes the controller a child of its window, so it can be found from
            // there. If it is missing, the empty object returned has no "kind", and the restore
            // below stops at its first check.
            const auto* c = ReportPanel::current()->findChild<ReportController*>();
            if (!c) return QJsonObject();
            QJsonObject kept{{"kind", c->kind()}, {"reason", c->reason()}, {"detail", c->detail()}};
            // The key is written only when there is an excerpt, so that "none" and an empty one
            // stay distinct after the restart.
            if (c->excerpt()) kept.insert("excerpt", *c->excerpt());
            return kept;
        },
        [](const QJsonObject& kept) {
            if (!kept["kind"].isString()) return;
            const std::optional<QString> excerpt = kept["excerpt"].isString()
                                                       ? std::optional(kept["excerpt"].toString())
                                                       : std::nullopt;
            ReportPanel::show(kept["kind"].toString(), excerpt);
            QWidget* window = ReportPanel::current();
            if (!window) return;
            // Through the window's own controls, so its controller hears of both.
            const QString reason = QString("reason%1").arg(kept["reason"].toInt());
            // click() and not setChecked(): the button group reports a choice to the controller
            // through idClicked, which a change made in code doesn't emit.
            if (auto* option = window->findChild<QAbstractButton*>(reason)) option->click();
            if (auto* detail = window->findChild<QPlainTextEdit*>("detail"))
                detail->setPlainText(kept["detail"].toString());
        }));
}

}  // namespace

namespace RelaunchParts {

void keep(Shell& shell) {
    Relaunch& relaunch = Relaunch::shared();
    // Relaunch keeps the functions beyond this call, so they hold the shell weakly and test it
    // before each use.
    QPointer<Shell> weak(&shell);

    relaunch.keep({"home",
                   [weak]() -> QJsonValue {
                       // A shell that is gone and a home window that isn't open give the same
                       // empty answer, and so the same null value.
                       const auto page = weak ? weak->openHomePage() : std::nullopt;
                       return page ? QJsonValue(HomePages::rawValue(*page)) : QJsonValue();
                   },
                   [weak](const QJsonValue& value) {
                       // A null value reads as an empty string here; the window opens only if the
                       // text names a known page.
                       const auto page = HomePages::fromRaw(value.toString());
                       if (weak && page) weak->showHomeOn(*page);
                   }});

    // The bar keeps its start, so the walker stands where it stood and the
    // minutes go on counting down; a trip that ended meanwhile is not shown.
    relaunch.keep({"trip",
                   []() -> QJsonValue {
                       const JourneyBar& bar = JourneyBar::shared();
                       // A bar that is active but no longer ticking has no time left to carry
                       // over, so it is not kept.
                       if (!bar.isActive() || !bar.ticking()) return {};
                       return QJsonObject{{"began", Json::fromDate(bar.began())},
                                          {"eta", Json::fromDate(bar.eta())}};
                   },
                   [](const QJsonValue& value) {
                       const auto began = Json::toDate(value["began"]);
                       const auto eta = Json::toDate(value["eta"]);
                       // For a trip from 14:00 to 14:30, a restart at 14:20 resumes with ten
                       // minutes left, while at 14:30 exactly it is already over. A start later
                       // than the arrival is refused too, as the walker would have no valid place
                       // between them.
                       if (!began || !eta || *eta <= RunLoop::now() || *began > *eta) return;
                       // The arrival comes first and the start second, the reverse of the order in
                       // which they are kept.
                       JourneyBar::shared().start(*eta, *began);
                   }});

    relaunch.keep({"box",
                   []() -> QJsonValue {
                       const BoxSelection* selection = BoxPanel::selection();
                       // The tab comes from the selection and the visibility from the window, so
                       // both must be there.
                       if (!shown(BoxPanel::window()) || !selection) return {};
                       return BoxTabs::rawValue(selection->tab());
                   },
                   [](const QJsonValue& value) {
                       if (const auto tab = BoxTabs::fromRaw(value.toString()))
                           BoxPanel::show(*tab);
                   }});
    relaunch.keep(window("countdown", &CountdownPanel::current, &CountdownPanel::show));
    relaunch.keep(window("character", &CharacterPanel::current, &CharacterPanel::show));

    // The letter on the card being read opens again as a card that stays
    // until it is closed: as it is stored, so an answer given is kept.
    relaunch.keep({"card",
                   []() -> QJsonValue {
                       const std::shared_ptr<ReadingCard> card = ReadingCard::current();
                       // A finished card is on its way out and counts as closed.
                       if (!card || card->finished()) return {};
                       // Only the id is kept. The letter is looked up in the store on return, so a
                       // changed letter shows as it now stands and a deleted one opens nothing.
                       return Json::uuidText(card->reminder().id);
                   },
                   [](const QJsonValue& value) {
                       const auto id = Json::uuid(value);
                       const auto letter =
                           id ? ReminderStore::shared().reminder(*id) : std::nullopt;
                       if (letter) KeepsakeReplay::show(*letter);
                   }});

    // Registered last, so what was being written opens on top of the rest.
    keepWrittenWindows(relaunch, weak);
}

}  // namespace RelaunchParts
