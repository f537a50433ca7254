#pragma once

#include <functional>

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>

class QTcpSocket;

namespace murmela::test {

class FakeDictationSocket;

// One answer of the fake service.
struct FakeResponse
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;
    // When set, the answer is a server-sent event stream: each line is written followed by "\n",
    // `eventIntervalMs` apart, and the connection closes after the last one.
    QList<QByteArray> eventLines;
    int eventIntervalMs = 0;
    // When set, the stream stops after that many lines until FakeService::resumeEvents().
    int eventPauseAfter = -1;
    // When set, the connection closes with no answer at all: a transport failure.
    bool hangUp = false;

    static FakeResponse json(int status, const QJsonValue &body);
    static FakeResponse raw(int status, const QByteArray &body, const QByteArray &contentType = "text/plain");
    static FakeResponse events(const QList<QByteArray> &lines, int intervalMs = 0);
    static FakeResponse hungUp();
    FakeResponse &withDelay(int ms)
    {
        delayMs = ms;
        return *this;
    }
    FakeResponse &withHeader(const QByteArray &name, const QByteArray &value)
    {
        headers.append({name, value});
        return *this;
    }
};

// A request as the fake service received it.
struct RecordedRequest
{
    QByteArray method;
    QString path; // without the query
    QByteArray target; // the request target exactly as sent, escapes and query included
    QUrlQuery query;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    QJsonObject jsonBody() const;
};

// A loopback stand-in for the account service: an HTTP/1.1 server on 127.0.0.1 and a free port.
// Routes are registered per method and path ("/auth/login"; a trailing "*" matches a prefix).
// Several responses for one route are served in order and the last one repeats. Unrouted
// requests get 404 {"error":"no route"}.
class FakeService final : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<FakeResponse(const RecordedRequest &)>;

    explicit FakeService(QObject *parent = nullptr);
    ~FakeService() override;

    // Listens on `port`, or on a free one when 0.
    bool start(quint16 port = 0);
    QString errorString() const { return m_error; }
    // The service is down until start() again: its connections drop and its port refuses new ones.
    // The port stays this service's, so that no other program's service gets this one's clients
    // and start(port()) gets it back.
    void stop();
    // The port listened on, or kept while stopped.
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by `prefix` (e.g. "/v1").
    QUrl baseUrl(const QString &prefix = {}) const;

    void addRoute(const QByteArray &method, const QString &path, const FakeResponse &response);
    void setHandler(const QByteArray &method, const QString &path, Handler handler);
    // WebSocket upgrades of `path` go to `socket` (not owned), recorded there, not here.
    void addWebSocket(const QString &path, FakeDictationSocket *socket) { m_webSockets.insert(path, socket); }

    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requests(const QByteArray &method, const QString &path) const;
    int count(const QByteArray &method, const QString &path) const { return int(requests(method, path).size()); }
    void clearRequests() { m_requests.clear(); }

    // While holding, answers are kept back (their requests are recorded) until releaseHeld(),
    // so that a test can see which requests are in flight at the same time.
    void holdResponses() { m_holding = true; }
    // Keeps back only the answers to `method` and `path` (matched as routes are) until releaseHeld().
    void holdResponsesTo(const QByteArray &method, const QString &path)
    {
        m_heldRoutes.append({method.toUpper(), path});
    }
    int heldCount() const { return int(m_held.size()); }
    // Lets event streams that paused go on.
    void resumeEvents() { m_eventsResumed = true; }
    // Event streams whose connection is still open, on either side.
    int openEventStreams() const { return m_openEventStreams; }
    // Sends every kept answer in arrival order and stops holding, the routes held alone too.
    void releaseHeld();
    // Sends the kept answers from the `first` one on (in arrival order); the earlier ones stay kept
    // and later answers are kept too.
    void releaseHeldFrom(int first);
    // The requests whose answers are kept, in arrival order. Another program's client may be among
    // them: a port freed by its service can be this one's now.
    QList<RecordedRequest> heldRequests() const;
    // Sends the kept answers of the requests `which` accepts (in arrival order); the rest stay kept
    // and later answers are kept too.
    void releaseHeldWhere(const std::function<bool(const RecordedRequest &)> &which);

Q_SIGNALS:
    void requestReceived(const murmela::test::RecordedRequest &request);
    void responseHeld();

private:
    struct Route
    {
        QByteArray method;
        QString path;
        QList<FakeResponse> responses;
        Handler handler;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    bool handOverUpgrade(QTcpSocket *socket);
    void serve(QTcpSocket *socket, const RecordedRequest &request);
    void send(QTcpSocket *socket, const FakeResponse &response);
    Route *findRoute(const QByteArray &method, const QString &path);
    static bool matches(const QString &pattern, const QString &path);

    QTcpServer m_server;
    quint16 m_port = 0;
    // A socket bound to the port and not listening, while stopped; -1 when none.
    int m_hold = -1;
    QString m_error;
    QList<Route> m_routes;
    QList<RecordedRequest> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QHash<QString, FakeDictationSocket *> m_webSockets;
    bool m_holding = false;
    QList<QPair<QByteArray, QString>> m_heldRoutes;
    bool m_eventsResumed = false;
    int m_openEventStreams = 0;
    struct Held
    {
        QPointer<QTcpSocket> socket;
        FakeResponse response;
        RecordedRequest request;
    };
    QList<Held> m_held;
};

} // namespace murmela::test

// A QtTest column of replies; declared once here for every test class of a program.
Q_DECLARE_METATYPE(murmela::test::FakeResponse)
