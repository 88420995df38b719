#include "services/notification_services.h"

#include "core/app_error.h"
#include "services/file_output.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QDir>
#include <QIcon>
#include <QPixmap>
#include <QTemporaryDir>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QtConcurrent>

#ifdef Q_OS_WIN
#include "services/notification_toast_win.h"
#endif

namespace {

// Values of the build: the identity under which the desktop groups the toasts.
const char *const kAppUserModelId = "br.com.tarvico.desktop";
const char *const kActivatorGuid = "{6F3A1C2E-8B4D-4E7A-9C15-2D7B3E9F0A41}";

#ifdef Q_OS_WIN
class WindowsToastBackend final : public NotificationBackend
{
public:
    QCoro::Task<> initialize(NotificationIdentity identity) override
    {
        if (_initialized)
            co_return;
        std::wstring error;
        if (!WinToast::initialize(identity.appName.toStdWString(), identity.appUserModelId.toStdWString(),
                                  identity.activatorGuid.toStdWString(), error))
            throw AppError(QStringLiteral("Notificação não inicializada: ") + QString::fromStdWString(error));
        _aumid = identity.appUserModelId.toStdWString();
        _initialized = true;
    }

    QCoro::Task<> show(NotificationToast toast) override
    {
        std::wstring error;
        WinToast::Toast t{toast.id,
                          toast.title.toStdWString(),
                          toast.body.toStdWString(),
                          toast.imageUri.toStdWString(),
                          toast.imageAlt.toStdWString(),
                          toast.imageQuery};
        if (!WinToast::show(_aumid, t, error))
            throw AppError(QStringLiteral("Notificação não exibida: ") + QString::fromStdWString(error));
        co_return;
    }

private:
    bool _initialized = false;
    std::wstring _aumid;
};
#else
// Elsewhere: the tray's message balloon where the desktop has a tray, else the debug console.
class TrayBackend final : public NotificationBackend
{
public:
    QCoro::Task<> initialize(NotificationIdentity) override
    {
        if (!_tray && QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages()) {
            _tray = std::make_unique<QSystemTrayIcon>(QIcon(QStringLiteral(":/images/logo_tarvico.png")));
            _tray->setToolTip(QStringLiteral("Tarvico"));
            _tray->show();
        }
        co_return;
    }

    QCoro::Task<> show(NotificationToast toast) override
    {
        if (_tray) {
            const QString path = QUrl(toast.imageUri).toLocalFile();
            const QPixmap picture(path);
            // A balloon shows one message at a time: a new one replaces the previous.
            _tray->showMessage(toast.title, toast.body,
                               picture.isNull() ? QIcon(QStringLiteral(":/images/logo_tarvico.png")) : QIcon(picture));
        } else {
            qDebug().noquote() << toast.title + QStringLiteral(": ") + toast.body;
        }
        co_return;
    }

private:
    std::unique_ptr<QSystemTrayIcon> _tray;
};
#endif

} // namespace

std::unique_ptr<NotificationBackend> makePlatformNotificationBackend()
{
#ifdef Q_OS_WIN
    return std::make_unique<WindowsToastBackend>();
#else
    return std::make_unique<TrayBackend>();
#endif
}

NotificationService::NotificationService() = default;

NotificationService &NotificationService::_instance()
{
    static NotificationService *service = new NotificationService();
    return *service;
}

NotificationBackend &NotificationService::backend()
{
    if (!_backend)
        _backend = makePlatformNotificationBackend();
    return *_backend;
}

void NotificationService::setBackend(std::unique_ptr<NotificationBackend> backend)
{
    _instance()._backend = std::move(backend);
}

NotificationIdentity NotificationService::identity()
{
    return {QStringLiteral("Tarvico"), QString::fromLatin1(kAppUserModelId), QString::fromLatin1(kActivatorGuid)};
}

QCoro::Task<> NotificationService::initialize()
{
    const auto id = identity();
    co_await _instance().backend().initialize(id);
}

QString NotificationService::pictureFolder()
{
    // Made once per run with access for this user alone, and removed with its picture when
    // the run ends: a fixed name in the shared temporary folder could be a link that someone
    // else on the machine placed there.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tarvico-notificacao-XXXXXX"));
    return folder.isValid() ? folder.path() : QString();
}

QCoro::Task<QString> NotificationService::saveBase64ImageToTemp(QString base64Image)
{
    const QString dir = pictureFolder();
    const QString path = dir + QStringLiteral("/notification_image.png");
    // Decoding a large picture and writing it stay off the interface thread. (The job is a
    // named local: g++ 12 destroys a lambda temporary inside a coroutine's call expression twice.)
    const auto gravar = [dir, path, base64Image]() -> QString {
        const auto decoded = FileOutput::fromBase64(base64Image);
        if (!decoded)
            return QStringLiteral("Imagem da notificação não é base64 válido");
        if (dir.isEmpty())
            return QStringLiteral("Diretório temporário indisponível");
        // The next toast replaces the picture whole: a toast never reads a half-written one.
        if (const auto falha = FileOutput::writeFileNow(path, *decoded))
            return QStringLiteral("Erro ao gravar a imagem da notificação: ") + *falha;
        return QString();
    };
    auto escrita = QtConcurrent::run(gravar);
    const QString erro = co_await escrita;
    if (!erro.isEmpty())
        throw AppError(erro);
    co_return path;
}

QCoro::Task<> NotificationService::showNotification(QString base64Image, QString texto)
{
    const QString path = co_await saveBase64ImageToTemp(std::move(base64Image));
    NotificationToast toast;
    toast.id = 1;
    toast.title = QStringLiteral("Notificação Tarvico");
    toast.body = std::move(texto);
    toast.imageUri = QUrl::fromLocalFile(path).toString();
    toast.imageAlt = QStringLiteral("Notificação");
    toast.imageQuery = false;
    co_await _instance().backend().show(toast);
}
