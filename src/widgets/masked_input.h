#pragma once

#include <QLineEdit>
#include <QString>

// Progressive formatting of a digits-only field: every '#' of the mask takes one digit of
// the input (anything else in the input is ignored, so pasted punctuation does no harm);
// the mask's other signs are inserted only once a digit follows them, and digits beyond the
// mask's places are dropped. applyMask("###.###.###-##", "1234") == "123.4".
QString applyMask(const QString &mask, const QString &input);

// A line edit that formats what the user types with its mask. A text set by the program
// (setText) is shown as it comes, unmasked.
class MaskedInput : public QLineEdit
{
    Q_OBJECT
public:
    explicit MaskedInput(const QString &mask, QWidget *parent = nullptr);

    QString mask() const { return _mask; }
    // Changes the mask for what is typed from now on; the text shown stays as it is.
    void setMask(const QString &mask);

private:
    void reformat(const QString &edited);

    QString _mask;
};
