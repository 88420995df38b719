#pragma once

// The image picker of the tests: answers at once with `answer` (empty: closed without a
// choice), and counts how often it was opened.

#include "platform/image_picker.h"

#include <QStringList>

class FakeImagePicker : public ImagePicker
{
public:
    QCoro::Task<QStringList> pickImages(QWidget *) override
    {
        ++opened;
        const QStringList chosen = answer; // a copy: QCoro moves from what co_return names
        co_return chosen;
    }
    QStringList answer;
    int opened = 0;
};
