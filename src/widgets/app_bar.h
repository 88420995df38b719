#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

class QHBoxLayout;
class QMenu;
class QToolButton;

// The bar across the top of a shell: an optional leading menu button, the title and the
// action buttons, in the shell's colours.
class AppBar : public QWidget
{
    Q_OBJECT
public:
    AppBar(QColor background, QColor foreground, QWidget *parent = nullptr);

    QColor foreground() const { return _foreground; }
    // Replaces the leading widget (null for none) and the title widget.
    void setLeading(QWidget *leading);
    void setTitle(QWidget *title);
    void addAction(QWidget *action);

    // A one-line title in the bar's colours.
    QWidget *makeTitle(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _background;
    QColor _foreground;
    QHBoxLayout *_layout;
    QWidget *_leading = nullptr;
    QWidget *_title = nullptr;
};

// A menu drawn like the shells' menus: entries 48 high, icon, gap and label. Opened by a key
// it starts on its first entry.
QMenu *makeShellMenu(QWidget *parent);

// The round icon button of an app bar; with a menu it opens the menu on press.
QToolButton *makeAppBarButton(const QIcon &icon, const QString &tooltip, QWidget *parent, QMenu *menu = nullptr);
