#pragma once

#include <QPointer>
#include <QStackedWidget>

class QLabel;

// The loading screen shown while AppController restores its state.
class LoadingScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LoadingScreen(QWidget *parent = nullptr);
    static QString welcomeText();
};

// The root screen: follows AppController. Loading screen while it initialises, then the
// login screen while nobody is logged in and the home screen otherwise.
class MyApp : public QStackedWidget
{
    Q_OBJECT
public:
    explicit MyApp(QWidget *parent = nullptr);

    // Which page shows now: "loading", "login" or "home".
    QString currentPageName() const;

private:
    void rebuild();

    QPointer<QWidget> _loading;
    QPointer<QWidget> _page; // the login or home screen now shown
    bool _pageIsHome = false;
};
