#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

// Who the application is to the desktop's notification facility.
struct NotificationIdentity
{
    QString appName;
    QString appUserModelId; // reverse-domain application identifier
    QString activatorGuid;  // the notification activator's GUID
};

// One toast of the generic template: two text lines and one inline picture.
struct NotificationToast
{
    int id = 1;
    QString title;
    QString body;
    QString imageUri;
    QString imageAlt;
    bool imageQuery = false;
};

// The platform's notification facility. Both calls throw AppError when it refuses.
class NotificationBackend
{
public:
    virtual ~NotificationBackend() = default;
    // Answers at once when already initialised.
    virtual QCoro::Task<> initialize(NotificationIdentity identity) = 0;
    virtual QCoro::Task<> show(NotificationToast toast) = 0;
};

// The one desktop notification of the system: a toast titled "Notificação Tarvico" with a
// text and a picture.
class NotificationService
{
public:
    static NotificationService &_instance();

    static NotificationIdentity identity();

    // Initialises the facility; may be called before every toast.
    static QCoro::Task<> initialize();
    // Writes the picture to the temporary file, then shows the toast (id 1, so a new toast
    // takes the place of the previous one). Throws when the picture is not base64 or the
    // file cannot be written.
    static QCoro::Task<> showNotification(QString base64Image, QString texto);
    // Decodes standard base64 into "notification_image.png" in this run's private folder
    // (see pictureFolder), replacing the file; gives its path.
    static QCoro::Task<QString> saveBase64ImageToTemp(QString base64Image);
    // A folder of this run's own under the temporary folder, which only this user may enter;
    // it goes, picture and all, when the run ends. Empty when it cannot be made.
    static QString pictureFolder();

    // Replaces the platform's facility (tests); null restores it.
    static void setBackend(std::unique_ptr<NotificationBackend> backend);

private:
    NotificationService();
    NotificationBackend &backend();

    std::unique_ptr<NotificationBackend> _backend;
};

// The facility of the platform this build runs on.
std::unique_ptr<NotificationBackend> makePlatformNotificationBackend();
