#pragma once

#include <QtGlobal>

class QWidget;

// The pixels of a window live in a buffer that the first paint writes from end to end. The
// system maps such memory a page at a time, on the first write to each page: a 1280×800 window
// is a thousand faults, and on a virtual machine each one is a trip through the hypervisor that
// costs more than the painting itself. Mapping the whole buffer in one call before the first
// paint spares them; the pixels are left as they are.
class WindowBuffer
{
public:
    // From the top-level window's paint event, before anything is painted: maps the buffer it
    // paints into, once for each buffer (a resize brings a new one). Returns the bytes mapped
    // now, 0 when there was nothing to do or the system cannot.
    qsizetype prepare(QWidget *window);

private:
    const void *_mapped = nullptr;
    qsizetype _size = 0;
};
