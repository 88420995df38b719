// The Qt plugin of the optional facilities (platform/optional_facilities.h): the CUPS print spooler
// and the video player. It links their libraries and none of the client's own code.
#include "platform/optional_facilities.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QObject>
#include <QUrl>
#include <QVideoWidget>

#ifndef Q_OS_WIN
#include <cups/cups.h>
#endif

namespace {

#ifndef Q_OS_WIN
QString cupsError() { return QString::fromUtf8(cupsLastErrorString()); }
#endif

} // namespace

// Printing failures come back as an empty list or false with a text in *error. The pointer is
// written without a check, so it must not be null, and it is left untouched on success.
class TarvicoOptionalPlugin final : public QObject, public OptionalFacilities
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TARVICO_OPTIONAL_FACILITIES_IID)
    Q_INTERFACES(OptionalFacilities)

public:
    QList<Queue> spoolerQueues(QString *error) override
    {
        QList<Queue> queues;
#ifdef Q_OS_WIN
        // Windows prints through winspool, in the core.
        *error = QStringLiteral("sem sistema de impressão CUPS");
#else
        cups_dest_t *dests = nullptr;
        const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        // A count of 0 is also what a spooler without printers gives, so the status decides:
        // values up to IPP_STATUS_OK_EVENTS_COMPLETE are successes, and a later one turns the
        // empty list into an error.
        if (count == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
            *error = cupsError();
            return queues;
        }
        for (int i = 0; i < count; ++i) {
            const cups_dest_t &dest = dests[i];
            if (dest.instance)
                continue; // an instance is the same queue with other options
            // A missing option is a null pointer, which becomes a null QString. The text is
            // copied, so the queues outlive cupsFreeDests() below.
            const auto option = [&](const char *name) {
                return QString::fromUtf8(cupsGetOption(name, dest.num_options, dest.options));
            };
            Queue queue;
            queue.name = QString::fromUtf8(dest.name);
            queue.deviceUri = option("device-uri");
            queue.makeAndModel = option("printer-make-and-model");
            // IPP gives the state as a number: 3 idle, 4 processing, 5 stopped. A missing state
            // counts as not stopped.
            queue.stopped = option("printer-state") == QLatin1String("5");
            queues.append(queue);
        }
        cupsFreeDests(count, dests);
#endif
        return queues;
    }

    bool writeRawJob(const QString &printer, const QByteArray &data, const QString &job, QString *error) override
    {
#ifdef Q_OS_WIN
        Q_UNUSED(printer);
        Q_UNUSED(data);
        Q_UNUSED(job);
        *error = QStringLiteral("sem sistema de impressão CUPS");
        return false;
#else
        const QByteArray name = printer.toUtf8();
        const QByteArray title = job.toUtf8();
        const int jobId = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), title.constData(), 0, nullptr);
        if (jobId == 0) {
            *error = cupsError();
            return false;
        }
        // Each step runs only if the one before succeeded. The raw format has the spooler pass the
        // bytes on unfiltered, and the final 1 marks the job's last document.
        bool ok = cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), jobId, title.constData(), CUPS_FORMAT_RAW, 1)
            == HTTP_STATUS_CONTINUE;
        if (ok)
            ok = cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.constData(), size_t(data.size())) == HTTP_STATUS_CONTINUE;
        if (ok)
            ok = cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) == IPP_STATUS_OK;
        // The error text is read before the cancel, whose own result would replace it. Without the
        // cancel, a job with no complete document could stay queued.
        if (!ok) {
            *error = cupsError();
            cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), jobId, 0);
        }
        return ok;
#endif
    }

    QWidget *videoPlayer(const QString &file, QWidget *parent) override
    {
        // Each object is a child of the one before, so deleting the widget also ends the player
        // and its audio output.
        auto *video = new QVideoWidget(parent);
        auto *player = new QMediaPlayer(video);
        auto *audio = new QAudioOutput(player);
        player->setAudioOutput(audio);
        player->setVideoOutput(video);
        // A file the player cannot open: the widget tells its owner by this property.
        QObject::connect(player, &QMediaPlayer::errorOccurred, video, [video](QMediaPlayer::Error, const QString &text) {
            video->setProperty("falhaVideo", text.isEmpty() ? QStringLiteral("o reprodutor não abriu o arquivo") : text);
        });
        // Set only after the error handler is connected, so that an immediate failure is reported
        // too.
        player->setSource(QUrl::fromLocalFile(file));
        player->play();
        return video;
    }
};

#include "optional_facilities_plugin.moc"
