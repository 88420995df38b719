#pragma once

#include "widgets/modal_dialog.h"

#include <optional>

class QScrollArea;

// A modal panel that rises from the bottom of the window, its top corners rounded. It may
// take the whole height of the window, its content scrolls, and by default it closes neither
// by a click outside nor by Esc: only its content closes it (finish()). A dismissable sheet
// closes in the usual ways as well, as dismissed: a click outside it, Esc, a drag of its
// handle down. Its action buttons (setActions) stay in view under the content, however tall
// the content is.
//
// A sheet may be given a handle on its top edge: dragged, it resizes the sheet between two
// fractions of the window's height (setResizable), and, where the sheet allows it
// (setCloseOnDragDown), a drag down past a third of its height closes it as dismissed.
class BottomSheet : public ModalDialog
{
    Q_OBJECT
public:
    // How far a drag down must go, as a part of the sheet's height, to close the sheet.
    static constexpr double closeDragFraction = 1.0 / 3.0;

    explicit BottomSheet(QWidget *context, int cornerRadius = 16, bool dismissable = false);

    // The content, placed in the sheet's scrolling area; the sheet takes ownership.
    void setBody(QWidget *body);
    QWidget *body() const { return _body; }
    // The row of buttons that ends the sheet's work ("Cancelar", "Confirmar"): shown under the
    // scrolling content, always in view, with the body's side margins and its style sheet.
    // The sheet takes ownership.
    void setActions(QWidget *actions);
    QWidget *actions() const { return _actions; }
    // Fits the sheet's height to its content again after the content changed.
    void fitContent();
    // The sheet takes the window's whole height, however short its content (off by default).
    void setFillsHeight(bool fills);

    // The sheet opens at `initial` of the window's height and its handle resizes it between
    // `minimum` and `maximum`; its content scrolls in whatever height it has.
    void setResizable(double minimum, double maximum, double initial);
    // A drag of the handle down closes the sheet (dismissed) once it went far enough.
    void setCloseOnDragDown(bool close);
    // The sheet's height as a part of the window's (none while it follows its content).
    std::optional<double> heightFraction() const { return _fraction; }
    QWidget *dragHandle() const { return _handle; }

    static constexpr int maxWidth = 960;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // A sheet that opens is entered: its body's first field takes the focus, unless the content
    // gave the focus to one of its own widgets already.
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ensureHandle();
    void dragStarted();
    void dragMoved(int dy);
    void dragEnded(int dy);

    int _radius;
    QWidget *_handle = nullptr;
    std::optional<double> _fraction;
    double _minFraction = 0, _maxFraction = 1;
    bool _closeOnDragDown = false;
    int _dragStartHeight = 0;
    std::optional<double> _dragStartFraction;
    std::optional<int> _dragHeight; // the card's height while a drag shrinks a sheet that closes
    QScrollArea *_scroll = nullptr;
    QWidget *_body = nullptr;
    QWidget *_footer = nullptr;
    QWidget *_actions = nullptr;
    int _footerBottom = 0;
    bool _fillsHeight = false;
};
