// Beside the yardstick, for scale: the least a program needs that keeps its
// cookies and speaks Chinese. The bare view on a profile kept on disk (as
// the browser's is, for its cookies), under one line of Chinese text.
//
//   lz_floor_webview [--fill] URL
//
// As it stands the line and the view share the window's height by halves
// (both grow). --fill gives the view all the height the line does not need,
// as a browser gives its page: the same program drawing a page twice as tall.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    const bool fill = args.removeAll(QStringLiteral("--fill")) > 0;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *line = new QLabel(QStringLiteral("岚舟浏览器 正在打开网页"));
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(14);
    line->setFont(font);
    layout->addWidget(line);

    auto *profile = new QWebEngineProfile(QStringLiteral("floor"), &window);
    profile->setPersistentStoragePath(QDir::currentPath() + QStringLiteral("/storage"));
    profile->setCachePath(QDir::currentPath() + QStringLiteral("/cache"));
    profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    auto *view = new QWebEngineView;
    view->setPage(new QWebEnginePage(profile, view));
    layout->addWidget(view, fill ? 1 : 0);
    view->setUrl(QUrl(args.value(0, QStringLiteral("about:blank"))));
    window.showMaximized();
    const int result = app.exec();
    delete view; // the page goes before its profile
    return result;
}
