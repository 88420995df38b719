#pragma once

#include <QApplication>

// The application object: exceptions thrown by slots and event handlers never cross Qt's
// event loop; they reach the error guard as uncaught errors.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Organisation and application names, pt-BR locale and its Qt translations.
    static void configure();
    // The names alone, which the log file's folder follows: they can be set before the
    // application object exists.
    static void setNames();
};
