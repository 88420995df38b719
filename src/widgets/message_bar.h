#pragma once

#include <QString>

class QWidget;

// A short message at the bottom of the calling screen's window that goes away by itself.
// A newer message replaces the one still shown. The bar's label is named "messageBar".
void showMessageBar(QWidget *context, const QString &text, int durationMs = 4000);

// The text of the message bar shown now over the window of the widget, or an empty text.
QString messageBarText(QWidget *context);
