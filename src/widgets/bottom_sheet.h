#pragma once

#include "widgets/modal_dialog.h"

class QScrollArea;

// A modal panel that rises from the bottom of the window, its top corners rounded. It may
// take the whole height of the window, its content scrolls, and it closes neither by a
// click outside nor by Esc: only its content closes it (finish()). Its action buttons
// (setActions) stay in view under the content, however tall the content is.
class BottomSheet : public ModalDialog
{
    Q_OBJECT
public:
    explicit BottomSheet(QWidget *context, int cornerRadius = 16);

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

    static constexpr int maxWidth = 960;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int _radius;
    QScrollArea *_scroll = nullptr;
    QWidget *_body = nullptr;
    QWidget *_footer = nullptr;
    QWidget *_actions = nullptr;
    int _footerBottom = 0;
    bool _fillsHeight = false;
};
