// The floor of the start-up bench: the least Qt Widgets program, one plain widget of the
// client's window size, on the same Qt and the same platform plugin as the client.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
