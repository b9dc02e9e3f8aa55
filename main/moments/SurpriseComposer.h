#pragma once

#include "cloud/GameLine.h"
#include "moments/Surprise.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// Puts a surprise together from up to three things, each optional: a short
// text, a drawing on a pad, and one photo (already reduced by
// Surprise::compress). It knows nothing of panels, cool-downs or the network:
// `onSend` receives each finished, non-empty surprise and answers whether it
// was accepted. Only an accepted send empties the composer, so a send the
// cool-down refuses keeps what the user made.
class SurpriseComposer : public QWidget {
    Q_OBJECT
  public:
    using OnSend = std::function<bool(const Surprise&)>;

    SurpriseComposer(QString sendTitle, OnSend onSend, QWidget* parent = nullptr);

    // The state the view shows.
    QString text() const;
    void setText(const QString& text);
    const QList<GameLine>& lines() const { return lines_; }
    void setLines(QList<GameLine> lines);
    const std::optional<QByteArray>& photo() const { return photo_; }
    void setPhoto(std::optional<QByteArray> photo);
    bool drawing() const { return drawing_; }
    void setDrawing(bool on);
    const std::optional<QString>& photoWarning() const { return photoWarning_; }
    bool dropping() const { return dropping_; }

    // The surprise the send button would send now.
    Surprise build() const;
    // The send button: nothing for an empty surprise; otherwise hands it on
    // and empties the composer when it was accepted.
    void send();
    // A file dropped on the photo zone: a picture becomes the photo and
    // clears the warning; a video or anything else leaves the photo and says why.
    void dropFile(const QString& path);
    // A picture (not a file) dropped on the photo zone.
    void dropImage(const QImage& image);
    // The photo button and a click on the empty photo zone: asks for a file.
    void pickPhoto();
    // How a photo file is asked for; a file dialog unless a test replaces it.
    std::function<std::optional<QString>()> askForPhoto;

    QString sendTitle() const { return sendTitle_; }
    // The photo dialog's filter: its label in the application language.
    static QString photoFilter();

  signals:
    void changed();

  private:
    friend class PhotoZone;
    void refresh();
    void fitText();

    QString sendTitle_;
    OnSend onSend_;
    QList<GameLine> lines_;
    std::optional<QByteArray> photo_;
    bool drawing_ = false;
    bool dropping_ = false;
    std::optional<QString> photoWarning_;

    QPlainTextEdit* textEdit_ = nullptr;
    QWidget* padRow_ = nullptr;
    QWidget* pad_ = nullptr;
    QWidget* zone_ = nullptr;
    QLabel* warning_ = nullptr;
    QWidget* drawButton_ = nullptr;
    QWidget* photoButton_ = nullptr;
    QBoxLayout* options_ = nullptr;

  protected:
    void resizeEvent(QResizeEvent* event) override;
};
