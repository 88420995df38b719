#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>
#include <memory>

class QWidget;

// The native picker of several images: asks for any number of picture files, of any size,
// and gives their paths as chosen (nothing is resized or re-encoded). Tests install a double
// that answers at once.
class ImagePicker
{
public:
    virtual ~ImagePicker() = default;
    // The chosen files in the picker's order; empty when the picker was closed without a choice.
    virtual QCoro::Task<QStringList> pickImages(QWidget *parent) = 0;

    static ImagePicker &instance();
    static void setForTesting(std::shared_ptr<ImagePicker> picker);
};
