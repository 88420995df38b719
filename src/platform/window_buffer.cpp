#include "platform/window_buffer.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QWidget>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#include <unistd.h>
#endif

qsizetype WindowBuffer::prepare(QWidget *window)
{
#if defined(Q_OS_LINUX) && defined(MADV_POPULATE_WRITE)
    // Only the platforms whose buffer is an image that exists as soon as the store has a size:
    // X11's shared-memory image, and the offscreen one. Before that (a window rendered before it
    // was first shown), there is nothing to map, and asking for the buffer is not safe.
    static const bool imageBuffer = QGuiApplication::platformName() == QLatin1String("xcb")
                                    || QGuiApplication::platformName() == QLatin1String("offscreen");
    QBackingStore *store = imageBuffer && window ? window->backingStore() : nullptr;
    if (!store || store->size().isEmpty())
        return 0;
    QPaintDevice *device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return 0;
    // constBits: the image shares its memory with the buffer and must not detach from it.
    const auto *image = static_cast<const QImage *>(device);
    const uchar *bits = image->constBits();
    const qsizetype size = image->sizeInBytes();
    if (!bits || size <= 0 || (bits == _mapped && size == _size))
        return 0;
    _mapped = bits;
    _size = size;
    // Whole pages around the image: mapping a page for writing changes none of its bytes, and
    // the image's memory is this process's own, writable. A kernel without this request (before
    // 5.14) refuses it, and the pages fault in as before.
    const auto page = quintptr(sysconf(_SC_PAGESIZE));
    const quintptr begin = quintptr(bits) & ~(page - 1);
    const quintptr end = (quintptr(bits) + quintptr(size) + page - 1) & ~(page - 1);
    if (madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE) == 0)
        return qsizetype(end - begin);
#else
    Q_UNUSED(window);
#endif
    return 0;
}
