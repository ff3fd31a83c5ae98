#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Operation Panel"));
    w.resize(800, 600);
    w.show();
    if (app.platformName() == QLatin1String("offscreen")) QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
