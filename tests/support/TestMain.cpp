#include "app/LayerWiring.h"
#include "support/TestEnv.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    TestEnv::prepare();
    QApplication app(argc, argv);
    LayerWiring::connect();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
