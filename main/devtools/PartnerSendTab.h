#pragma once

#include "cloud/GameLine.h"
#include "home/PartnerActions.h"
#include "notes/Reminder.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class SketchPad;
class SurpriseComposer;

// The partner test panel's first tab: everything the partner can send,
// sent as the partner. Playful moments go through the panel's partner
// actions; notes, drawings and list entries are stored here as if they had
// arrived, so the delivery rules show them.
class PartnerSendTab : public QWidget {
    Q_OBJECT
  public:
    explicit PartnerSendTab(PartnerActions actions, QWidget* parent = nullptr);

    // The capsule button every control of the tab uses; `icon` may be empty.
    static QAbstractButton* chip(const QString& title, const QString& icon, bool filled,
                                 QWidget* parent = nullptr);

    // The partner's note: the trimmed text and, with the drawing on, its
    // lines as strokes; none when both are empty.
    static std::optional<Reminder> noteFromPartner(const QString& note, bool withDrawing,
                                                   const QList<GameLine>& lines);

    // The buttons' operations, on the fields as they stand.
    void knock();
    void journey();
    void sendNote();
    void addToList();
    void shareClip();

    // The fields, for whoever drives the tab without a pointer.
    QLineEdit* knockField() const { return knockField_; }
    QComboBox* etaMenu() const { return eta_; }
    QPlainTextEdit* noteField() const { return note_; }
    QCheckBox* drawingBox() const { return withDrawing_; }
    SketchPad* pad() const { return pad_; }
    QLineEdit* listField() const { return list_; }
    QLineEdit* clipField() const { return clip_; }
    QAbstractButton* noteSendButton() const { return send_; }
    SurpriseComposer* composer() const { return composer_; }
    // Minutes chosen for "on my way".
    double eta() const;

  private:
    void refresh();

    PartnerActions actions_;
    QLineEdit* knockField_;
    QComboBox* eta_;
    SurpriseComposer* composer_;
    QPlainTextEdit* note_;
    QCheckBox* withDrawing_;
    QWidget* padRow_;
    SketchPad* pad_;
    QAbstractButton* send_;
    QLineEdit* list_;
    QLineEdit* clip_;
};
