#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <optional>

class QAbstractSocket;

// A request that changes something on the server, sent exactly once. The access manager's
// HTTP/1.1 layer writes a request again when its connection closes before the first byte of the
// reply, and a sale, an invoice or a deletion the server already did must not be done twice:
// this reply opens a connection of its own for its one request ("Connection: close"), writes the
// request once and never again, whatever the connection does, and reads the reply into the same
// QNetworkReply interface the access manager's replies have (status, headers, body as it comes,
// with the read buffer size as back-pressure). A reply lost after the request went out is this
// request's failure, told as the access manager tells it (RemoteHostClosedError).
// The body is handed on as it came: Content-Encoding is the reader's to undo.
class SendOnceReply : public QNetworkReply
{
    Q_OBJECT
public:
    // Starts at the next turn of the event loop, so that the caller connects first. Plain http
    // goes to loopback hosts only; https verifies the peer and its host name as the access
    // manager does, with the request's TLS configuration.
    SendOnceReply(const QNetworkRequest &request, const QByteArray &verb, std::optional<QByteArray> body,
                  QObject *parent = nullptr);
    ~SendOnceReply() override;

    void abort() override;
    void setReadBufferSize(qint64 size) override;
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    enum class Stage { head, body, chunkSize, chunkData, chunkEnd, trailers, done };
    enum class Framing { length, chunked, untilClose };

    void start();
    void sendRequest();
    void written(qint64 bytes);
    void socketFailed();
    void peerClosed();
    void pump();
    void pumpLater();
    bool parse();
    std::optional<QByteArray> takeLine();
    bool headLine(const QByteArray &line);
    bool headDone();
    void takeBody(qint64 most);
    qint64 pending() const { return _body.size() - _bodyAt; }
    bool full() const { return readBufferSize() > 0 && pending() >= readBufferSize(); }
    void succeed();
    void fail(NetworkError code, const QString &text);
    void dropSocket();

    QByteArray _wire;      // the request as it goes out, once
    qint64 _wireBytes = 0;
    qint64 _bodyBytes = 0;
    qint64 _written = 0;
    bool _sent = false;

    QAbstractSocket *_socket = nullptr;
    bool _peerClosed = false;
    bool _pumpQueued = false;

    Stage _stage = Stage::head;
    Framing _framing = Framing::untilClose;
    QByteArray _in;        // bytes from the socket not parsed yet
    qsizetype _inAt = 0;
    qsizetype _headBytes = 0;
    int _status = 0;
    QByteArray _reason;
    QList<QPair<QByteArray, QByteArray>> _headers;
    qint64 _left = 0;      // of the declared length, or of the chunk
    QByteArray _body;      // body bytes not read yet
    qsizetype _bodyAt = 0;
};
