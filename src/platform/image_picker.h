#pragma once

#include "platform/seam.h"

#include <QCoro/QCoroTask>
#include <QStringList>

class QWidget;

// The native picker of several images: asks for any number of picture files, of any size,
// and gives their paths as chosen (nothing is resized or re-encoded). Tests install a double
// that answers at once.
class ImagePicker : public Seam<ImagePicker>
{
public:
    // The chosen files in the picker's order; empty when the picker was closed without a choice.
    virtual QCoro::Task<QStringList> pickImages(QWidget *parent) = 0;
};

template<>
std::shared_ptr<ImagePicker> Seam<ImagePicker>::makeReal();
extern template class Seam<ImagePicker>;
