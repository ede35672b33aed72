#include "platform/qt/movies/movie_sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTimer>

#include "platform/trace.h"

namespace miraty::platform::qt {

namespace {

const char* kRootProperty = "miratyMovieRoot";

// A reply that fails at once: every request of a movie ends here.
class RefusedReply : public QNetworkReply {
  public:
    RefusedReply(const QNetworkRequest& request, QNetworkAccessManager::Operation op,
                 QObject* parent)
        : QNetworkReply(parent) {
        setRequest(request);
        setUrl(request.url());
        setOperation(op);
        open(QIODevice::ReadOnly);
        setError(QNetworkReply::ContentAccessDenied, QStringLiteral("refused for movies"));
        QTimer::singleShot(0, this, [this] {
            emit errorOccurred(QNetworkReply::ContentAccessDenied);
            setFinished(true);
            emit finished();
        });
    }
    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }
    bool isSequential() const override { return true; }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
};

class RefusingAccessManager : public QNetworkAccessManager {
  public:
    using QNetworkAccessManager::QNetworkAccessManager;

  protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice*) override {
        trace("movie", "network request refused: " + request.url().toString().toStdString());
        return new RefusedReply(request, op, this);
    }
};

// Directories of the allowed Qt modules, on disk and in Qt's own resources.
const QStringList& moduleDirectories() {
    static const QStringList dirs = [] {
        const QString imports = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
        QStringList out;
        for (const QString& module :
             {QStringLiteral("QtQml"), QStringLiteral("QtQml/Models"),
              QStringLiteral("QtQml/WorkerScript"), QStringLiteral("QtQuick"),
              QStringLiteral("QtQuick/Timeline"), QStringLiteral("QtQuick/Shapes")}) {
            out << QDir::cleanPath(imports + '/' + module);
            out << QStringLiteral(":/qt-project.org/imports/") + module;
        }
        return out;
    }();
    return dirs;
}

// Local file or resource path of a url ("" when it is neither).
QString localPath(const QUrl& url) {
    if (url.scheme() == QLatin1String("qrc"))
        return ':' + QDir::cleanPath(url.path());
    if (url.isLocalFile())
        return QDir::cleanPath(url.toLocalFile());
    return {};
}

// Whether url is a resource below root ("/movie/17").
bool underRoot(const QString& root, const QUrl& url) {
    return !root.isEmpty() && url.scheme() == QLatin1String("qrc") &&
           QDir::cleanPath(url.path()).startsWith(root + '/');
}

bool inModuleDirectory(const QUrl& url) {
    const QString path = localPath(url);
    if (path.isEmpty())
        return false;
    const QString dir = QFileInfo(path).path();
    return moduleDirectories().contains(dir);
}

}  // namespace

MovieSandbox::MovieSandbox(QString root) : root_(std::move(root)) {}

void MovieSandbox::apply(QQmlEngine& engine) {
    engine.setProperty(kRootProperty, root_);
    engine.setImportPathList({QLibraryInfo::path(QLibraryInfo::QmlImportsPath),
                              QStringLiteral("qrc:/qt-project.org/imports")});
    engine.setNetworkAccessManagerFactory(this);
    engine.addUrlInterceptor(this);
    engine.setOfflineStoragePath(QString());
}

const QStringList& MovieSandbox::allowedModules() {
    static const QStringList modules = {
        QStringLiteral("QtQuick"),        QStringLiteral("QtQuick.Timeline"),
        QStringLiteral("QtQuick.Shapes"), QStringLiteral("QtQml"),
        QStringLiteral("MiratyMovie"),
    };
    return modules;
}

void MovieSandbox::limitCallDepth() {
    // A handler that sets its own property (onAChanged: a = a + 1) calls itself through the
    // property's change signal, and each step takes far more of the native stack than a plain
    // call: at the engine's own depth of 1234 the thread runs out of stack first and the process
    // dies. At this depth the engine throws a RangeError instead, which stops the handler and is
    // reported like any script error.
    constexpr int kMaxCallDepth = 200;
    if (!qEnvironmentVariableIsSet("QV4_MAX_CALL_DEPTH"))
        qputenv("QV4_MAX_CALL_DEPTH", QByteArray::number(kMaxCallDepth));
}

QString MovieSandbox::rootOf(const QQmlEngine& engine) {
    return engine.property(kRootProperty).toString();
}

bool MovieSandbox::inBundle(const QQmlEngine& engine, const QUrl& url) {
    return underRoot(engine.property(kRootProperty).toString(), url);
}

bool MovieSandbox::inRoot(const QUrl& url) const {
    return underRoot(root_, url);
}

QUrl MovieSandbox::refuse(const QUrl& url, const char* why) const {
    if (why)
        trace("movie", std::string(why) + ": " + url.toString().toStdString());
    // A resource that never exists: loading it fails, reading it gives nothing.
    return QUrl(QStringLiteral("qrc:/miraty-refused") + root_ + QStringLiteral("/refused"));
}

bool MovieSandbox::importsAllowed(const QUrl& url, DataType type) const {
    QFile file(localPath(url));
    if (!file.open(QIODevice::ReadOnly))
        return true;  // missing files fail on their own
    const QString refused =
        refusedImport(QString::fromUtf8(file.readAll()), type == JavaScriptFile);
    if (refused.isEmpty())
        return true;
    trace("movie",
          "import refused: " + refused.toStdString() + " in " + url.toString().toStdString());
    return false;
}

QUrl MovieSandbox::intercept(const QUrl& url, DataType type) {
    if (inRoot(url)) {
        if ((type == QmlFile || type == JavaScriptFile) && !importsAllowed(url, type))
            return refuse(url, "file refused");
        return url;
    }
    if (type != UrlString && inModuleDirectory(url))
        return url;
    // Module look-ups probe many folders that do not exist; only real refusals are worth a line.
    if (type == QmldirFile && !QFileInfo::exists(localPath(url)))
        return refuse(url, nullptr);
    return refuse(url, "address outside the movie refused");
}

QNetworkAccessManager* MovieSandbox::create(QObject* parent) {
    return new RefusingAccessManager(parent);
}

QString refusedImport(const QString& text, bool javaScript) {
    // Imports: "import QtQuick 2.15", "import QtQuick.Timeline as T", "import \"parts\"", and
    // in scripts ".import QtQuick 2.0 as Q" / ".import \"a.js\" as A". Wherever the word stands
    // (after a comment, on a line of its own or not): "import" is a reserved word, so outside
    // strings and comments it is always an import, and refusing one inside them costs nothing.
    static const QRegularExpression qml(
        QStringLiteral(R"((?<![\w$.])import\s+("[^"]*"|[A-Za-z_][\w.]*))"));
    static const QRegularExpression js(
        QStringLiteral(R"((?<![\w$])\.import\s+("[^"]*"|[A-Za-z_][\w.]*))"));
    static const QRegularExpression created(QStringLiteral(R"(\bcreateQmlObject\b)"));
    if (created.match(text).hasMatch())
        return QStringLiteral("createQmlObject");
    // Type names stand in a QML text as written (objects made from text are stopped by the
    // watchdog), and only a call spelt "eval(" evaluates in the scope of the QML document, so
    // these words keep a movie from the app's window, from Canvas, which can save files, and
    // from WorkerScript, whose endless loop on its own thread would hold the app when the
    // movie is unloaded.
    static const QRegularExpression reach(
        QStringLiteral(R"(\b(Window|Canvas|WorkerScript)\b|\beval\s*\()"));
    if (const auto m = reach.match(text); m.hasMatch())
        return m.captured(1).isEmpty() ? QStringLiteral("eval") : m.captured(1);
    auto it = (javaScript ? js : qml).globalMatch(text);
    while (it.hasNext()) {
        const QString what = it.next().captured(1);
        if (what.startsWith('"'))
            continue;  // resolved as a url, inside the bundle or refused
        if (!MovieSandbox::allowedModules().contains(what))
            return what;
    }
    return {};
}

}  // namespace miraty::platform::qt
