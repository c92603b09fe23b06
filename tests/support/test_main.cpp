#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char **argv)
{
    // Views are real widgets drawn without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zavoriz"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
