#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <functional>
#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

// The look and behaviour of every dialog of the application: a window-modal dialog that
// covers the calling screen's window with a dimmed picture of it and shows a card in its
// middle. The dialog paints that picture itself instead of relying on a translucent window,
// which only a compositing window manager blends (without one it turns black). A dismissable dialog
// closes on a click on the dimmed area or on Esc, without running any callback; the others
// ignore both. A click that comes within the system's double-click time of the dialog's
// showing is the rest of the double click that opened it, not a tap on the dimmed area; and a
// press that makes a double click with the last press before the dialog showed (the second
// click of that double click) reaches none of its buttons or other parts. Enter presses the
// focused button, as Space does, and in a field given to confirmOnEnter the button that
// confirms; a form's other fields press no button with it. An Enter within the double-click
// time of the showing presses nothing (a scanner's Enter, a key pressed twice). Buttons added
// with addAction sit at the card's bottom right, in order.
// When it closes, the focus goes back to what had it as the dialog opened (a card's button), or,
// where that is gone or hidden by then, into the nearest part of the screen around it that is
// still shown (the list that held the card): never to nothing, never to the window's top.
class ModalDialog : public QDialog
{
    Q_OBJECT
public:
    // The result of a dialog closed by a click outside, by Esc or because it was destroyed.
    static constexpr int Dismissed = QDialog::Rejected;

    enum class Look { card, transparent };

    ModalDialog(QWidget *context, bool dismissable, const QString &title = QString(), Look look = Look::card,
                int cornerRadius = 28);

    bool dismissable() const { return _dismissable; }
    QWidget *card() const { return _card; }
    QLabel *titleLabel() const { return _title; }
    // The row of the title: a widget added here sits on the title's line, at its right.
    QHBoxLayout *titleRow() const { return _titleRow; }
    // Where the dialog's content goes, between the title and the buttons.
    QVBoxLayout *contentLayout() const { return _content; }
    // A text button of the action row; the first added is the leftmost.
    QPushButton *addAction(const QString &text, std::function<void()> onClick);

    // Closes this dialog with the code and then, in the same step, runs the callback.
    void finish(int code, const std::function<void()> &callback = {});

    // Esc: closes a dismissable dialog; the others stay.
    void reject() override;

    // Enter in this field presses this button: for a dialog whose one field is its question
    // (a password, a reason), where Enter confirms as its OK does.
    void confirmOnEnter(QWidget *field, QAbstractButton *button);

    // Starts following the mouse presses of the whole application, so that a dialog knows the
    // press made just before it showed. Called once at start, before any window is shown.
    static void install();

    // Opens the dialog (open(), never exec()) and finishes when it has closed, with its
    // result code (Dismissed when it was destroyed while open). Deletes the dialog after.
    static QCoro::Task<int> openAndWait(ModalDialog *dialog);

    // The colours of the theme in use now.
    static bool darkTheme();

    // The colours of text fields on dialogs and forms, for the theme in use, as style-sheet
    // colours: the field, its text, its border, its focused border, a read-only field and a
    // divider.
    struct CoresCampos
    {
        QString campo, texto, borda, foco, suave, divisor;
    };
    static CoresCampos coresCampos();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void coverParent();
    // Gives the focus back behind the dialog as it closes (see the class).
    void returnFocus();
    // Takes the picture of what lies behind the dialog again.
    void refreshBackdrop();
    QWidget *backdropSource() const;
    // Shown less than the system's double-click time ago.
    bool justShown() const;
    // A mouse event for this dialog that belongs to the double click whose first press came
    // before the dialog showed: swallowed.
    bool restOfOpeningDoubleClick(QObject *watched, QEvent *event);
    // An Enter for one of this dialog's widgets: presses the button it stands for.
    bool enterPressed(QObject *watched, QKeyEvent *event);

    bool _dismissable;
    bool _pressedOutside = false;
    QElapsedTimer _shownFor; // since the dialog was last shown
    std::optional<quint64> _pressBeforeShown; // the last press before it, on the input events' clock
    bool _swallowingClick = false; // a press was swallowed; its release goes too
    QPointer<QWidget> _enterField;
    QPointer<QAbstractButton> _enterButton;
    QPointer<QWidget> _covered;
    QList<QPointer<QWidget>> _opener; // what had the focus as the dialog showed, then its parents
    QPointer<QWidget> _source; // the window whose picture is behind the dialog
    QPixmap _backdrop;
    bool _grabbing = false;
    QTimer *_refresh = nullptr;
    QWidget *_card = nullptr;
    QLabel *_title = nullptr;
    QHBoxLayout *_titleRow = nullptr;
    QVBoxLayout *_content = nullptr;
    QHBoxLayout *_actions = nullptr;
};
