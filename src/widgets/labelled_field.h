#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace FormKit {

// An input with its visible label above it. The label becomes the input's accessible name
// (screen readers and outside test drivers find the input by it) and the label's buddy is
// the input. The caption's object name is "caption", for the forms' style sheets.
class LabelledField : public QWidget
{
    Q_OBJECT
public:
    LabelledField(const QString &label, QWidget *input, QWidget *parent = nullptr, int spacing = 2);

    QLabel *caption() const { return _caption; }
    QWidget *input() const { return _input; }

private:
    QLabel *_caption = nullptr;
    QWidget *_input = nullptr;
};

} // namespace FormKit
