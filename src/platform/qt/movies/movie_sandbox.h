#pragma once
// The walls around a movie's own QML engine. A movie may read only its own bundle (mounted at
// its resource root, "/movie/17") and may import only Qt Quick, Qt Quick Timeline, Qt Quick
// Shapes and MiratyMovie. Every network request is refused; the app's own engine, files and
// resources are out of reach.
#include <QQmlAbstractUrlInterceptor>
#include <QQmlNetworkAccessManagerFactory>
#include <QString>
#include <QStringList>
#include <QUrl>

class QQmlEngine;

namespace miraty::platform::qt {

class MovieSandbox : public QQmlAbstractUrlInterceptor, public QQmlNetworkAccessManagerFactory {
  public:
    // root: the resource root the movie's bundle is registered under ("/movie/17").
    explicit MovieSandbox(QString root);

    // Puts the walls around a fresh engine; the sandbox must outlive the engine.
    void apply(QQmlEngine& engine);

    // Whether url lies inside the bundle of the movie that engine runs.
    static bool inBundle(const QQmlEngine& engine, const QUrl& url);
    // The resource root of engine's movie ("/movie/17"; "" for an engine of no movie).
    static QString rootOf(const QQmlEngine& engine);

    // Modules a movie may import.
    static const QStringList& allowedModules();

    // Bounds how deep the scripts of every engine made from now on may nest calls, unless the
    // environment already says (QV4_MAX_CALL_DEPTH). Call before any other thread runs: it sets
    // an environment variable.
    static void limitCallDepth();

    QUrl intercept(const QUrl& url, DataType type) override;
    QNetworkAccessManager* create(QObject* parent) override;

  private:
    bool inRoot(const QUrl& url) const;
    bool importsAllowed(const QUrl& url, DataType type) const;
    QUrl refuse(const QUrl& url, const char* why) const;

    QString root_;  // "/movie/17"
};

// Checks the import statements of one QML or JavaScript text: module imports must name an
// allowed module; directory and script imports are resolved by the URL walls. The words
// `Window`, `Canvas` and `WorkerScript`, a call of `eval(` and `createQmlObject` are refused as
// well. Returns
// the first refused import or word, or an empty text when all are allowed.
QString refusedImport(const QString& text, bool javaScript);

}  // namespace miraty::platform::qt
