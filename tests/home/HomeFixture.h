#pragma once

#include "platform/Settings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// A fresh settings file for each test, so what one test stores (a seen date,
// a game answered, a name) is not read by the next.
class HomeFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = Settings::filePath();
        Settings::useFile(dir_.filePath("settings.ini"));
    }
    void TearDown() override { Settings::useFile(previous_); }

  private:
    QTemporaryDir dir_;
    QString previous_;
};
