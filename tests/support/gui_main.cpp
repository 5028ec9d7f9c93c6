#include <QApplication>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The browser engine frees some of its own objects with a sized delete of
// another type, which AddressSanitizer reports when a page closes. Every
// window test may hold a map page (skins create them), so GUI test programs
// run without that one check; the others keep it.
extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The web engine shares its GL contexts with the widgets; it must be told
    // before the application exists.
    // What the programs keep in the user's data folder (the signing key of
    // the packages they export) goes to a folder of the test's own, for the
    // test and every program it runs.
    const QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
