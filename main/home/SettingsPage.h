#pragma once

#include "home/PageView.h"

class QLineEdit;

// Every setting the user can change, in titled groups: the connection,
// language, look, the partner's name and the character, how often and how
// large the character comes, quiet, start at login and updates, privacy
// and safety, the developer's shortcut, and quitting.
class SettingsPage : public PageView {
    Q_OBJECT
  public:
    SettingsPage(HomeModel& model, HomeActions actions, bool& confirmLeave,
                 QWidget* parent = nullptr);

    // The language picker's choice: stores it and starts the program anew,
    // unless it is the language in force.
    static void chooseLanguage(const QString& code);
    // The login switch: registers or removes the login item, then shows what
    // the desktop reports.
    static void setLoginItem(HomeModel& model, bool on);

  protected:
    QString signature() const override;
    void build(QVBoxLayout* column) override;

  private:
    bool& confirmLeave_;
};
