#pragma once

#include "widgets/modal_dialog.h"

class QScrollArea;

// A modal panel that rises from the bottom of the window, its top corners rounded. It may
// take the whole height of the window, its content scrolls, and it closes neither by a
// click outside nor by Esc: only its content closes it (finish()).
class BottomSheet : public ModalDialog
{
    Q_OBJECT
public:
    explicit BottomSheet(QWidget *context, int cornerRadius = 16);

    // The content, placed in the sheet's scrolling area; the sheet takes ownership.
    void setBody(QWidget *body);
    QWidget *body() const { return _body; }
    // Fits the sheet's height to its content again after the content changed.
    void fitContent();

    static constexpr int maxWidth = 960;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int _radius;
    QScrollArea *_scroll = nullptr;
    QWidget *_body = nullptr;
};
