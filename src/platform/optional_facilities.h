#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtPlugin>

class QWidget;

// What the client uses seldom and whose libraries are heavy to load: the CUPS print spooler (its
// TLS, Kerberos and service-discovery libraries) and the video player (QtMultimedia with the sound
// server and its codecs). They are a Qt plugin, loaded with their first use, so that start-up
// neither loads nor initialises those libraries (about 20 ms of the first frame). Where Qt is
// static (Windows) the same plugin is linked in and found among the static plugins.
class OptionalFacilities
{
public:
    virtual ~OptionalFacilities() = default;

    struct Queue
    {
        QString name;
        QString deviceUri;
        QString makeAndModel;
        bool stopped = false;
    };
    // The print spooler's queues; empty with the spooler's reason in `error` when it cannot list them.
    virtual QList<Queue> spoolerQueues(QString *error) = 0;
    // A raw job of `data` to the queue `printer`; false with the spooler's reason in `error`.
    virtual bool writeRawJob(const QString &printer, const QByteArray &data, const QString &job, QString *error) = 0;
    // A widget that plays the video file, its player released with it. When the player
    // cannot open the file, the widget's property "falhaVideo" takes the reason.
    virtual QWidget *videoPlayer(const QString &file, QWidget *parent) = 0;
};

#define TARVICO_OPTIONAL_FACILITIES_IID "br.com.tarvico.OptionalFacilities/1.0"
Q_DECLARE_INTERFACE(OptionalFacilities, TARVICO_OPTIONAL_FACILITIES_IID)

namespace OptionalFacilitiesPlugin {

// The facilities, loaded on first use from the program's own folder (never from a search path or
// the current folder). Null, with the reason in `error`, when the plugin is missing or refused:
// the feature that asked shows its own failure text with that reason.
OptionalFacilities *get(QString *error);

// The folder the plugin file is loaded from, instead of the program's (the tests' build folder).
void setFolderForTesting(const QString &folder);

} // namespace OptionalFacilitiesPlugin
