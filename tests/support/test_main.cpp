// One main for every test executable: a QApplication on the offscreen
// platform (so GUI tests run without a display) with a full-HD screen,
// then GoogleTest.

#include "shell/offscreen_screen.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const kv::FullHdOffscreenScreen screen;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
